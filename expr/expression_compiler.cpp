// expression_compiler.cpp: the expression compiler: tokens classified against the workfile, the
// per-level precedence translation, expansions of lag polynomials and "->" subexpressions.
#include "expr/expression_compiler_internal.h"

#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/scan_cursor.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "expr/arma_terms_hook.h"
#include "expr/descrip_stat_spec.h"
#include "expr/expression_name_context.h"
#include "expr/expression_tokens.h"
#include "expr/opcode_kernels_internal.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/scalar.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace zolvin {

namespace {

// Compiles that took a value from an object, an evaluated expression or the
// workfile's dates into the code: counted, so that a compile can tell whether
// its code holds such values.
int valueReads = 0;

} // namespace

// The counter only goes up, so a caller reads it before and after a compile and compares. A
// difference means that some value was read and fixed in the code, where a later change to the
// object or the dates does not reach it.
int compilerValueReads()
{
    return valueReads;
}

// Cuts from both ends every character up to and including the blank, so tabs and line ends go too.
// The comparison is unsigned because, where char is signed, bytes above 127 would be negative and
// would be cut as blanks. Text made only of blanks gives an empty string.
std::string trimmedText(std::string_view text)
{
    std::size_t from = 0;
    std::size_t to = text.size();
    while (from < to && static_cast<unsigned char>(text[from]) <= ' ')
        ++from;
    while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ')
        --to;
    return std::string(text.substr(from, to - from));
}

// Takes a group with its parentheses, as takeGroup() returns it, and drops the first and last
// characters before splitting at top-level commas. "(F(1,2), 3)" gives "F(1,2)" and "3". A group
// shorter than two characters gives no arguments, so callers test for an empty list as well as for
// an empty first argument.
std::vector<std::string> splitGroup(std::string_view group)
{
    std::vector<std::string> arguments;
    if (group.size() < 2)
        return arguments;
    for (const std::string_view argument : splitTopLevel(group.substr(1, group.size() - 2), ','))
        arguments.push_back(trimmedText(argument));
    return arguments;
}

namespace {

// The text with letters upper-cased outside double quotes.
std::string upperOutsideQuotes(std::string_view text)
{
    std::string result(text);
    mapOutsideQuotes(result, asciiUpper);
    return result;
}

// A whole number with an optional sign; false for anything else.
bool readWholeNumber(std::string_view text, int &value)
{
    const std::string t = trimmedText(text);
    if (t.empty())
        return false;
    std::size_t at = t[0] == '+' || t[0] == '-' ? 1 : 0;
    if (at == t.size())
        return false;
    // The limit is tested after each digit, so the sum cannot overflow however long the text is.
    // 1000000000 is still accepted and 1000000001 is refused. On refusal value keeps what it held.
    long long result = 0;
    for (; at < t.size(); ++at) {
        if (t[at] < '0' || t[at] > '9')
            return false;
        result = result * 10 + (t[at] - '0');
        if (result > 1000000000)
            return false;
    }
    value = static_cast<int>(t[0] == '-' ? -result : result);
    return true;
}

// The integer value of an argument text (whole numbers directly, else as an expression).
int integerArgument(const std::string &text)
{
    // A literal such as "4" is not counted as a value read, because it cannot change between
    // compiles. Other text is evaluated now and its result is fixed in the code; a failure shows
    // through errorPending().
    int value = 0;
    if (readWholeNumber(text, value))
        return value;
    ++valueReads;
    return evaluateIntegerExpression(vstring(text));
}

// The opcodes of the lag-polynomial expansions.
constexpr int functionPch = 33, functionPcha = 34, functionPchy = 35, functionPc = 36,
              functionPca = 37, functionPcy = 38, functionMovav = 100, functionMovsum = 101,
              functionDlog = 198, functionD = 199;

// Relies on the six percent-change codes being consecutive, 33 to 38.
bool isPercentChange(int function)
{
    return function >= functionPch && function <= functionPcy;
}

// The name a lag-polynomial function is written with.
std::string_view expansionName(int function)
{
    switch (function) {
    case functionD:
        return "D";
    case functionDlog:
        return "DLOG";
    case functionPch:
        return "@PCH";
    case functionPcha:
        return "@PCHA";
    case functionPchy:
        return "@PCHY";
    case functionPc:
        return "@PC";
    case functionPca:
        return "@PCA";
    case functionPcy:
        return "@PCY";
    default:
        return "@MOVAV";
    }
}

// The workfile's periods per year (1 without a workfile).
int periodsPerYear()
{
    // The result is at least 1 because it serves as a lag distance and as an exponent. A distance
    // of 0 would leave @PCHY without an earlier term to compare with.
    const workfile *wf = currentWorkfile();
    return wf && wf->dates() ? std::max(1, static_cast<int>(wf->dates()->periods)) : 1;
}

// Without a workfile or its dates the result is -1, which the callers treat as a frequency they
// refuse.
int workfileFrequency()
{
    const workfile *wf = currentWorkfile();
    return wf && wf->dates() ? static_cast<int>(wf->dates()->frequency) : -1;
}

} // namespace

// names is the table of subexpression names that an outer parser shares with a piece it compiles
// apart; when it is null, run() uses a table of its own. nesting is the depth of such pieces,
// limited in compileApart().
EquationParser::EquationParser(RPNequation &equation, int flags, SubexpressionNames *names,
                               int nesting)
    : eq_(equation), flags_(flags), names_(names), nesting_(nesting)
{
}

// ---- Tokens ---------------------------------------------------------------------------------

std::string EquationParser::takeGroup()
{
    // The search works on a copy of the position, which is written back only when a closed group
    // is found. With no "(" ahead, or one that is never closed, the result is empty and the
    // position is unchanged, so the next token is read as if nothing had been tried.
    int at = position_;
    while (at < static_cast<int>(text_.size()) && static_cast<unsigned char>(text_[at]) <= ' ')
        ++at;
    if (at >= static_cast<int>(text_.size()) || text_[at] != '(')
        return {};
    const std::size_t end = groupEnd(text_, static_cast<std::size_t>(at));
    if (end == std::string_view::npos)
        return {};
    position_ = static_cast<int>(end);
    return text_.substr(at, end - at);
}

