// start_up.h: the one list of what each layer installs for the layers below it at start-up.
#pragma once

namespace zolvin {

// Installs, lowest layer first, every hook, service and command handler the
// layers of this version answer for: the matrix layer's scalars, the
// workfile's answers (current workfile, samples, unique names, the settings'
// working folder as the file layer's default directory), the series layer's
// answers, the command handlers, and the shell's own answers and commands.
// Hooks of layers this version does not have keep their defaults (error 950
// "is not available in this version" where they would have to answer). Call
// once, before the application makes its frame (the frame's set-up starts the
// database library through its hook and reads the settings).
void installLayerServices();

} // namespace zolvin
