// transfer_session.h: the batch session of the READ and WRITE benchmarks, with a scratch folder
// as the default directory of the commands.
#pragma once

#include "command/read_write_command.h"
#include "command/workfile_commands.h"
#include "core/settings/zolvin_ini.h"
#include "expr/expression_services.h"
#include "foreign/foreign_transfer.h"
#include "numeric/matrix/scalar.h"
#include "platform/testing/scratch_folder.h"
#include "platform/ui/ui.h"
#include "series/series_services.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile_services.h"

namespace zolvin::bench_session {

// The scratch folder the files go to, the default directory of the commands.
inline platform::ScratchFolder &benchFolder()
{
    static platform::ScratchFolder folder;
    return folder;
}

inline vstring benchDirectory()
{
    return vstring(benchFolder().path().c_str());
}

// The services and commands of a batch session, installed once; the scratch
// folder is the default directory.
inline void installTransferSession()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    dialogState().dialogsAvailable = false;
    installScalarServices();
    installWorkfileServices();
    installSeriesServices();
    installExpressionServices();
    installWorkfileCommands();
    installReadWriteCommand();
    installForeignServices();
    zolvinIni().currentFolder = benchDirectory();
    storeHooks().defaultDirectory = benchDirectory;
}

} // namespace zolvin::bench_session