// Reads one token into token_, class_, operand_, shift_, value_ and word_, which the handlers use
// until the next call. class_ is the precedence: 1 for AND, OR and the end, 2 for comparisons, 3
// for sums, 4 for products, 5 for signs, 6 for powers and other words. Names are looked up here
// too, so reading a token can add a series to the list or raise an error before the grammar is
// checked.
bool EquationParser::nextToken()
{
    const int length = static_cast<int>(text_.size());
    while (position_ < length && static_cast<unsigned char>(text_[position_]) <= ' ')
        ++position_;
    tokenStart_ = position_;
    class_ = 1;
    operand_ = 0;
    shift_ = 0;
    value_ = 0.0;
    word_.clear();
    // An apostrophe starts a note, so it ends the expression just as the end of the text does. The
    // position stays on it, and a further call returns the end again.
    if (position_ >= length || text_[position_] == '\'') {
        token_ = opEnd;
        return true;
    }
    const char c = text_[position_];
    // The next character after blanks, for two-character comparisons.
    auto followedBy = [&](char next) {
        // Blanks may stand between the two characters, so "> =" reads as ">=". The position moves
        // only on a match: in "X > -1" the search looks past the blank, finds "-" and leaves it
        // for the next token.
        int at = position_;
        while (at < length && text_[at] == ' ')
            ++at;
        if (at < length && text_[at] == next) {
            position_ = at + 1;
            return true;
        }
        return false;
    };
    switch (c) {
    case ',':
        ++position_;
        token_ = 194;
        return true;
    case '(':
        ++position_;
        token_ = 195;
        return true;
    case ')':
        ++position_;
        token_ = 196;
        return true;
    case '*':
    case '/':
        ++position_;
        token_ = c == '*' ? opMultiply : opDivide;
        class_ = 4;
        return true;
    case '+':
    case '-':
        ++position_;
        // The same character is a sign where an operand is due and an operator elsewhere. In
        // "X--Y" the first "-" is a subtraction and the second a negation.
        if (operandExpected_) {
            token_ = c == '+' ? opUnaryPlus : opNegate;
            class_ = 5;
        } else {
            token_ = c == '+' ? opAdd : opSubtract;
            class_ = 3;
        }
        return true;
    case '^':
        ++position_;
        token_ = opPower;
        class_ = 6;
        return true;
    case '[':
        ++position_;
        token_ = opArma;
        class_ = 6;
        return true;
    case '<':
        ++position_;
        token_ = followedBy('=') ? opLessEqual : followedBy('>') ? opNotEqual : opLess;
        class_ = 2;
        return true;
    case '>':
        ++position_;
        token_ = followedBy('<') ? opNotEqual : followedBy('=') ? opGreaterEqual : opGreater;
        class_ = 2;
        return true;
    case '=':
        ++position_;
        token_ = followedBy('>') ? opGreaterEqual : followedBy('<') ? opLessEqual : opEqual;
        class_ = 2;
        return true;
    default:
        break;
    }
    std::string word;
    int start = 0;
    if (!nextExpressionToken(text_, position_, word, start))
        return false;
    const bool hadAt = !word.empty() && word[0] == '@';
    if (hadAt)
        word.erase(0, 1);
    if (word.empty()) {
        token_ = opEnd;
        return true;
    }
    class_ = 6;
    return classifyWord(std::move(word), hadAt);
}

// Decides what a word is in a fixed order: a number, a reserved word, then an "@" name or a name
// of the workfile. Reserved words are tested before hadAt is looked at, so "D" and "@D" are the
// same function, and a series called D cannot be reached by that word alone. run() has upper-cased
// the text, so one spelling of each word is enough.
bool EquationParser::classifyWord(std::string word, bool hadAt)
{
    word_ = word;
    if (static_cast<unsigned char>(word[0]) <= '9' && isExpressionNumberText(word)) {
        token_ = opConstant;
        value_ = std::strtod(word.c_str(), nullptr);
        return true;
    }
    // Words that need no "@".
    token_ = 0;
    if (word == "D")
        token_ = functionD;
    else if (word == "OR")
        token_ = opOr;
    else if (word == "NA")
        token_ = 12;
    else if (word.size() == 3)
        token_ = word == "AND" ? opAnd : word == "RND" ? opUniform : shortFunctionCode(word);
    else if (word == "DLOG")
        token_ = functionDlog;
    else if (word == "NRND")
        token_ = opNormal;
    // AND and OR bind loosest, so they leave the word class 6 for class 1. The operators waiting
    // on their left in the same level are then emitted before them.
    if (token_ == opOr || token_ == opAnd)
        class_ = 1;
    if (token_ == opUniform || token_ == opNormal)
        (void)takeGroup(); // an argument group of a draw is read and ignored
    if (token_)
        return true;
    return hadAt ? atWord(word) : plainWord(word);
}

bool EquationParser::atWord(const std::string &word)
{
    if (word == "COEF")
        return ownCoefficientWord();
    // Built-in names are tried before the data members at the end, so a member of the default
    // equation cannot hide a function of the same name.
    if (int code = atFunctionCode(word)) {
        token_ = code;
        return true;
    }
    if (int code = dateFunctionCode(word)) {
        token_ = code == 14 ? opNormal : code;
        // The group is taken whether or not the function uses it, because its parentheses would
        // otherwise reach the level handling as tokens. From opYear up, the first argument becomes
        // the operand.
        const std::vector<std::string> arguments = splitGroup(takeGroup());
        if (code >= opYear && !arguments.empty() && !arguments[0].empty())
            operand_ = integerArgument(arguments[0]);
        return !errorPending();
    }
    if (word == "TREND")
        return trendWord();
    if (word == "SEAS")
        return seasonWord();
    // A data member of the default equation.
    workfile *wf = currentWorkfile();
    nobject *equation = wf ? wf->defaultEquation() : nullptr;
    if (!equation) {
        setErrorWithText(errNotExpressionFunction, vstring("@" + word), vstring());
        return false;
    }
    const std::string member = "@" + word;
    if (!memberValue(*equation, member, member)) {
        // A member that the equation does not know is reported as an unknown function, under the
        // name with its "@". Other errors met while the member is evaluated keep their own code.
        if (errorCode() == errNotAMember) {
            (void)dropRecoverableError();
            setErrorWithText(errNotExpressionFunction, vstring(member), vstring());
        }
        return false;
    }
    return true;
}

