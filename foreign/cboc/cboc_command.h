// cboc_command.h: the CBOC command, which fetches series from the online data service over FTP,
// and its dialogs.
#pragma once

#include "core/text/vstring.h"

namespace zolvin {

// The service password of this run: empty at start, set by the
// identification dialog or option W, written to no file but the request.
vstring &cbocPassword();

// Installs the handler of CBOC.
void installCBOCCommand();

} // namespace zolvin
