// random_command.cpp: RNDSEED, the command road's way into the random generators.
#include "shell/random_command.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "numeric/misc/random.h"

namespace zolvin {

void randomSeedCommand(CommandInterpreter &interpreter, int /*flag*/)
{
    setRandomSeed(interpreter.options[0].view(), interpreter.arguments.view());
}

void installRandomSeedCommand()
{
    installCommandHandler(CommandHandlerId::randomSeed, randomSeedCommand);
}

} // namespace zolvin
