// var_services.h: the VAR layer's start-up installation.
#pragma once

namespace zolvin {

// Registers the VAR's records with the object factory and installs the VAR
// declaration and VAREST.
void installVarServices();

} // namespace zolvin
