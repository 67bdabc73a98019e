// equation_services.h: what the equation layer installs at start-up for the layers below it.
#pragma once

namespace zolvin {

// Installs the reader of bracketed ARMA parts of formulas (expr's
// `ArmaTermsHook`), which builds an `ARMAstruct`; the equation's workfile
// records; the estimation commands and the EQUATION declaration.
void installEquationServices();
// Takes the reader out again (tests).
void uninstallEquationServices();

} // namespace zolvin
