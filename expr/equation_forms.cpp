// equation_forms.cpp: the forms of a compiled equation beyond plain compiling: a left side solved
// for its target, the residual form, the add-factor instructions of model equations, the
// substitution list, and the texts made from an equation.
#include "expr/expression_compiler_internal.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/scan_cursor.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "expr/expression_tokens.h"
#include "expr/opcode_kernels_internal.h"
#include "series/var_list.h"

#include <cstdio>
#include <new>
#include <string_view>

namespace zolvin {

namespace {

// The largest left side, in instruction words, that is solved for its target.
constexpr int maxNormalisedWords = 400;

// Words an instruction takes in the stored instruction buffer: the opcode,
// one operand word, or a double in two words.
int instructionWords(int op)
{
    if (op == opConstant)
        return 3;
    if ((op >= opSeries && op <= opSeason) || (op >= opYear && op <= opWeekday) || op == opStore)
        return 2;
    return 1;
}

// Operands an instruction of a left side takes from the value stack: add
// factors change the top in place.
int operandsTaken(int op)
{
    if ((op >= opSeries && op <= opSeason) || op == opUniform || op == opNormal || op == opArma ||
        (op >= opExtremeDraw && op <= opWeekday))
        return 0;
    if (op >= opAddFactorPlus && op <= opTargetFactorMinus)
        return 1;
    return kernels::argumentCount(op);
}

// The operation that gives the same value with its two operands exchanged;
// 0 when there is none that can be solved.
int reversedTwin(int op)
{
    switch (op) {
    case opAdd:
    case opMultiply:
        return op;
    case opSubtract:
        return opSubtractReversed;
    case opSubtractReversed:
        return opSubtract;
    case opDivide:
        return opDivideReversed;
    case opDivideReversed:
        return opDivide;
    case opPower:
        return opPowerReversed;
    case opPowerReversed:
        return opPower;
    default:
        return 0;
    }
}

// One operation of a left side as a tree: where its instructions begin and
// the instructions that computed its operands.
struct Subtree {
    int begin = 0;                 // first instruction of the operation's code
    std::array<int, 4> operands{}; // the operands' last instructions, left to right
    int operandCount = 0;
};

// The text without a trailing parenthesized group ("X(-1)" gives "X").
std::string withoutTrailingGroup(const std::string &text)
{
    if (text.empty())
        return text;
    const std::size_t open = groupStart(text, text.size() - 1);
    if (open == std::string_view::npos || open == 0)
        return text;
    return trimmedText(std::string_view(text).substr(0, open));
}

// The parenthesized group at position (blanks before it skipped) with the
// blanks outside quotes removed; position moves past it. Empty (no move)
// when none follows or it does not close.
std::string takeCompactGroup(std::string_view text, int &position)
{
    std::size_t at = static_cast<std::size_t>(position);
    while (at < text.size() && isBlankChar(text[at]))
        ++at;
    const std::size_t end = groupEnd(text, at);
    if (end == std::string_view::npos)
        return {};
    position = static_cast<int>(end);
    return withoutBlanksOutsideQuotes(text.substr(at, end - at), isBlankChar);
}

// Whether the word (with its "@") names a whole-sample statistic function.
bool isStatisticFunction(const std::string &word)
{
    if (word.size() < 2 || word[0] != '@')
        return false;
    std::string name = word.substr(1);
    for (char &c : name)
        c = asciiUpper(c);
    const int code = atFunctionCode(name);
    return code >= 178 && code <= 192;
}

// Appends " op " to the text, without doubling a blank already there.
void appendSpacedOperator(std::string &out, std::string_view op)
{
    // A sign right after "(" or "," stays a sign: X(-1).
    if ((op == "+" || op == "-") && !out.empty() && (out.back() == '(' || out.back() == ',')) {
        out += op;
        return;
    }
    if (!out.empty() && out.back() != ' ')
        out += ' ';
    out += op;
    out += ' ';
}

} // namespace

// ---- A left side solved for its target ------------------------------------------------------

bool EquationParser::skipToFirstSeries()
{
    position_ = 0;
    for (;;) {
        if (!nextToken())
            return false;
        if (token_ == opEnd) {
            setErrorCode(errSyntax);
            return false;
        }
        if (token_ == opSeries)
            break;
    }
    eq_.targetKind_ = 1;
    eq_.targetIndex_ = operand_;
    eq_.targetText_ = vstring(word_);
    return true;
}

bool EquationParser::parseNormalisedLeftSide()
{
    const int equal = findEquationEqualSign(text_);
    if (equal <= 1) {
        setErrorCode(errSyntax);
        return false;
    }
    const std::string left = trimmedText(std::string_view(text_).substr(0, equal - 1));
    leftSide_ = std::make_unique<RPNequation>();
    const int create = (flags_ & compileCreateTarget) ? compileCreateFirstSeries : 0;
    if (!compileApart(left, flags_ | create, *leftSide_))
        return false;
    const var_list *members = leftSide_->seriesList_.get();
    if (!members || members->count() == 0) {
        setErrorCode(errSyntax);
        return false;
    }
    // The left side's first series is the target, member 0 of the equation.
    if (!eq_.seriesList_)
        eq_.seriesList_ = std::make_unique<var_list>(typeSeries, 30);
    const vstring targetText = members->getMemberText(0);
    eq_.targetIndex_ = eq_.seriesList_->insertMember(members->getMember(0), members->memberLag(0),
                                                     false, 0, true, &targetText);
    if (errorPending())
        return false;
    eq_.targetKind_ = 1;
    eq_.targetText_ = targetText;
    eq_.leftIsExpression_ = true;
    position_ = equal;
    return true;
}

bool EquationParser::normalise()
{
    const RPNequation &left = *leftSide_;
    const std::vector<Instruction> &code = left.code_;
    const nobject *target = left.seriesList_->getMember(0);
    // 1. The left side's operations as a tree, and the one reference to the target.
    int words = 0;
    int end = 0;
    int targetAt = -1;
    std::vector<Subtree> trees(code.size());
    std::vector<int> stack;
    for (; end < static_cast<int>(code.size()) && code[end].opcode != opEnd; ++end) {
        const int op = code[end].opcode;
        words += instructionWords(op);
        if (op == opSeries && left.seriesList_->getMember(code[end].operand) == target) {
            if (targetAt >= 0) {
                const vstring name = target->nameText();
                setErrorWithText(errUnableToNormalize, vstring(),
                                 vstring("for " + std::string(name.view()) +
                                         " because it appears more than once to the left of "
                                         "equal sign."));
                return false;
            }
            targetAt = end;
        }
        const int taken = operandsTaken(op);
        if (taken > 4 || taken > static_cast<int>(stack.size()) || op == opStore) {
            setErrorCode(errUnableToNormalize);
            return false;
        }
        Subtree &tree = trees[end];
        tree.operandCount = taken;
        tree.begin = taken > 0 ? trees[stack[stack.size() - taken]].begin : end;
        for (int k = 0; k < taken; ++k)
            tree.operands[k] = stack[stack.size() - taken + k];
        stack.resize(stack.size() - taken);
        stack.push_back(end);
    }
    if (words > maxNormalisedWords || stack.size() != 1 || targetAt < 0) {
        setErrorCode(errUnableToNormalize);
        return false;
    }
    // 2. From the last operation down to the target, each is undone around
    // the value computed so far.
    for (int at = stack.back(); at != targetAt;) {
        const Subtree &tree = trees[at];
        int side = 0;
        while (side < tree.operandCount - 1 &&
               !(trees[tree.operands[side]].begin <= targetAt && targetAt <= tree.operands[side]))
            ++side;
        const int other = tree.operandCount == 2 ? tree.operands[1 - side] : -1;
        if (!emitInverse(left, code[at].opcode, side, other < 0 ? 0 : trees[other].begin,
                         other + 1))
            return false;
        at = tree.operands[side];
    }
    return true;
}

bool EquationParser::emitInverse(const RPNequation &left, int op, int side, int otherBegin,
                                 int otherEnd)
{
    switch (op) {
    case opNegate:
    case 48: // INV
        emit(op);
        return true;
    case opLog:
        emit(29); // EXP
        return true;
    case 29:
        emit(opLog);
        return true;
    case opSqrt:
        emit(opConstant, 0, 2.0);
        emit(opPower);
        return true;
    case 76: // LOG10
        emit(opConstant, 0, 10.0);
        emit(opPowerReversed);
        return true;
    case opAddFactorPlus:
        emit(opAddFactorMinus);
        return true;
    case opAddFactorMinus:
        emit(opAddFactorPlus);
        return true;
    case opTargetFactorPlus:
        emit(opTargetFactorMinus);
        return true;
    case opTargetFactorMinus:
        emit(opTargetFactorPlus);
        return true;
    default:
        break;
    }
    // Two operands: the target in the left one (side 0) or in the right one,
    // which turns the operation into its reversed twin.
    const bool logToBase = op == 139; // @LOGX(value, base)
    const int effective = side == 0 ? op : reversedTwin(op);
    if (kernels::argumentCount(op) != 2 || otherEnd <= otherBegin ||
        (logToBase ? side != 0 : effective < opAdd || effective > opPowerReversed)) {
        setErrorCode(errUnableToNormalize);
        return false;
    }
    if (!spliceRange(left, otherBegin, otherEnd, 0))
        return false;
    switch (logToBase ? opPowerReversed : effective) {
    case opAdd:
        emit(opSubtract);
        break;
    case opSubtract:
        emit(opAdd);
        break;
    case opSubtractReversed:
        emit(opSubtract); // the value minus the operand, negated
        emit(opNegate);
        break;
    case opMultiply:
        emit(opDivide);
        break;
    case opDivide:
        emit(opMultiply);
        break;
    case opDivideReversed:
        emit(opDivide); // the value over the operand, inverted
        emit(48);
        break;
    case opPower:
        emit(48); // the value raised to one over the operand
        emit(opPower);
        break;
    default:
        // o^Y = v gives the logarithm of v to the base o; LOGX(Y, b) = v gives b^v.
        emit(logToBase ? opPowerReversed : opLogToBase);
        break;
    }
    return true;
}

// ---- Residual form ----------------------------------------------------------------------------

bool RPNequation::buildResidualForm(const nobject *context)
{
    if (errorPending())
        return false;
    if (!context)
        context = compileContext_;
    separateResidualForm_.reset();
    ownResidualForm_ = false;
    const std::string text(text_.view()); // comment and options are cut off already
    const int equal = findEquationEqualSign(text);
    if (equal <= 0) {
        ownResidualForm_ = true;
        return true;
    }
    const std::string residualText = trimmedText(std::string_view(text).substr(0, equal - 1)) +
                                     "-(" + trimmedText(std::string_view(text).substr(equal)) + ")";
    std::unique_ptr<RPNequation> form;
    try {
        form = std::make_unique<RPNequation>();
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return false;
    }
    form->setModelContext(modelContext_);
    form->setNameContext(nameContext_);
    form->bindCoefficients(*this);
    form->ownResidualForm_ = true;
    if (!form->compile(vstring(residualText), compileFlags_ & compileModelEquation, context))
        return false;
    form->optionText_ = optionText_;
    form->boundsCheck_ = boundsCheck_;
    separateResidualForm_ = std::move(form);
    return true;
}

RPNequation *RPNequation::residualForm()
{
    return ownResidualForm_ ? this : separateResidualForm_.get();
}

// ---- Add factors of model equations ---------------------------------------------------------

int RPNequation::nextInstruction(int position) const
{
    return position + 1;
}

int RPNequation::findSeriesReference(int member, int from) const
{
    int position = std::max(from, 0);
    for (; position < static_cast<int>(code_.size()); position = nextInstruction(position)) {
        const Instruction &in = code_[position];
        if (in.opcode == opEnd)
            break;
        if (in.opcode == opSeries && in.operand == member)
            return position;
    }
    return -1 - position;
}

bool RPNequation::insertAddFactorOps()
{
    if (errorPending())
        return false;
    if (!seriesList_ || seriesList_->count() == 0)
        return true;
    const nobject *target = seriesList_->getMember(0);
    int member = -1;
    for (int k = 0; k < seriesList_->count() && member < 0; ++k)
        if (seriesList_->getMember(k) == target && seriesList_->memberLag(k) == 0)
            member = k;
    if (member < 0) {
        const vstring name = target ? target->nameText() : vstring();
        setErrorWithText(errNotModelVariable, name.isEmpty() ? seriesList_->getMemberText(0) : name,
                         vstring());
        return false;
    }
    std::vector<int> positions;
    for (int at = findSeriesReference(member, 0); at >= 0;
         at = findSeriesReference(member, nextInstruction(at)))
        positions.push_back(at);
    rebuildCodeWithAddFactors(ownResidualForm_, positions);
    return !errorPending();
}

void RPNequation::rebuildCodeWithAddFactors(bool ownResidualForm, const std::vector<int> &positions)
{
    std::vector<Instruction> rebuilt;
    try {
        rebuilt.reserve(code_.size() + positions.size() + 1);
        std::size_t next = 0;
        for (int at = 0; at < static_cast<int>(code_.size()); ++at) {
            Instruction in = code_[at];
            if (in.opcode == opEnd && !ownResidualForm)
                rebuilt.push_back({opTargetFactorPlus});
            if (ownResidualForm && in.opcode == opAddFactorPlus)
                in.opcode = opAddFactorMinus;
            else if (ownResidualForm && in.opcode == opAddFactorMinus)
                in.opcode = opAddFactorPlus;
            rebuilt.push_back(in);
            if (next < positions.size() && positions[next] == at) {
                rebuilt.push_back({opTargetFactorMinus});
                ++next;
            }
        }
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return;
    }
    code_.swap(rebuilt);
}

// ---- Substitutions ----------------------------------------------------------------------------

void RPNequation::addSubstitution(const vstring &oldText, const vstring &newText)
{
    if (errorPending())
        return;
    std::string from = trimmedText(oldText.view());
    std::string to = trimmedText(newText.view());
    if (to.empty()) {
        const std::vector<std::string_view> words = topLevelWords(from);
        for (std::size_t k = 0; k + 1 < words.size(); k += 2)
            addSubstitution(vstring(words[k]), vstring(words[k + 1]));
        return;
    }
    if (!from.empty() && from[0] != '@') {
        from = withoutTrailingGroup(from);
        to = withoutTrailingGroup(to);
    }
    if (from.empty() || from == to)
        return;
    for (const auto &pair : substitutions_)
        if (equalsIgnoringCase(pair.first, from))
            return;
    try {
        substitutions_.emplace_back(std::move(from), std::move(to));
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
    }
}

void RPNequation::mergeSubstitutions(const RPNequation &other)
{
    for (const auto &[from, to] : other.substitutions_) {
        bool known = false;
        for (const auto &pair : substitutions_)
            known = known || equalsIgnoringCase(pair.first, from);
        if (!known && !errorPending())
            substitutions_.emplace_back(from, to);
    }
}

vstring RPNequation::substitutionText() const
{
    std::string text;
    for (const auto &[from, to] : substitutions_)
        text += from + " " + to + " ";
    return vstring(text);
}

void RPNequation::applySubstitutions()
{
    if (errorPending())
        return;
    std::string text(text_.view());
    for (const auto &[from, to] : substitutions_) {
        std::string rebuilt;
        std::string token;
        int position = 0;
        int start = 0;
        for (;;) {
            if (!nextExpressionToken(text, position, token, start))
                return; // the text stays; the error is pending
            if (token.empty())
                break;
            if (isStatisticFunction(token))
                token += takeCompactGroup(text, position);
            if (equalsIgnoringCase(token, from))
                rebuilt += to;
            else if (equalsIgnoringCase(token, "AND") || equalsIgnoringCase(token, "OR"))
                rebuilt += " " + token + " ";
            else
                rebuilt += token;
        }
        text.swap(rebuilt);
    }
    text_ = vstring(text);
    substitutions_.clear();
}

// ---- Texts ----------------------------------------------------------------------------------

vstring RPNequation::textWithCoefficientValues() const
{
    if (errorPending() || !ownCoefficientData_ || ownCoefficientCount_ == 0)
        return text();
    const std::string text(text_.view());
    std::string out;
    std::vector<std::string> held; // operators written before the next other token
    std::string token;
    int position = 0;
    int start = 0;
    auto isHeldOperator = [](const std::string &word) {
        return word == "+" || word == "-" || word == "=" || word == ">" || word == "<" ||
               equalsIgnoringCase(word, "AND") || equalsIgnoringCase(word, "OR");
    };
    for (;;) {
        if (!nextExpressionToken(text, position, token, start)) {
            (void)dropRecoverableError(); // a text that compiled tokenizes; else kept plain
            return this->text();
        }
        if (token.empty())
            break;
        if (isHeldOperator(token)) {
            held.push_back(token);
            continue;
        }
        if (equalsIgnoringCase(token, "@COEF")) {
            std::string open, number, close;
            if (!nextExpressionToken(text, position, open, start) ||
                !nextExpressionToken(text, position, number, start) ||
                !nextExpressionToken(text, position, close, start)) {
                (void)dropRecoverableError();
                return this->text();
            }
            const int element = isExpressionNumberText(number) ? std::atoi(number.c_str()) - 1 : -1;
            double value = 0.0;
            if (element >= 0 && element < ownCoefficientCount_)
                value = ownCoefficientData_[element];
            char buffer[40];
            if (isNA(value)) {
                token = "NA";
            } else if (value < 0.0 && !held.empty() && (held.back() == "+" || held.back() == "-")) {
                // Minus a negative value is plus its size, and the other way round.
                const bool plus = held.back() == "-";
                held.pop_back();
                if (!plus || held.empty())
                    held.push_back(plus ? "+" : "-");
                std::snprintf(buffer, sizeof buffer, "%.15g", -value);
                token = buffer;
            } else {
                std::snprintf(buffer, sizeof buffer, "%.15g", value);
                token = buffer;
            }
        }
        for (const std::string &op : held)
            appendSpacedOperator(out, op);
        held.clear();
        out += token;
    }
    for (const std::string &op : held)
        appendSpacedOperator(out, op);
    return vstring(out);
}

vstring normalizeOperatorSpacing(const vstring &text)
{
    if (errorPending())
        return text;
    const std::string_view in = text.view();
    std::string out;
    out.reserve(in.size() + in.size() / 2 + 100);
    bool afterOperator = false; // the last thing written is an operator's blank
    for (ScanCursor scan(in); !scan.atEnd(); scan.advance()) {
        const std::size_t at = scan.position();
        const char c = scan.current();
        if (scan.quoted() || c == '"') {
            out += c;
            afterOperator = false;
            continue;
        }
        if (static_cast<unsigned char>(c) <= ' ') {
            if (!out.empty() && !afterOperator && out.back() != ' ')
                out += ' ';
            continue;
        }
        // The last character before this one that is not a blank.
        std::size_t before = at;
        while (before > 0 && static_cast<unsigned char>(in[before - 1]) <= ' ')
            --before;
        const char previous = before > 0 ? in[before - 1] : '\0';
        bool spaced = c == '*' || c == '/' || c == ',';
        if (c == '=')
            spaced = previous != '<' && previous != '>';
        if (c == '+' || c == '-') {
            const bool exponentSign = before == at && (previous == 'E' || previous == 'e') &&
                                      at + 1 < in.size() && isAsciiDigit(in[at + 1]);
            spaced = previous != '(' && !exponentSign;
        }
        if (!spaced) {
            out += c;
            afterOperator = false;
            continue;
        }
        if (!out.empty() && out.back() != ' ')
            out += ' ';
        out += c;
        out += ' ';
        afterOperator = true;
    }
    return vstring(out);
}

} // namespace zolvin
