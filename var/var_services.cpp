// var_services.cpp: the VAR layer's start-up installation.
#include "var/var_services.h"

#include "var/coint/johansen.h"
#include "var/var_commands.h"
#include "var/var_records.h"

namespace zolvin {

void installVarServices()
{
    installVarRecords();
    installVarCommands();
    installCointegrationViews();
    installCointegrationVecServices();
}

} // namespace zolvin
