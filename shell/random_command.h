// random_command.h: the RNDSEED command, which selects and seeds the uniform random generator.
#pragma once

namespace zolvin {

struct CommandInterpreter;

// RNDSEED[(TYPE=KN|KNUTH|MT|MTWISTER|LE|LECUYER)] [expression]: hands the first
// option and the argument text to setRandomSeed. Further options are ignored.
void randomSeedCommand(CommandInterpreter &interpreter, int flag);

// Installs randomSeedCommand for RNDSEED (a start-up call).
void installRandomSeedCommand();

} // namespace zolvin
