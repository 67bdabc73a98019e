// variable_tests.h: the omitted variables, redundant variables and RESET tests of an equation,
// each comparing it with an auxiliary estimation that adds or drops regressors.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <vector>

namespace zolvin {

class Equation;
class Table;
class var_list;

// The checks and the dialog the three tests share: error 77 for GMM, 53
// without estimates, 95 for a specification written as an explicit
// equation; an empty text asks on the dialog of the resource ("TESTVAR" when
// null) where a dialog may be shown. The test's text, or the empty text
// after an error or a cancel (the test then makes no view).
vstring getTestVariableList(Equation &equation, const vstring &text, const char *resource);

// Each blank-separated word of the text whose name (the word without a
// trailing parenthesised group) is AR, SAR, MA or SMA is appended to
// armaText with a blank after it; the other words are added to the list by
// name (errors of the names pending), when a list is given.
void splitArmaTerms(var_list *list, const vstring &text, vstring &armaText,
                    std::vector<vstring> *words = nullptr);

// The tests; each answers its table, or null (with the error set, or none
// for an empty list). The equation's coefficient values are the same after
// each test as before it.
std::unique_ptr<Table> omittedVariablesTest(Equation &equation, const vstring &arguments);
std::unique_ptr<Table> redundantVariablesTest(Equation &equation, const vstring &arguments);
std::unique_ptr<Table> resetTest(Equation &equation, const vstring &countText);

} // namespace zolvin
