// equation_views.h: the equation's tests and forecasts, installed as the equation views hook.
#pragma once

namespace zolvin {

// Installs the hook that answers an equation's tests, forecasts and the
// procedures built in this folder; `uninstallEquationViews` puts back the
// default, whose every operation answers error 950.
void installEquationViews();
void uninstallEquationViews();

} // namespace zolvin