// Reads @COEF(index) or @COEF(index, start). The text counts from 1 and the operand from 0, so
// @COEF(3) is element 2. The word always counts as a value read, even with a literal index.
// Setting the element here makes the equation's own vector cover each index its code uses.
bool EquationParser::ownCoefficientWord()
{
    ++valueReads;
    token_ = opOwnCoefficient;
    const std::vector<std::string> arguments = splitGroup(takeGroup());
    if (arguments.empty() || arguments[0].empty()) {
        setErrorWithText(errIndexMissing, vstring(), vstring("for @COEF"));
        return false;
    }
    if (arguments.size() > 2) {
        setErrorCode(errSyntax);
        return false;
    }
    const int index = integerArgument(arguments[0]) - 1;
    if (errorPending())
        return false;
    if (index < 0) {
        setErrorWithText(errBadIndex, vstring(arguments[0]), vstring("for @COEF"));
        return false;
    }
    operand_ = index;
    if (arguments.size() == 2) {
        const double start = evaluateScalarExpression(vstring(arguments[1]));
        if (errorPending())
            return false;
        eq_.setCoefElement(index, start);
    } else if (index >= eq_.ownCoefficientCount_) {
        // An index beyond the elements so far starts as NA. An element already there is left
        // alone, so naming it again without a start value does not wipe the one it has.
        eq_.setCoefElement(index, naValue);
    }
    return !errorPending();
}

bool EquationParser::trendWord()
{
    token_ = opTrend;
    const std::vector<std::string> arguments = splitGroup(takeGroup());
    workfile *wf = currentWorkfile();
    if (!wf || !wf->dates() || arguments.empty())
        return true;
    ++valueReads;
    std::string date = arguments[0];
    date.erase(std::remove(date.begin(), date.end(), '"'), date.end());
    if (!date.empty()) {
        const int obs = wf->dates()->textToObs(vstring(date));
        if (errorPending())
            return false;
        // The operand is minus the observation of the base date, plus the optional second
        // argument. A base at observation 5 with a second argument of 2 gives -3. Without dates or
        // arguments it stays 0.
        operand_ = -obs;
    }
    if (arguments.size() > 1 && !arguments[1].empty())
        operand_ += integerArgument(arguments[1]);
    return !errorPending();
}

bool EquationParser::seasonWord()
{
    token_ = opSeason;
    const std::vector<std::string> arguments = splitGroup(takeGroup());
    const int frequency = workfileFrequency();
    // Annual data have a single period per year and so no seasons to tell apart; -1 means that
    // there are no dates at all.
    if (frequency < 0 || frequency == freqAnnual) {
        setErrorCode(errSeasonalFrequency);
        return false;
    }
    if (!arguments.empty() && !arguments[0].empty())
        operand_ = integerArgument(arguments[0]);
    // A second argument looks that many periods ahead: the season of the
    // observation it names.
    if (arguments.size() > 1 && !arguments[1].empty())
        shift_ = integerArgument(arguments[1]);
    return !errorPending();
}

// Reads one element at compile time and turns it into a constant, so a later change to the matrix
// is not seen until the equation is compiled again. Indexes count from 1 in the text. Only
// symmetric and general matrices use a second index; without one the first column is read. subject
// is the name shown when the index is missing.
bool EquationParser::elementValue(const object &owner, const std::string &group,
                                  const std::string &subject)
{
    const int type = owner.typeCode();
    token_ = opConstant;
    const std::vector<std::string> arguments = splitGroup(group);
    const auto *matrix = dynamic_cast<const BaseMatrix *>(&owner);
    if (arguments.empty() || arguments[0].empty() || !matrix) {
        setErrorWithText(errIndexMissing, vstring(), vstring(subject));
        return false;
    }
    ++valueReads;
    const bool twoIndexes = type == typeSym || type == typeMatrix;
    const int row = integerArgument(arguments[0]) - 1;
    const int column = twoIndexes && arguments.size() > 1 ? integerArgument(arguments[1]) - 1 : 0;
    if (errorPending() || !matrix->checkIndex(column, row, true))
        return false;
    const double *element = matrix->elementAddress(column, row);
    value_ = element ? *element : naValue;
    return true;
}

// Evaluates a data member such as EQ.NAME and reduces the result to a constant. The group after
// the name is taken off the text first and then used as an index if the result has elements. A
// scalar needs no index, and other types with a code below typeSym are refused as a syntax error.
bool EquationParser::memberValue(nobject &owner, const std::string &member,
                                 const std::string &subject)
{
    ++valueReads;
    const std::string group = takeGroup();
    ObjectRef result = owner.evaluateDataMember(vstring(member));
    if (errorPending() || !result.obj) {
        result.release();
        if (!errorPending())
            setErrorWithText(errNotExpressionFunction, vstring(subject), vstring());
        return false;
    }
    const int type = result.obj->typeCode();
    token_ = opConstant;
    if (type == typeScalar)
        value_ = dynamic_cast<const Scalar &>(*result.obj).value();
    else if (type < typeSym)
        setErrorCode(errSyntax);
    else
        (void)elementValue(*result.obj, group, subject);
    // An owned result is released last, because the lines above still read the number out of it. A
    // failure in elementValue() is not returned directly but shows through the pending error, so
    // the release is reached in that case too.
    if (result.owned)
        result.release();
    return !errorPending();
}

bool EquationParser::objectMember(const std::string &word)
{
    // The search starts at the second character, so a leading dot does not split the word. The
    // first dot found ends the object's name and the rest is the member: "EQ.A.B" asks EQ for
    // "A.B".
    const std::size_t dot = word.find('.', 1);
    workfile *wf = currentWorkfile();
    object *found = wf ? wf->findObject(vstring(word.substr(0, dot)), 0, false) : nullptr;
    auto *owner = dynamic_cast<nobject *>(found);
    if (!owner) {
        setErrorWithText(errNotDefined, vstring(word), vstring());
        return false;
    }
    return memberValue(*owner, word.substr(dot + 1), word);
}

// Leaves in operand_ the position by which the code refers to the series; item may carry a lag, as
// in "X(-1)". When the equation has a name context, that context resolves the name and the
// equation's own series list is not touched here.
bool EquationParser::addSeries(const std::string &item)
{
    if (eq_.nameContext_) {
        operand_ = eq_.nameContext_->resolveReference(eq_, vstring(item));
        return !errorPending();
    }
    if (!eq_.seriesList_)
        eq_.seriesList_ = std::make_unique<var_list>(typeSeries, 30);
    // A name the workfile lacks is the scratch series while a reader keeps
    // formulas whose series were deleted (the formula's series then waits).
    const bool scratchIfMissing = !createNew_ && MissingSeriesWait::isOpen();
    operand_ =
        eq_.seriesList_->addSeriesByName(vstring(item), createNew_, false, listAppendPosition,
                                         false, 0, false, false, false, scratchIfMissing);
    return !errorPending();
}

