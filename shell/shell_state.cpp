// shell_state.cpp: the program-wide user-interface record.
#include "shell/shell_state.h"

namespace zolvin {

ShellState &shellState()
{
    static ShellState state;
    return state;
}

} // namespace zolvin
