// tsd_commands.h: TSDLOAD, TSDSAVE, TSDFETCH and TSDSTORE, the merge of a TSD file into the
// current workfile, and the store-as dialog.
#pragma once

#include "core/text/vstring.h"

#include <memory>

namespace zolvin {

class IOSpecification;
class workfile;

// The default extension of TSD files.
inline constexpr const char *tsdExtension = ".tsd";

// The workfile a TSD stream makes (TSDLOAD): untitled, over the combined
// range of its series, which must share one frequency (error 250), with a
// series for each block. Null with the error pending (49 for a stream
// without series); the current workfile is the same before and after.
std::unique_ptr<workfile> loadTSDWorkfile(IOSpecification &stream);

// mergeTSDFile over an open stream.
void mergeTSDStream(IOSpecification &stream, int methodWord);

// Reads every series of the TSD file and merges it into the current
// workfile, each converted to its frequency by the method word (FETCH's
// "already exists" question asked before an object is replaced; Cancel stops
// before the next series). Series whose conversion is refused are skipped
// and named afterwards in the detail of error 250 ("X Y "), once the others
// have merged. A read error ends the merge; the series merged before it
// stay. The file name is taken as given (complete it first). The overwrite
// answer is back at "ask" on every exit.
void mergeTSDFile(const vstring &fileName, int methodWord);

// The store-as dialog (template "StoreDB"): the prompt in static 101, the
// file name in edit 102 (at most 128 characters, its case kept). The
// button: 6 Yes, 160 All, 7 No, 2 Cancel; the edited name is left in
// fileName. -1 with error 80 where no dialog can be answered.
int runStoreDBDialog(const vstring &prompt, vstring &fileName);

// Installs the handlers of the four commands.
void installTSDCommands();

} // namespace zolvin