bool EquationParser::plainWord(const std::string &word)
{
    // Subexpression names come first and so hide objects of the same name. The loop stops at
    // visible, which grows only after a piece has been stored, so a piece cannot refer to itself
    // or to a later one.
    for (int slot = 0; names_ && slot < names_->visible; ++slot) {
        if (names_->names[slot] == word) {
            token_ = opSubexpression;
            operand_ = slot;
            return true;
        }
    }
    if (word.find('.', 1) != std::string::npos)
        return objectMember(word);
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    object *found = wf->findObject(vstring(word), 0, false);
    // An unknown name is taken for a series. addSeries() then creates it if createNew_ allows
    // that, and otherwise deals with the missing name.
    const int type = found ? found->typeCode() : typeSeries;
    if (type == typeScalar) {
        // A scalar goes into the code as its present value and leaves no reference to the object.
        // It therefore appears in neither the series list nor the coefficient list.
        ++valueReads;
        token_ = opConstant;
        value_ = dynamic_cast<const Scalar &>(*found).value();
        return true;
    }
    // The group is a lag for a series and an index for the other types, so it is taken here and
    // joined to the name: "X(-1)" reaches addSeries() as one item.
    const std::string group = takeGroup();
    word_ = word + group;
    if (type == typeVector || type == typeMatrix || type == typeSym)
        return elementValue(*found, group, word);
    if (type == typeCoef) {
        if (group.empty()) {
            setErrorWithText(errIndexMissing, vstring(), vstring(" for coefficient " + word));
            return false;
        }
        if (!eq_.coefList_)
            eq_.coefList_ = std::make_unique<coef_list>(16);
        token_ = opCoefficient;
        operand_ =
            eq_.coefList_->addElementByName(vstring(word_), false, false, listAppendPosition);
        return !errorPending();
    }
    token_ = opSeries;
    return addSeries(word_);
}

// ---- Levels and the operator stack ------------------------------------------------------------

void EquationParser::emit(int opcode, int operand, double constant, int shift)
{
    // The fields are in the order of Instruction, with the shift before the constant, unlike the
    // parameters of this method.
    eq_.code_.push_back({opcode, operand, shift, constant});
}

// Puts an operator on the stack shared by all levels and counts it under its precedence in the
// current level. flush() relies on the counts matching the stack, so the two must change together.
bool EquationParser::push(int code, int precedence)
{
    if (operatorCount_ == static_cast<int>(operators_.size())) {
        setErrorCode(errEquationTooComplex);
        return false;
    }
    ++counters_[levelOffset_ + precedence];
    operators_[operatorCount_++] = code;
    return true;
}

// Emits the waiting operators of this level, from the given precedence up. The counters say how
// many to take, while the operators come off the stack last in, first out. In "A-B*C" the end
// finds "*" on top of "-", and the code becomes A B C * -.
bool EquationParser::flush(int precedence)
{
    if (levelOffset_ < 0) {
        setErrorCode(errSyntax);
        return false;
    }
    for (int k = levelOffset_ + precedence; k < levelOffset_ + 7; ++k) {
        for (; counters_[k] > 0; --counters_[k])
            emit(operators_[--operatorCount_]);
    }
    return true;
}

bool EquationParser::openLevel()
{
    // A level takes seven counters: slot 0 marks a comma still awaited and slots 1 to 6 count
    // operators by precedence. The new level must end within 212, so the last offset allowed is
    // 203. Its counters are cleared because an earlier level may have used the same slots.
    if (levelOffset_ + 14 > 212) {
        setErrorCode(errEquationTooComplex);
        return false;
    }
    levelOffset_ += 7;
    std::fill(counters_.begin() + levelOffset_, counters_.begin() + levelOffset_ + 7, 0);
    return true;
}

// Emits whatever still waits inside the level and goes back to the one around it. A ")" or comma
// with no open level takes the offset from 0 to -7, which is reported as a syntax error.
bool EquationParser::closeLevel()
{
    if (!flush(1))
        return false;
    levelOffset_ -= 7;
    if (levelOffset_ < 0) {
        setErrorCode(errSyntax);
        return false;
    }
    return true;
}

// ---- Body ---------------------------------------------------------------------------------

bool EquationParser::operand()
{
    if (!operandExpected_) {
        setErrorCode(errSyntax);
        return false;
    }
    --balance_;
    operandExpected_ = false;
    // Powers and functions waiting in this level are emitted as soon as their operand is complete,
    // which makes powers run from left to right: "2^3^2" is (2^3)^2 = 64. A function with
    // parentheses waits longer, because its argument ends one level further down.
    return flush(6);
}

bool EquationParser::armaPart()
{
    // The terms are kept once per equation, so a second bracket is an error. A bracket may stand
    // only where an operand is due.
    if (!operandExpected_ || eq_.armaTerms_) {
        setErrorCode(errSyntax);
        return false;
    }
    const std::size_t close = text_.find(']', static_cast<std::size_t>(position_));
    if (close == std::string::npos) {
        setErrorCode(errSyntax);
        return false;
    }
    // The bracket's text skips the tokenizer and goes to the hook as one string without blanks.
    // The position is moved behind "]" first, so parsing resumes after the bracket.
    std::string joined;
    for (std::size_t at = static_cast<std::size_t>(position_); at < close; ++at)
        if (static_cast<unsigned char>(text_[at]) > ' ')
            joined += text_[at];
    position_ = static_cast<int>(close) + 1;
    ArmaTermsHook *hook = armaTermsHook();
    if (!hook) {
        setErrorWithText(errNotAvailable, vstring("ARMA terms"), vstring());
        return false;
    }
    // The parsed terms are held by the equation, and the instruction carries no index, since there
    // is one set at most. To the rest of the expression the whole bracket is a single operand.
    eq_.armaTerms_ =
        hook->parseTerms(vstring(joined), joined.find("BACKCAST") != std::string::npos, eq_);
    if (!eq_.armaTerms_)
        return false;
    emit(opArma, 0);
    return operand();
}

// Ends one argument by closing its level. The level then reached must still hold the mark that
// openParenthesis() set for a comma; the mark is used up here, so a surplus argument finds none
// and fails.
bool EquationParser::comma()
{
    const bool ended = !operandExpected_;
    if (!closeLevel())
        return false;
    ++balance_;
    if (counters_[levelOffset_] <= 0 || !ended) {
        setErrorCode(errSyntax);
        return false;
    }
    --counters_[levelOffset_];
    operandExpected_ = true;
    return true;
}

