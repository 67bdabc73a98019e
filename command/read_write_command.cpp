// read_write_command.cpp: READ and WRITE: a temporary group carries the transfer.
#include "command/read_write_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "core/text/error_state.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

namespace zolvin {

// Runs READ and WRITE through a temporary series_list, which transfers the foreign file as the raw
// arguments and options direct and is destroyed on return.
void readWriteCommand(CommandInterpreter &interpreter, int flag)
{
    if (requireWorkfile() != 0)
        return;
    const bool isWrite = flag != 0;
    series_list group(defaultGroupRoom);
    group.foreignFileIO(isWrite, static_cast<const vstring &>(interpreter.rawArguments),
                        interpreter.rawOptions);
    // The error state is asked after the transfer, so a failed READ leaves its members unmarked.
    if (!isWrite && !errorPending())
        group.markMembersModified();
}

void installReadWriteCommand()
{
    installCommandHandler(CommandHandlerId::readWrite, readWriteCommand);
}

} // namespace zolvin
