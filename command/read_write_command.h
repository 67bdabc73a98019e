// read_write_command.h: READ and WRITE of foreign files into and out of series.
#pragma once

namespace zolvin {

struct CommandInterpreter;

// READ (flag 0) or WRITE (flag 1) [(options)] file [series... | count]: a
// temporary group runs its foreignFileIO with the raw text after the
// keyword and the options as typed; after a READ without error its members
// are marked modified. Requires a workfile (error 20).
void readWriteCommand(CommandInterpreter &interpreter, int flag);

// Installs READ and WRITE.
void installReadWriteCommand();

} // namespace zolvin