// Opens one level for the parentheses and one more for each further argument the function needs.
// With three arguments from offset 0, levels 7 and 14 are marked 1 and the first argument is read
// at 21. Each comma drops one level and clears its mark, so the last argument is read at 7 and ")"
// returns to 0.
bool EquationParser::openParenthesis()
{
    counters_[levelOffset_] = 0;
    if (!openLevel())
        return false;
    if (!operandExpected_) {
        setErrorCode(errSyntax);
        return false;
    }
    for (; extraArguments_ > 0; --extraArguments_) {
        counters_[levelOffset_] = 1;
        if (!openLevel())
            return false;
    }
    return true;
}

bool EquationParser::closeParenthesis()
{
    const bool ended = !operandExpected_;
    if (!closeLevel())
        return false;
    // A mark still set here means that a comma, and so an argument, is missing. The second test
    // refuses "()" and an argument that stops at an operator, as in "(X+)".
    if (counters_[levelOffset_] != 0 || !ended) {
        setErrorCode(errSyntax);
        return false;
    }
    return true;
}

bool EquationParser::binaryOperator()
{
    if (operandExpected_) {
        setErrorCode(errSyntax);
        return false;
    }
    ++balance_;
    operandExpected_ = true;
    // Emitting equal and higher precedence before the push makes equal operators run from left to
    // right: in "A-B-C" the second "-" emits the first, giving A B - C -.
    return flush(class_) && push(token_, class_);
}

bool EquationParser::function()
{
    if (!operandExpected_) {
        setErrorCode(errSyntax);
        return false;
    }
    // The number of further arguments follows from the opcode's range: 102 to 140 take one, 141 to
    // 175 two, 176 three. The next "(" reads extraArguments_ and counts it down to 0. Unlike a
    // binary operator, a function flushes nothing, since its operand is still to come.
    const int code = token_ == 32 ? opSqrt : token_;
    extraArguments_ = code >= 102 && code <= 140   ? 1
                      : code >= 141 && code <= 175 ? 2
                      : code == 176                ? 3
                                                   : 0;
    return push(code, class_);
}

// Applies the grammar to the token just read. Operands are emitted at once, while operators and
// functions wait on the stack, so the code comes out in postfix order. The lag functions and
// statistics take their whole group themselves and count as one operand.
bool EquationParser::handleToken()
{
    const int t = token_;
    switch (t) {
    case opConstant:
    case 12:
        if (!operandExpected_) {
            setErrorCode(errSyntax);
            return false;
        }
        emit(opConstant, 0, t == 12 ? naValue : value_);
        return operand();
    case opSeries:
        if (!operandExpected_) {
            setErrorCode(errSyntax);
            return false;
        }
        // The series was already looked up when the token was read. Switching createNew_ off only
        // now lets the first series be created under compileCreateFirstSeries, but none after it.
        if (!(flags_ & compileCreateSeries))
            createNew_ = false;
        // The left side is read before the body, so position 0 of the list belongs to the target,
        // and a series that comes back as 0 is the target itself.
        if (operand_ == 0 && eq_.targetKind_ == 1)
            eq_.refersToTarget_ = true;
        emit(opSeries, operand_);
        return operand();
    case opCoefficient:
    case opOwnCoefficient:
    case opSubexpression:
    case opTrend:
    case opSeason:
    case opUniform:
    case opNormal:
    case 15:
    case 16:
    case 17:
    case opYear:
    case opQuarter:
    case opMonth:
    case opDay:
    case opWeekday:
        if (!operandExpected_) {
            setErrorCode(errSyntax);
            return false;
        }
        // A quarter, month or day has a meaning only if the data are at least that fine, so each
        // function has its lowest frequency code. The year needs no more than a workfile with
        // dates.
        if (t >= opQuarter && t <= opWeekday) {
            const int frequency = workfileFrequency();
            const int lowest = t == opQuarter ? 1 : t == opMonth ? 2 : 3;
            if (frequency < lowest || frequency > 5) {
                setErrorCode(errDateFunctionFrequency);
                return false;
            }
        } else if (t == opYear && workfileFrequency() < 0) {
            setErrorCode(errDateFunctionFrequency);
            return false;
        }
        emit(t, operand_, 0.0, shift_);
        return operand();
    case opArma:
        return armaPart();
    case opUnaryPlus:
        // A plus sign leaves no code, and an operand is still due after it.
        return true;
    case 194:
        return comma();
    case 195:
        return openParenthesis();
    case 196:
        return closeParenthesis();
    default:
        break;
    }
    // These four functions turn a change into an annual rate or look back one year, so they are
    // limited to the listed frequencies, for which periodsPerYear() gives the distance or
    // exponent.
    if (t == functionPcha || t == functionPchy || t == functionPca || t == functionPcy) {
        const int frequency = workfileFrequency();
        if (frequency != freqAnnual && frequency != freqQuarterly && frequency != freqMonthly &&
            frequency != freqSemiannual) {
            setErrorCode(errPercentChangeFrequency);
            return false;
        }
    }
    if (isPercentChange(t) || t == functionMovav || t == functionMovsum || t == functionDlog ||
        t == functionD)
        return expandLagPolynomial(t);
    if (t >= statObs && t <= statQuantile)
        return buildStatistic(t);
    // The end is handled as a binary operator of the lowest class. That flushes the operators
    // still waiting in its level, and an expression that breaks off, such as "X+", fails because
    // an operand is due.
    if ((t >= opAdd && t <= opNotEqual) || t == opEnd)
        return binaryOperator();
    if (t == opNegate || (t >= 26 && t <= 32) || (t >= 39 && t <= 76) || (t >= 102 && t <= 176))
        return function();
    setErrorCode(errSyntax);
    return false;
}

bool EquationParser::parseBody()
{
    // Subexpressions are compiled first because their values must be stored before the body reads
    // them.
    if (!compileSubexpressions())
        return false;
    // With the left side alone there is no body to compile. A rewritten equation is the exception:
    // its text is the left expression, which has to be read to find its variables.
    if (leftOnly_ && !difference_) {
        emit(opEnd);
        return true;
    }
    operandExpected_ = true;
    // Each operand takes one from the balance, and each binary operator, comma or end adds one.
    // "X+Y" runs through -1, 0, -1, 0, so a complete expression ends at 0.
    balance_ = 0;
    for (;;) {
        if (!nextToken() || !handleToken())
            return false;
        if (token_ == opEnd)
            break;
    }
    if (levelOffset_ != 0) {
        setErrorCode(errUnmatchedParenthesis);
        return false;
    }
    if (balance_ != 0) {
        setErrorCode(errSyntax);
        return false;
    }
    return true;
}

// ---- Left-hand side -------------------------------------------------------------------------

