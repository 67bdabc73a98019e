// var_services.h: the VAR layer's start-up installation.
#pragma once

namespace zolvin {

// Registers the VAR's records with the object factory.
void installVarServices();

} // namespace zolvin
