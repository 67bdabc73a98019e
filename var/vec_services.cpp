// vec_services.cpp: the default cointegration services of a VEC, each answering error 950.
#include "var/vec_services.h"

#include "core/text/error_state.h"
#include "core/text/vstring.h"

namespace zolvin {

namespace {

// Holds one pointer to the installed services and hands out either that object or a built-in
// default. The default's operations set an error naming the service; two of them return false, but
// the summary writer returns nothing, so its caller has to look at the pending error.
VecServices *&installedServices()
{
    static VecServices *services = nullptr;
    return services;
}

} // namespace

bool VecServices::estimateVECCointegration(VARhandler &)
{
    setErrorWithText(errNotAvailable, vstring("Estimation of cointegrating relations"), vstring());
    return false;
}

bool VecServices::buildVECLists(VARhandler &)
{
    setErrorWithText(errNotAvailable, vstring("The VEC's variable lists"), vstring());
    return false;
}

void VecServices::writeCointegrationRestrictionSummary(VAR &, Table &, int &)
{
    setErrorWithText(errNotAvailable, vstring("The VEC output section"), vstring());
}

VecServices &vecServices()
{
    static VecServices defaults;
    VecServices *installed = installedServices();
    return installed ? *installed : defaults;
}

void installVecServices(VecServices *services)
{
    installedServices() = services;
}

} // namespace zolvin