bool EquationParser::rewriteAsDifference()
{
    // The position returned is the one just behind the equal sign. For "LOG(Y) = X" it is 8: the
    // left part is the first 7 characters, trimmed, and the right part starts at 8. The
    // parentheses around the right part keep its inner signs correct under the minus.
    const int at = findEquationEqualSign(text_);
    if (at <= 1)
        return false;
    const std::string left = trimmedText(std::string_view(text_).substr(0, at - 1));
    const std::string right = text_.substr(at);
    workfile *wf = currentWorkfile();
    series *zero = wf ? wf->getZeroSeries() : nullptr;
    if (!zero)
        return false;
    // Compiling the left side only still reads the objects of the left
    // expression: they hold the variable the equation is written for.
    text_ = leftOnly_ ? left : left + "-(" + right + ")";
    difference_ = true;
    position_ = 0;
    if (!eq_.seriesList_)
        eq_.seriesList_ = std::make_unique<var_list>(typeSeries, 30);
    (void)eq_.seriesList_->insertMember(zero, 0, false, 0, true);
    // The zero series stands at the front of the list as the target, and the variables of the
    // expression get later positions. finish() looks past it when it sets the target object.
    eq_.targetKind_ = 1;
    eq_.targetIndex_ = 0;
    eq_.targetText_ = vstring(left);
    return !errorPending();
}

// First tries the left side as a plain target followed by "=". If that fails, the error is
// dropped, what was compiled is cleared and the left side is taken as an expression: solved for
// its target under compileNormalise, or turned into a difference under compileLeftExpression. With
// both flags set, the difference is used.
bool EquationParser::parseLeftSide()
{
    createNew_ = (flags_ & (compileCreateTarget | compileCreateSeries)) != 0;
    bool read = nextToken();
    if (read && token_ == opSeries) {
        eq_.targetKind_ = 1;
    } else if (read && token_ == opCoefficient && leftExpression_) {
        eq_.targetKind_ = 3;
    } else if (!errorPending()) {
        setErrorCode(errSyntax);
    }
    if (!errorPending()) {
        eq_.targetIndex_ = operand_;
        eq_.targetText_ = vstring(word_);
        // When just the left side is compiled for normalising, no "=" has to follow, so the next
        // token is not even read. Otherwise anything but "=" is an error, and this is how "Y*2 =
        // X" reaches the second attempt.
        if (!(leftOnly_ && normalise_) && (!nextToken() || token_ != opEqual) && !errorPending())
            setErrorCode(errSyntax);
    }
    if (errorPending()) {
        // An interruption by the user or a lack of memory says nothing about the form of the left
        // side, so these two end the compile instead of starting the second attempt.
        const int code = errorCode();
        if (code == errUserBreak || code == errOutOfMemory)
            return false;
        if (normalise_ && !leftExpression_) {
            (void)dropRecoverableError();
            eq_.clearCompiled();
            if (!(leftOnly_ ? skipToFirstSeries() : parseNormalisedLeftSide()))
                return false;
            if (eq_.targetKind_ == 1)
                eq_.setTargetObject(eq_.seriesList_->getMember(eq_.targetIndex_), false);
            createNew_ = (flags_ & compileCreateSeries) != 0;
            return true;
        }
        if (!leftExpression_)
            return false;
        // The left side is an expression: the equation becomes lhs - (rhs) = 0
        // on the workfile's zero series.
        (void)dropRecoverableError();
        // The failed attempt may already have put a series into the list. Without this call the
        // zero series would not start from an empty list.
        eq_.clearCompiled();
        if (!rewriteAsDifference()) {
            if (!errorPending())
                setErrorCode(errSyntax);
            return false;
        }
    }
    if (eq_.targetKind_ == 1)
        eq_.setTargetObject(eq_.seriesList_->getMember(eq_.targetIndex_), false);
    // From here on compileCreateTarget no longer counts: a series missing on the right side is
    // created only under compileCreateSeries.
    createNew_ = (flags_ & compileCreateSeries) != 0;
    return true;
}

// ---- Expansions and splicing ----------------------------------------------------------------

bool EquationParser::compileApart(const std::string &text, int flags, RPNequation &apart)
{
    // Expansions can contain further expansions, as in D(D(X*Y)), and each one starts another
    // parser. The limit stops that recursion before it can exhaust the stack.
    if (nesting_ + 1 > maxCompileNesting) {
        setErrorCode(errEquationTooComplex);
        return false;
    }
    apart.text_ = vstring(text);
    apart.nameContext_ = eq_.nameContext_;
    // Add factors belong to the whole equation, never to a piece compiled apart.
    EquationParser parser(
        apart, (flags & ~(compileHasLeftSide | compileModelEquation)) | compileNoSubexpressions,
        names_, nesting_ + 1);
    // The piece gets its own lists and code, which splice() later moves into the equation. It
    // shares the table of names, so it can use subexpressions already stored, and its text
    // substitutions are handed to the outer equation.
    if (!parser.run(text))
        return false;
    eq_.mergeSubstitutions(apart);
    return true;
}

bool EquationParser::splice(const RPNequation &source, int lag)
{
    return spliceRange(source, 0, static_cast<int>(source.code_.size()), lag);
}

