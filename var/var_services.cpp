// var_services.cpp: the VAR layer's start-up installation.
#include "var/var_services.h"

#include "var/coint/johansen.h"
#include "var/diagnostics/residual_tests.h"
#include "var/var_commands.h"
#include "var/var_records.h"

namespace zolvin {

// Runs the VAR layer's installers one after another, records before commands, then the
// cointegration and residual test parts, and returns no status.
void installVarServices()
{
    installVarRecords();
    installVarCommands();
    installCointegrationViews();
    installCointegrationVecServices();
    registerResidualTestDialogs();
}

} // namespace zolvin
