// equation_services.cpp: the equation layer's hooks for the layers below it.
#include "equation/equation_services.h"

#include "core/text/error_state.h"
#include "equation/arma_struct.h"
#include "equation/equation_commands.h"
#include "equation/equation_object.h"
#include "equation/equation_records.h"
#include "equation/estimation_dialogs.h"
#include "equation/residual_views.h"
#include "equation/views/equation_views.h"
#include "equation/views/forecast_dialog.h"
#include "expr/arma_terms_hook.h"

#include <new>

namespace zolvin {

namespace {

// The formula compiler's reader of "[AR(1)=C(3), ...]".
class ArmaTermReader final : public ArmaTermsHook {
public:
    // Null answers either failure: running out of memory sets its code here, while a text
    // parseTermText refuses gets no code from this method.
    std::unique_ptr<ArmaTerms> parseTerms(const vstring &text, bool backcastRequested,
                                          RPNequation &equation) override
    {
        std::unique_ptr<ARMAstruct> terms;
        try {
            terms = std::make_unique<ARMAstruct>(backcastRequested);
        } catch (const std::bad_alloc &) {
            setErrorCode(errOutOfMemory);
            return nullptr;
        }
        // The unique_ptr owns the terms throughout, so a refused text frees the half-filled object
        // on return.
        if (!terms->parseTermText(text, &equation))
            return nullptr;
        return terms;
    }
};

ArmaTermReader &armaTermReader()
{
    // The hook is given a bare pointer, so the reader has to outlive its installation; a
    // function-local static does, and each install passes the same address.
    static ArmaTermReader reader;
    return reader;
}

} // namespace

void installEquationServices()
{
    installArmaTermsHook(&armaTermReader());
    installEquationRecords();
    installEquationCommands();
    installEquationViews();
    installResidualDialogs();
    installEstimationDialogs();
    registerForecastDialogs();
}

void uninstallEquationServices()
{
    installArmaTermsHook(nullptr);
    // Engine factories are set by a separate call, as the test session does after
    // installEquationServices; clearing here keeps none behind.
    installEqHandlerFactory(nullptr);
    uninstallEquationViews();
}

} // namespace zolvin