// Copies instructions up to the end mark into this equation. Operands of the source are positions
// in the source's lists, so each referenced member is inserted into this equation's lists and the
// copy gets the new position. lag is added to the lag a series already has: X(-1) copied with -2
// becomes X(-3).
bool EquationParser::spliceRange(const RPNequation &source, int from, int to, int lag)
{
    // Own coefficients keep their numbers: element k of the piece becomes element k of the whole,
    // so the operands that refer to them need no change.
    if (source.ownCoefficientData_) {
        for (int k = 0; k < source.ownCoefficientCount_; ++k)
            eq_.setCoefElement(k, source.ownCoefficientData_[k]);
    }
    for (int position = from; position < to; ++position) {
        const Instruction &in = source.code_[position];
        if (in.opcode == opEnd)
            break;
        Instruction copy = in;
        switch (in.opcode) {
        case opSeries: {
            if (!eq_.seriesList_)
                eq_.seriesList_ = std::make_unique<var_list>(typeSeries, 30);
            nobject *member = source.seriesList_->getMember(in.operand);
            copy.operand = eq_.seriesList_->insertMember(
                member, source.seriesList_->memberLag(in.operand) + lag, false, listAppendPosition,
                false);
            if (copy.operand == 0 && eq_.targetKind_ == 1)
                eq_.refersToTarget_ = true;
            break;
        }
        case opCoefficient: {
            if (!eq_.coefList_)
                eq_.coefList_ = std::make_unique<coef_list>(16);
            const vstring text = source.coefList_->getMemberText(in.operand);
            // The coefficient's own lag is passed on as it is; the lag of the splice is not added,
            // since it moves observations and not coefficient indexes.
            copy.operand = eq_.coefList_->insertMember(source.coefList_->getMember(in.operand),
                                                       source.coefList_->memberLag(in.operand),
                                                       false, listAppendPosition, false, &text);
            break;
        }
        case opTrend:
        case opYear:
        case opQuarter:
        case opMonth:
        case opDay:
        case opWeekday:
            // For these functions the operand is an offset, so the lag is simply added. For @SEAS
            // the operand names the season, and the lag goes into the shift instead.
            copy.operand += lag;
            break;
        case opSeason:
            copy.shift += lag;
            break;
        case opStatistic: {
            // The record moves with the copy, its series read at the shift.
            auto record = std::make_unique<descripStatSpec>(*source.statistics_[in.operand]);
            record->lagOffset += lag;
            if (lag != 0 && !evaluateStatisticRecord(*record))
                return false;
            // The index is taken before the record is appended, so the size at this moment is the
            // position the record is about to get.
            copy.operand = static_cast<int>(eq_.statistics_.size());
            eq_.statistics_.push_back(std::move(record));
            break;
        }
        case opArma:
            // ARMA terms belong to the equation as a whole and cannot be copied into it from a
            // piece, with or without a lag.
            setErrorCode(errDifferenceSpecification);
            return false;
        default:
            break;
        }
        if (errorPending())
            return false;
        eq_.code_.push_back(copy);
    }
    return true;
}

bool EquationParser::emitExpansionTerm(const RPNequation *spliced, const std::string &name,
                                       int baseLag, int lag)
{
    if (spliced)
        return splice(*spliced, lag);
    // A plain series needs no compiled piece, because the two lags can simply be added: X(-1) at
    // lag -2 is written X(-3), and a sum of 0 gives the bare name.
    const int total = baseLag + lag;
    const std::string item = total == 0 ? name : name + "(" + std::to_string(total) + ")";
    if (!addSeries(item))
        return false;
    if (operand_ == 0 && eq_.targetKind_ == 1)
        eq_.refersToTarget_ = true;
    emit(opSeries, operand_);
    return true;
}

// Replaces D, DLOG, the percent changes, @MOVAV and @MOVSUM by ordinary series and operators. The
// second argument is n, the order or length, and the third is s, a seasonal distance. The weights
// of the lags are worked out first, and then one term is emitted for each weight that is not 0.
bool EquationParser::expandLagPolynomial(int function)
{
    const bool moving = function == functionMovav || function == functionMovsum;
    const int illegal = moving ? errMovingSpecification : errDifferenceSpecification;
    const std::string group = takeGroup();
    if (group.size() < 3) {
        setErrorCode(errEquationTooComplex);
        return false;
    }
    const std::vector<std::string> arguments = splitGroup(group);
    int n = arguments.size() > 1 && !arguments[1].empty() ? integerArgument(arguments[1]) : 0;
    int s = arguments.size() > 2 && !arguments[2].empty() ? integerArgument(arguments[2]) : 0;
    if (errorPending())
        return false;
    if (arguments.size() > 3 || n < 0 || s < 0 || arguments[0].empty()) {
        setErrorCode(illegal);
        return false;
    }
    // 1. The expression: a plain series name (with a lag) or an equation compiled apart.
    const std::string &expression = arguments[0];
    std::string name = expression;
    int baseLag = 0;
    // "X(-1)" is split into the name X and the lag -1. In "LOG(X)" the group is not a whole
    // number, so the full text stays as the name, fails the name test below and is compiled apart.
    const std::size_t open = expression.find('(');
    if (open != std::string::npos && expression.back() == ')' &&
        readWholeNumber(std::string_view(expression).substr(open + 1, expression.size() - open - 2),
                        baseLag))
        name = expression.substr(0, open);
    std::unique_ptr<RPNequation> apart;
    if (checkObjectName(vstring(name), false) != 0) {
        apart = std::make_unique<RPNequation>();
        if (!compileApart(expression, flags_, *apart))
            return false;
    }
    // 2. The coefficients of the lag polynomial.
    int m = 0;
    std::vector<double> c;
    if (function == functionPch || function == functionPc) {
        // For these two functions the second argument is the distance compared, not an order, so
        // it moves to s: @PCH(X, 4) compares X with X(-4), and without an argument the distance is
        // 1.
        s = std::max(n, 1);
        n = 0;
    } else if (function == functionPchy || function == functionPcy) {
        n = 0;
        s = periodsPerYear();
    } else if (!moving && n < 1 && s == 0) {
        n = 1;
    }
    if (moving) {
        // A missing length arrives as 0 and is refused here. The longest window is 400 terms, the
        // present one included.
        if (n - 1 < 0 || n - 1 > 399) {
            setErrorCode(errMovingLength);
            return false;
        }
        m = n - 1;
        c.assign(m + 1, 1.0);
    } else {
        // The sum is formed in a wider type, because n and s come from the user and could overflow
        // an int before the limit is applied.
        if (static_cast<long long>(n) + s > 399) {
            // At most 400 lag coefficients: the length error, naming the function.
            setErrorWithText(errMovingLength, vstring(),
                             vstring("in " + std::string(expansionName(function))));
            return false;
        }
        m = n + s;
        c.assign(m + 1, 0.0);
        c[0] = 1.0;
        // Multiplies by (1 - L) n times and then by (1 - L^s). Both inner loops run downwards so
        // that each step reads weights not yet changed. D(X, 2) gives 1, -2, 1; D(X, 1, 4) gives
        // 1, -1, 0, 0, -1, 1.
        for (int power = 1; power <= n; ++power)
            for (int k = power; k >= 1; --k)
                c[k] -= c[k - 1];
        if (s > 0) {
            for (int k = n; k >= 0; --k)
                c[k + s] -= c[k];
        }
        c[0] = 1.0;
    }
    // 3. The terms.
    if (!operandExpected_) {
        setErrorCode(errSyntax);
        return false;
    }
    const bool percent = isPercentChange(function);
    const bool hundred =
        function == functionPc || function == functionPca || function == functionPcy;
    for (int j = 0; j <= m; ++j) {
        if (c[j] == 0.0)
            continue;
        if (!emitExpansionTerm(apart.get(), name, baseLag, -j))
            return false;
        if (function == functionDlog)
            emit(opLog);
        if (j == 0)
            continue;
        // The size of the weight is multiplied in and its sign chooses between adding and
        // subtracting. D(X, 2) becomes X X(-1) 2 * - X(-2) +.
        if (std::fabs(c[j]) != 1.0) {
            emit(opConstant, 0, std::fabs(c[j]));
            emit(opMultiply);
        }
        if (c[j] > 0.0) {
            emit(opAdd);
        } else if (percent) {
            // The ratio to the earlier value, less 1: with 110 after 100 this is 1.1 - 1 = 0.1, or
            // 10 for the forms that multiply by 100. The annual forms first raise the ratio to the
            // periods per year, so quarterly data use the fourth power.
            emit(opDivide);
            if (function == functionPcha || function == functionPca) {
                emit(opConstant, 0, periodsPerYear());
                emit(opPower);
            }
            emit(opConstant, 0, 1.0);
            emit(opSubtract);
            if (hundred) {
                emit(opConstant, 0, 100.0);
                emit(opMultiply);
            }
        } else {
            emit(opSubtract);
        }
    }
    // Both moving functions have summed their terms by now; the average alone is divided by the
    // length.
    if (function == functionMovav) {
        emit(opConstant, 0, n);
        emit(opDivide);
    }
    return operand();
}

