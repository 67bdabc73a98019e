// equation_views.cpp: the one installed equation views hook. Each operation
// built in this folder overrides its entry here and calls the file that
// builds it; the rest keep the default answer (error 950 naming them).
#include "equation/views/equation_views.h"

#include "equation/equation_views_hook.h"

namespace zolvin {

namespace {

class EquationViews final : public EquationViewsHook {
public:
};

EquationViews &equationViews()
{
    static EquationViews views;
    return views;
}

} // namespace

void installEquationViews()
{
    installEquationViewsHook(&equationViews());
}

void uninstallEquationViews()
{
    installEquationViewsHook(nullptr);
}

} // namespace zolvin
