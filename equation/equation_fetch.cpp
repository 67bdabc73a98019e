// equation_fetch.cpp: an equation moving from a holding workfile into the current workfile.
#include "equation/equation_object.h"

#include "workfile/store/workfile.h"

namespace zolvin {

bool Equation::fetchFromDatabase(HelperWF &holding)
{
    if (!nobject::fetchFromDatabase(holding))
        return false;
    if (workfile *wf = currentWorkfile())
        (void)wf->setDefaultEquation(this);
    return true;
}

} // namespace zolvin
