// arma_terms_hook.cpp: the installed reader of bracketed ARMA parts.
#include "expr/arma_terms_hook.h"

namespace zolvin {

namespace {

ArmaTermsHook *installedHook = nullptr;

} // namespace

void installArmaTermsHook(ArmaTermsHook *hook)
{
    installedHook = hook;
}

ArmaTermsHook *armaTermsHook()
{
    return installedHook;
}

} // namespace zolvin
