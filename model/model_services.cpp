// model_services.cpp: the model layer's start-up installation.
#include "model/model_services.h"

#include "model/model_commands.h"
#include "model/rpn_model.h"

namespace zolvin {

void installModelServices()
{
    installRpnModelRecords();
    installModelObject();
}

} // namespace zolvin