// The statistic is computed during the compile and kept in a record of the equation; the code
// holds just the record's index. The index is emitted before the record is appended, so the size
// at that moment is the right one.
bool EquationParser::buildStatistic(int code)
{
    if (!operandExpected_) {
        setErrorCode(errSyntax);
        return false;
    }
    const std::string group = takeGroup();
    if (group.empty()) {
        setErrorCode(errSyntax);
        return false;
    }
    // The call as written, blanks outside quotes removed: what a rewritten
    // text replaces.
    const std::string call =
        "@" + std::string(functionKeyword(code)) + withoutBlanksOutsideQuotes(group, isBlankChar);
    auto record = std::make_unique<descripStatSpec>();
    if (!record->setArguments(false, &eq_, code, vstring(group), vstring(call), 0) ||
        !evaluateStatisticRecord(*record))
        return false;
    emit(opStatistic, static_cast<int>(eq_.statistics_.size()));
    eq_.statistics_.push_back(std::move(record));
    return operand();
}

bool EquationParser::compileSubexpressions()
{
    if (!names_)
        return true;
    // Each piece has the form name = expression and is compiled apart, copied in and followed by a
    // store into the next slot. plainWord() later returns the same slot number. The name becomes
    // visible last, so a piece can use those before it but not itself.
    for (const std::string &piece : pieces_) {
        const std::size_t equal = piece.find('=');
        const std::string name = trimmedText(std::string_view(piece).substr(0, equal));
        RPNequation apart;
        if (!compileApart(piece.substr(equal + 1), 0, apart) || !splice(apart, 0))
            return false;
        const int slot = names_->visible;
        emit(opStore, slot);
        names_->names.resize(std::max<std::size_t>(names_->names.size(), slot + 1));
        names_->names[slot] = name;
        names_->visible = slot + 1;
    }
    return true;
}

// ---- The compile ----------------------------------------------------------------------------

bool EquationParser::finish()
{
    // The end mark read by parseBody() is still waiting on the operator stack and is emitted here,
    // behind anything run() has appended since. The test below adds a mark if the code does not
    // end with one.
    if (!flush(1))
        return false;
    if (eq_.code_.empty() || eq_.code_.back().opcode != opEnd)
        emit(opEnd);
    if (eq_.seriesList_ && eq_.seriesList_->count() > 0) {
        workfile *wf = currentWorkfile();
        nobject *first = eq_.seriesList_->getMember(0);
        // After rewriteAsDifference() the first member is the zero series, which is no real
        // variable, so the second one becomes the target object. If the zero series is the sole
        // member, it stays.
        if (wf && first == wf->zeroSeries() && eq_.seriesList_->count() > 1)
            first = eq_.seriesList_->getMember(1);
        eq_.setTargetObject(first, false);
    }
    return eq_.checkStackDepth();
}

// Compiles text into the equation, which is emptied first. Subexpressions are split off before the
// left side is read, so that their "=" is not taken for the equation's, and the left side is read
// before the body, so that the target gets the first place in the series list.
bool EquationParser::run(const std::string &text)
{
    // 1. Start.
    leftOnly_ = (flags_ & compileLeftSideOnly) != 0;
    leftExpression_ = (flags_ & compileLeftExpression) != 0;
    normalise_ = (flags_ & compileNormalise) != 0;
    eq_.compileFlags_ = flags_;
    // These flags concern the left side of this equation alone. They now live in members and are
    // cleared here, because expandLagPolynomial() passes flags_ on to the pieces it compiles. The
    // same goes for compileCreateFirstSeries below.
    flags_ &= ~(compileLeftSideOnly | compileLeftExpression | compileNormalise);
    createNew_ = (flags_ & (compileCreateSeries | compileCreateFirstSeries)) != 0;
    flags_ &= ~compileCreateFirstSeries;
    eq_.clearCompiled();
    if (flags_ & compileWithCoefficientList)
        eq_.coefList_ = std::make_unique<coef_list>(16);
    text_ = upperOutsideQuotes(text);
    SubexpressionNames ownNames;
    // The table lasts as long as this call. A nested parser has been given the outer table
    // instead, and adds no names to it because it is run with compileNoSubexpressions.
    if (!names_)
        names_ = &ownNames;
    if (!(flags_ & compileNoSubexpressions)) {
        for (std::size_t arrow = text_.find("->"); arrow != std::string::npos;
             arrow = text_.find("->")) {
            const std::string piece = text_.substr(0, arrow);
            text_.erase(0, arrow + 2);
            if (piece.find('=') == std::string::npos)
                break;
            // The limit is the number of slots available to store results, so it is tested before
            // the piece is kept.
            if (pieces_.size() == subexpressionSlotCount) {
                setErrorCode(errTooManySubexpressions);
                return false;
            }
            pieces_.push_back(piece);
        }
    }
    position_ = 0;
    // 2. The left-hand side.
    if ((flags_ & compileHasLeftSide) && !parseLeftSide())
        return false;
    // 3. The body, 4. the add factor of a model equation, 6. the end.
    if (!parseBody())
        return false;
    if (flags_ & compileModelEquation)
        emit(opAddFactorPlus);
    // 5. A left side compiled apart is solved for its target.
    if (eq_.leftIsExpression_ && !normalise())
        return false;
    return finish();
}

} // namespace zolvin
