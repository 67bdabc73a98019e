// dri_commands.h: CFETCH, CLABEL, CCOPY and DRICONVERT over the DRI Basic Economics files.
#pragma once

namespace zolvin {

// Installs the handlers of CFETCH, CLABEL, CCOPY and DRICONVERT.
void installDRICommands();

} // namespace zolvin
