// model_members.cpp: the member list of a model: reading one member line (comments, links to
// equations, VARs, systems and models, inline equations), claiming endogenous variables, the
// member's texts and list row, UNLINK and re-reading links.
#include "model/model_members.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"
#include "equation/arma_struct.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "numeric/matrix/base_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

namespace zolvin {

namespace {

// The flags every model equation is compiled with.
constexpr int modelCompileFlags = compileModelEquation | compileHasLeftSide;

// The models whose members are being read, innermost last: a link to one of
// them would read it again without end.
std::vector<const Model *> &modelsBeingRead()
{
    // One chain serves all models, because a cycle can run through several of them. readModelLink
    // pushes its own model just before it compiles the linked one and pops it straight after, so
    // pushes and pops must stay paired.
    static std::vector<const Model *> chain;
    return chain;
}

// "%.10g", "NA" for NA.
vstring numberText10(double value)
{
    if (isNA(value))
        return vstring("NA");
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return vstring(buffer);
}

// Whether two standard errors differ: exactly one NA, or two unequal numbers.
bool standardErrorsDiffer(double a, double b)
{
    // NA is handled apart from the numbers: two NAs count as equal, and an NA against 0.5 counts
    // as different.
    if (isNA(a) || isNA(b))
        return isNA(a) != isNA(b);
    return a != b;
}

// The text in lower case (ASCII).
vstring lowerText(const vstring &text)
{
    std::string out(text.view());
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return vstring(std::string_view(out));
}

// The name of a variable as its equation wrote it, without the lag group.
vstring variableName(const ModSeries *variable)
{
    return variable ? variable->nameText().upperCased() : vstring();
}

} // namespace

vstring takeMemberErrorMessage()
{
    // The context is set aside so that the message is taken with an empty one, then put back for
    // whatever is reported next.
    const vstring context = errorContext();
    setErrorContext(vstring());
    vstring message;
    (void)takeErrorMessage(message);
    setErrorContext(context);
    return message;
}

// ---- EqNode -------------------------------------------------------------------------------------

EqNode::EqNode(ModNode *owner) : owner(owner)
{
    // The equation keeps a pointer back to this node, so the node must stay at one address. That
    // is why members hold their nodes by unique_ptr and move the pointers, not the nodes.
    equation.setModelContext(this);
}

EqNode::~EqNode()
{
    releaseSolveState();
}

int EqNode::addFactorKind() const
{
    // Without an add factor the kind is 0, whatever addFactorType still holds.
    return addFactor ? addFactorType : 0;
}

double EqNode::addFactorAt(int obs) const
{
    return addFactorValue(obs);
}

double EqNode::addFactorValue(int obs) const
{
    // A value that can't be had counts as 0: an error is pending, there is no add factor or
    // series, obs lies outside 0 to count - 1, or the stored value is NA. A caller therefore can't
    // tell a missing value from a true zero.
    if (errorPending() || !addFactor)
        return 0.0;
    series *values = addFactor->attachedSeries();
    if (!values || obs < 0 || obs >= values->storedElementCount())
        return 0.0;
    const double value = values->storage()[obs];
    return isNA(value) ? 0.0 : value;
}

double EqNode::equationShift() const
{
    return currentInnovation();
}

const sample *EqNode::exclusionSample(int row) const
{
    // Slot 1 belongs to the alternate scenario's row and slot 0 to every other row. The result is
    // null when the slot has no sample, and the node keeps ownership.
    return excludeSamples[row == alternateScenarioRow ? 1 : 0].get();
}

vstring EqNode::addFactorLine() const
{
    if (!addFactor || !endogenous)
        return vstring();
    // Type 2 writes "(V)", type 0 "(N)" and other types nothing. With type 2, variable Y and
    // factor Y_A the line is "@ADD(V) Y  Y_A".
    const char *argument = addFactorType == 2 ? "(V)" : addFactorType == 0 ? "(N)" : "";
    return vstring("@ADD") + argument + " " + variableName(endogenous) + "  " +
           variableName(addFactor);
}

void EqNode::releaseSolveState()
{
    excludeSamples[0].reset();
    excludeSamples[1].reset();
    innovationIndex = -1;
    innovations = nullptr;
    armaHistory.clear();
}

void EqNode::remakeArmaHistory()
{
    const ArmaTerms *terms = equation.armaTerms();
    if (!terms) {
        armaHistory.clear();
        return;
    }
    // Each row holds a pair, and row k stands for k periods back. With largest lags AR 2 and MA 1
    // there are 3 rows, so 6 numbers. The floor of 1 ensures that row 1, which
    // filterArmaInnovation writes on each call, exists.
    const int rows = std::max({terms->largestArLag(), terms->largestMaLag(), 1}) + 1;
    armaHistory.assign(static_cast<std::size_t>(2 * rows), 0.0);
}

void EqNode::restartArmaHistory()
{
    if (armaHistory.empty())
        return;
    // The expanded coefficients are refreshed along with the zeroed history, since
    // filterArmaInnovation reads the expanded terms and would otherwise work from those of an
    // earlier expansion.
    if (auto *terms = dynamic_cast<ARMAstruct *>(equation.armaTerms()))
        terms->expandCoefficients();
    std::fill(armaHistory.begin(), armaHistory.end(), 0.0);
}

void EqNode::filterArmaInnovation()
{
    const auto *terms = dynamic_cast<const ARMAstruct *>(equation.armaTerms());
    if (innovationIndex < 0 || !innovations || !terms || armaHistory.empty())
        return;
    double *history = armaHistory.data(); // row k: history[2k] = u, history[2k + 1] = e
    const double e = innovations[innovationIndex];
    double u = e;
    // AR terms weight past u and MA terms past e. With an AR coefficient of 0.5 at lag 1, an MA
    // coefficient of 0.4 at lag 1, e = 1, previous u = 2 and previous e = 1, the result is 1 + 1 +
    // 0.4 = 2.4.
    for (int slot = 0; slot < terms->expandedArCount(); ++slot)
        u += terms->value(slot) * history[2 * terms->lag(slot)];
    for (int k = 0; k < terms->expandedMaCount(); ++k) {
        const int slot = terms->maStart() + k;
        u += terms->value(slot) * history[2 * terms->lag(slot) + 1];
    }
    // The innovation is replaced in place, so this must run once for each draw and in period
    // order; a second call would filter the filtered value again.
    innovations[innovationIndex] = u;
    const std::size_t rows = armaHistory.size() / 2;
    // The shift runs from the oldest row down, so each row is copied before it is overwritten. Row
    // 1 then takes the current pair and will be lag 1 at the next call; row 0 stays zero.
    for (std::size_t k = rows - 1; k >= 1; --k) {
        history[2 * k] = history[2 * k - 2];
        history[2 * k + 1] = history[2 * k - 1];
    }
    history[2] = u;
    history[3] = e;
}

coefficient *EqNode::simulationCoef() const
{
    // The cast gives null when the equation has no source coefficients or they are of another
    // matrix type. drawCoefficients then returns -1 and restoreCoefficients does nothing.
    return dynamic_cast<coefficient *>(equation.sourceCoefficients().get());
}

int EqNode::drawCoefficients()
{
    coefficient *c = simulationCoef();
    return c ? c->draw() : -1;
}

void EqNode::restoreCoefficients()
{
    if (coefficient *c = simulationCoef())
        c->restoreMean();
}

// ---- ModNode ------------------------------------------------------------------------------------

std::vector<std::unique_ptr<EqNode>> ModNode::dropEquations()
{
    // Variables are released before the nodes are handed over, so none that still points to one of
    // these nodes is left with a dangling link when the caller discards the result. A variable is
    // released only if its link is still this node.
    for (const auto &node : equations) {
        // A variable another equation claimed keeps its kind.
        for (ModSeries *variable : {node->endogenous, node->addFactor}) {
            if (!variable || variable->equationLink() != node.get())
                continue;
            variable->setVariableKind(unusedVariable);
            variable->setEquationLink(nullptr);
        }
    }
    return std::move(equations);
}

void ModNode::clear()
{
    // This destroys the nodes without touching the variables' kinds and links; dropEquations is
    // the one that releases them.
    equations.clear();
    text = vstring();
}

bool ModNode::isLink() const
{
    // The kind field holds either a member constant or the type code of the linked object, so a
    // link is whatever is none of the five constants. A new non-link kind has to be added here
    // too.
    return kind != memberInline && kind != memberAddFactorLine && kind != memberInnovationLine &&
           kind != memberComment && kind != memberError;
}

void ModNode::buildDescription()
{
    // Built as plain text (one call for each equation of a model's text): the
    // names in lower case (ASCII), the right-hand ones once each by their
    // upper-case form.
    const auto appendLower = [](std::string &out, std::string_view name) {
        for (const char c : name)
            out += asciiLower(c);
    };
    std::string left;
    int leftCount = 0;
    for (const auto &node : equations) {
        const var_list *list = node->equation.seriesList();
        if (!list || list->count() == 0)
            continue;
        if (leftCount++ > 0)
            left += ", ";
        // Entry 0 of an equation's list is its left-hand variable, the same entry that
        // claimEndogenous claims; the entries from 1 on are the right-hand names.
        appendLower(left, list->getMemberText(0).view());
    }
    std::vector<std::string> right; // upper case
    std::string rightText;
    for (const auto &node : equations) {
        const var_list *list = node->equation.seriesList();
        for (int i = 1; list && i < list->count(); ++i) {
            const nobject *member = list->getMember(i);
            std::string name = asciiUpperCopy(member ? member->name() : "");
            // Names are compared in upper case over all the member's equations and kept in order
            // of first use. Left sides Y and C with right sides X, Z and X give "y, c  =  F( x, z
            // )".
            if (name.empty() || std::find(right.begin(), right.end(), name) != right.end())
                continue;
            if (!right.empty())
                rightText += ", ";
            appendLower(rightText, name);
            right.push_back(std::move(name));
        }
    }
    if (!right.empty())
        left += "  =  F( " + rightText + " )";
    description = vstring(std::string_view(left));
}

void ModNode::listRow(vstring &name, int &kindOut, vstring &detail, int detailSize) const
{
    kindOut = kind;
    name = vstring();
    if (kind == memberComment) {
        // The leading apostrophe is cut off; the min keeps substr within range when the text is
        // empty.
        detail = vstring(text.view().substr(std::min<std::size_t>(1, text.length())));
    } else {
        // A link shows its name and other members their quoted text: up to 22 characters whole,
        // longer ones as the first 21 and " .. ".
        if (!linkName.isEmpty())
            name = linkName;
        else if (text.length() <= 22)
            name = vstring("\"") + lowerText(text) + " \"";
        else
            name = vstring("\"") + lowerText(vstring(text.view().substr(0, 21))) + " .. \"";
        if (!equations.empty()) {
            // Equation numbers count from 0 inside and from 1 in the list. A member whose first
            // number is 3 shows "Eq4:" with one equation and "Eq4.." with several.
            const int first = equations.front()->equationNumber + 1;
            detail = vstring("Eq") + vstring(std::to_string(first)) +
                     (equations.size() > 1 ? ".." : ":") + "\x01\x08" + description;
        } else {
            // A member without equations is listed as an error whatever its own kind says; only
            // the row's kind changes, not the member's.
            kindOut = memberError;
            detail = errorText + " in  \"" + text + " \"";
        }
    }
    // With a detailSize of 80, a text longer than 79 characters keeps its first 76 and gets " ..",
    // which makes 79 again. Sizes of 4 or less switch the cut off.
    if (detailSize > 4 && static_cast<int>(detail.length()) > detailSize - 1)
        detail = vstring(detail.view().substr(0, static_cast<std::size_t>(detailSize - 4))) + " ..";
}

int ModNode::textColour() const
{
    return kind == memberError ? 255 : 0;
}

std::vector<vstring> ModNode::writeLines(bool addFactorLinesOnly) const
{
    std::vector<vstring> lines;
    if (!addFactorLinesOnly) {
        // readInlineEquation strips the "@IDENTITY " prefix from the text, so it is put back here
        // for the line to read the same again. An error member already carries the prefix in its
        // text and is not inline, so it isn't doubled.
        const bool identity =
            kind == memberInline && !equations.empty() && equations.front()->identity;
        lines.push_back(identity ? vstring("@IDENTITY ") + text : text);
    }
    // A model link writes no add-factor lines of its own, because readModelLink makes them from
    // the linked model's equations each time the link is read.
    if (kind != typeModel)
        for (const auto &node : equations)
            if (const vstring line = node->addFactorLine(); !line.isEmpty())
                lines.push_back(line);
    if (addFactorLinesOnly)
        return lines;
    for (const auto &node : equations) {
        const vstring name = variableName(node->endogenous);
        if (name.isEmpty())
            continue;
        // The deviation is written only where it differs from the estimated one: 0.5 against 0.5
        // gives no line, 0.7 against 0.5 gives "@INNOV Y  0.7". An inline identity takes this
        // branch as well, since its prefix already marks it; a linked identity gets an IDENTITY
        // line instead.
        if (kind == memberInline || !node->identity) {
            if (standardErrorsDiffer(node->innovationSD, node->estimatedSE))
                lines.push_back(vstring("@INNOV ") + name + "  " +
                                numberText10(node->innovationSD));
        } else {
            lines.push_back(vstring("@INNOV ") + name + "  IDENTITY");
        }
    }
    return lines;
}

// ---- ModEqSpec ----------------------------------------------------------------------------------

ModNode *ModEqSpec::at(int i) const
{
    return i >= 0 && i < count() ? members_[static_cast<std::size_t>(i)].get() : nullptr;
}

ModNode *ModEqSpec::insertAt(int position, std::unique_ptr<ModNode> member)
{
    ModNode *inserted = member.get();
    // A negative position, or one past the end, appends. Callers rely on this when they ask for
    // two places after the last member.
    const int at = position < 0 || position > count() ? count() : position;
    members_.insert(members_.begin() + at, std::move(member));
    return inserted;
}

std::unique_ptr<ModNode> ModEqSpec::remove(const ModNode *member)
{
    // The member is found by address, not by text. Ownership passes to the caller, so a caller
    // that drops the result destroys the member; a member not in the list gives null.
    const int i = indexOf(member);
    if (i < 0)
        return nullptr;
    std::unique_ptr<ModNode> taken = std::move(members_[static_cast<std::size_t>(i)]);
    members_.erase(members_.begin() + i);
    return taken;
}

int ModEqSpec::findLink(const vstring &name) const
{
    // The name may come with or without its colon and in any case. It is matched against the whole
    // member text, which works because readLink cuts that text down to the colon and the name.
    const vstring wanted = (name.view().starts_with(":") ? name : vstring(":") + name).upperCased();
    for (int i = 0; i < count(); ++i)
        if (members_[static_cast<std::size_t>(i)]->text.upperCased() == wanted)
            return i;
    return -1;
}

int ModEqSpec::indexOf(const ModNode *member) const
{
    for (int i = 0; i < count(); ++i)
        if (members_[static_cast<std::size_t>(i)].get() == member)
            return i;
    return -1;
}

// ---- Reading members ----------------------------------------------------------------------------

int Model::memberIndex(const ModNode *member) const
{
    return members_->indexOf(member);
}

int Model::insertMember(const vstring &text, int position)
{
    // A break returns the position unchanged with nothing inserted.
    if (compiling_ && pumpAndCheckBreak() != 0)
        return position;
    auto made = std::make_unique<ModNode>();
    made->text = text;
    // The member goes into the list before it is parsed, because reading a link looks for earlier
    // links of the same name and places add-factor lines by the member's own index.
    ModNode *member = members_->insertAt(position, std::move(made));
    parseMember(*member);
    return position + 1;
}

void Model::showCompileProgress()
{
    // Zero switches the messages off; otherwise the value is the number shown next, so counting
    // starts from whatever the caller put in.
    if (parseProgress_ == 0)
        return;
    // Written once for each equation of the text: the line is built in place,
    // without the string pool.
    char count[16];
    const auto written = std::to_chars(count, count + sizeof count, parseProgress_);
    std::string line("Processing ");
    line += name();
    line += "   Eq: ";
    line.append(count, written.ptr);
    platform::setStatusText(line);
    ++parseProgress_;
}

void Model::parseMember(ModNode &member)
{
    // 1. A lone "@", or "@" and a blank, starts a comment.
    member.text = member.text.trimmed();
    const std::string_view text = member.text.view();
    // Characters below '!' are the blank and the control codes. The cast keeps bytes above 127
    // from turning negative and passing as blanks. "@ note" becomes "' note".
    if (text == "@" ||
        (text.size() > 1 && text[0] == '@' && static_cast<unsigned char>(text[1]) < '!'))
        member.text = vstring("'") + vstring(text.substr(1));
    // 2. Read from scratch.
    (void)member.dropEquations();
    member.errorText = vstring();
    member.description = vstring();
    if (compiling_ && pumpAndCheckBreak() != 0)
        return;
    const vstring upper = member.text.upperCased();
    // The order of the tests matters: the inline equation is the fallback, so a text such as
    // "@IDENTITY Y=X" passes the keyword tests and is handled there.
    if (member.text.view().starts_with("'")) {
        member.kind = memberComment;
    } else if (member.text.view().starts_with(":")) {
        readLink(member);
    } else if (upper.view().starts_with("@ADD")) {
        // The line is only stored here, in upper case; its variable and add factor are not looked
        // up at this point.
        member.text = upper;
        member.kind = memberAddFactorLine;
    } else if (upper.view().starts_with("@INNOV")) {
        member.text = upper;
        member.kind = memberInnovationLine;
    } else {
        readInlineEquation(member);
    }
}

int Model::markMemberError(ModNode &member)
{
    if (!errorPending())
        return 0;
    // The code is read before the message is taken, since the break has to be raised again
    // afterwards. An ordinary error stays with its member and reading can go on with the next one,
    // while a break during a compile remains pending.
    const bool userBreak = errorCode() == errUserBreak;
    member.errorText = takeMemberErrorMessage();
    member.kind = memberError;
    (void)member.dropEquations();
    if (userBreak && compiling_)
        setErrorCode(errUserBreak);
    return 1;
}

bool Model::compileEquation(EqNode &node, const vstring &text)
{
    // Both contexts are set before compiling, as the names are resolved while the text is
    // compiled. They are set again on each call, so a node that moved from a link to an inline
    // member can be compiled here too.
    node.equation.setNameContext(variables_.get());
    node.equation.setModelContext(&node);
    if (!node.equation.compile(text.upperCased(), modelCompileFlags)) {
        // A lagged left side fails the add-factor step (no reference to the
        // target at lag 0); say what is wrong with it.
        const var_list *list = node.equation.seriesList();
        if (errorCode() == errNotModelVariable && list && list->count() > 0 &&
            list->memberLag(0) != 0) {
            const vstring name = list->getMember(0) ? list->getMember(0)->nameText() : vstring();
            (void)dropRecoverableError();
            setErrorWithText(errLaggedEndogenous, name, vstring());
        }
        return false;
    }
    return true;
}

void Model::readInlineEquation(ModNode &member)
{
    // 1. "@IDENTITY " marks an identity.
    vstring text = member.text;
    int identity = 0;
    // The blank is part of the prefix and the member's text is already trimmed, so a bare
    // "@IDENTITY" is not taken as a mark but read as an equation.
    if (text.length() >= 10 && text.upperCased().view().substr(0, 10) == "@IDENTITY ") {
        text = vstring(text.view().substr(10)).trimmed();
        identity = 1;
    }
    // 2. The text as typed, operators spaced.
    member.text = normalizeOperatorSpacing(text);
    member.kind = memberInline;
    member.linkName = vstring();
    // 3. The one equation.
    showCompileProgress();
    auto node = std::make_unique<EqNode>(&member);
    // The reference is taken before the pointer moves into the member; the node itself stays where
    // it is. It joins the member before compiling so that markMemberError can drop it if that
    // fails.
    EqNode &made = *node;
    member.equations.push_back(std::move(node));
    if (!errorPending() && compileEquation(made, member.text))
        made.identity = identity;
    // 4. An error member keeps its line as typed, so that it reads the same again.
    claimEndogenous(member);
    if (markMemberError(member) != 0 && identity)
        member.text = vstring("@IDENTITY ") + member.text;
}

void Model::claimEndogenous(ModNode &member)
{
    if (errorPending())
        return;
    workfile *wf = currentWorkfile();
    for (const auto &node : member.equations) {
        const var_list *list = node->equation.seriesList();
        const nobject *first = list && list->count() > 0 ? list->getMember(0) : nullptr;
        // A left side without a variable has the workfile's zero series, or nothing, as its first
        // entry.
        if (!first || (wf && first == wf->zeroSeries())) {
            setErrorCode(errNoEndogenousVariable);
            return;
        }
        auto *variable = dynamic_cast<ModSeries *>(const_cast<nobject *>(first));
        if (!variable) {
            setErrorCode(errNoEndogenousVariable);
            return;
        }
        // Each variable is marked as soon as it is claimed, so this catches a duplicate in an
        // earlier member as well as one within the same member.
        if (variable->variableKind() == endogenousVariable) {
            setErrorWithText(errEndogenousElsewhere, variable->nameText(), vstring());
            return;
        }
        if (list->memberLag(0) != 0) {
            setErrorWithText(errLaggedEndogenous, variable->nameText(), vstring());
            return;
        }
        // Claims made before a later equation fails are not undone here. Each caller follows with
        // markMemberError, whose dropEquations releases them.
        node->endogenous = variable;
        variable->setVariableKind(endogenousVariable);
        variable->setEquationLink(node.get());
    }
    member.buildDescription();
}

void Model::readLink(ModNode &member)
{
    // 1-2. The name and an add-factor tail.
    vstring name = vstring(member.text.view().substr(1)).trimmed();
    vstring addFactorName;
    // ":eq1 + eq1_a" gives the name "eq1", the add factor "eq1_a" and the text ":eq1". The tail
    // leaves the text because the add factor lives on as a separate "@ADD" line.
    if (const std::size_t plus = name.view().find('+'); plus != std::string_view::npos) {
        addFactorName = vstring(name.view().substr(plus + 1)).trimmed();
        name = vstring(name.view().substr(0, plus)).trimmed();
        member.text = vstring(":") + name;
    }
    member.linkName = name;
    // 3. One link per name: an earlier one goes.
    for (int i = 0; i < members_->count(); ++i) {
        ModNode *other = members_->at(i);
        // The earlier link's equations are dropped before it goes, which frees its variables for
        // this member to claim. Erasing it moves only pointers, so the member reference stays
        // valid, and the loop ends there because the indexes have shifted.
        if (other == &member || other->text.upperCased() != member.text.upperCased())
            continue;
        (void)other->dropEquations();
        (void)members_->remove(other);
        break;
    }
    // 4. The object.
    workfile *wf = currentWorkfile();
    // Having no workfile counts the same as finding no object: the member turns into an error
    // member.
    auto *linked =
        wf ? dynamic_cast<nobject *>(wf->findObject(name.upperCased(), 0, false)) : nullptr;
    if (!linked) {
        setErrorWithText(errNotDefined, name.upperCased(), vstring());
        (void)markMemberError(member);
        return;
    }
    // 5. Models link their members.
    member.kind = linked->typeCode();
    if (member.kind == typeModel) {
        readModelLink(member, static_cast<Model &>(*linked));
        return;
    }
    // 6. The representation text with @COEF placeholders.
    std::unique_ptr<nobject> made(linked->makeRepresentationText(1));
    auto *text = dynamic_cast<TextObject *>(made.get());
    if (!text) {
        (void)dropRecoverableError();
        return;
    }
    std::optional<vstring> line = text->firstSpecLine();
    if (!line || line->trimmed().isEmpty()) {
        setErrorWithText(errNoEquationsFound, vstring(), name);
        (void)markMemberError(member);
        return;
    }
    // 7. One EqNode per equation line.
    const bool ownSets = member.kind == typeVar;
    // The index also counts blank lines. The first line is known not to be blank, so by the time a
    // later line shares coefficients there is a preceding equation to share with.
    for (int i = 0; line && !errorPending(); ++i, line = text->nextSpecLine()) {
        if (line->trimmed().isEmpty())
            continue;
        const vstring spaced = normalizeOperatorSpacing(line->trimmed());
        auto node = std::make_unique<EqNode>(&member);
        node->sourceStamp = linked->estimationTime();
        node->sourceType = member.kind;
        node->sourceName = linked->nameText();
        showCompileProgress();
        // A VAR makes a coefficient set for each of its equations. Other objects make one for the
        // first line, and each later equation binds to the set of the one before it, so a single
        // draw serves them all.
        if (i == 0 || ownSets) {
            std::shared_ptr<BaseMatrix> set(
                dynamic_cast<BaseMatrix *>(linked->makeSimulationCoef(i)));
            if (set)
                node->equation.bindSourceCoefficients(std::move(set));
        } else {
            node->equation.bindCoefficients(member.equations.back()->equation);
        }
        node->estimatedSE = linked->regressionStandardError(i);
        // Both start out equal, so writeLines produces no "@INNOV" line until the deviation is
        // changed.
        node->innovationSD = node->estimatedSE;
        EqNode &added = *node;
        member.equations.push_back(std::move(node));
        (void)compileEquation(added, spaced);
    }
    // 8.
    made.reset();
    claimEndogenous(member);
    if (markMemberError(member) != 0)
        return;
    // 9. An equation link's add factor becomes an "@ADD" line two places on.
    if (member.kind != typeEquation || member.equations.empty() || addFactorName.isEmpty())
        return;
    const EqNode &first = *member.equations.front();
    // For an equation with the left side LOG(Y) and the tail "+ y_a" the line is "@ADD(V) Y Y_A";
    // with a plain Y on the left it is "@ADD Y Y_A".
    const vstring line2 = vstring("@ADD") + (first.equation.leftSideIsExpression() ? "(V)" : "") +
                          " " + variableName(first.endogenous) + " " + addFactorName.upperCased();
    // The line goes straight into the list without parseMember, so its kind is set here and its
    // text must already be in upper case. For a link at index 4 of 5 members the place asked for
    // is 6, which appends.
    auto addLine = std::make_unique<ModNode>();
    addLine->text = line2;
    addLine->kind = memberAddFactorLine;
    (void)members_->insertAt(memberIndex(&member) + 2, std::move(addLine));
}

void Model::readModelLink(ModNode &member, Model &linked)
{
    // A model being read (this one, or one whose link led here) would be
    // read again without end.
    std::vector<const Model *> &chain = modelsBeingRead();
    // The chain holds the models above this one but not this one, hence the separate test. If A
    // links B and B links A, reading B's link finds A in the chain and reports "A -> B -> A".
    if (&linked == this || std::find(chain.begin(), chain.end(), &linked) != chain.end()) {
        vstring path;
        for (const Model *model : chain)
            path += model->nameText() + " -> ";
        path += nameText() + " -> " + linked.nameText();
        setErrorWithText(errModelLinkCycle, vstring(":") + member.linkName.upperCased(), path);
        (void)markMemberError(member);
        return;
    }
    // The model is on the chain only while the linked one compiles, and it comes off whether or
    // not that succeeds.
    chain.push_back(this);
    const bool ready = linked.ensureCompiled();
    chain.pop_back();
    if (ready) {
        for (const EqNode *source : linked.equationArray()) {
            if (errorPending())
                break;
            auto node = std::make_unique<EqNode>(&member);
            showCompileProgress();
            // The coefficients are bound to those of the linked model's equation before the text
            // is compiled, as for the equations of other links.
            node->equation.bindCoefficients(source->equation);
            EqNode &added = *node;
            member.equations.push_back(std::move(node));
            if (!compileEquation(added, source->equation.text()))
                break;
            // The source fields are copied as they stand, so an equation reached through a model
            // still names the object it was first taken from, not the model in between.
            added.identity = source->identity;
            added.sourceStamp = source->sourceStamp;
            added.sourceType = source->sourceType;
            added.sourceName = source->sourceName;
            added.innovationSD = source->innovationSD;
            added.estimatedSE = source->estimatedSE;
        }
    }
    claimEndogenous(member);
    if (markMemberError(member) != 0)
        return;
    // The position advances with each line, so the add factors keep the order of the linked
    // model's equations.
    int at = memberIndex(&member) + 2;
    for (const EqNode *source : linked.equationArray()) {
        const vstring line = source->addFactorLine();
        if (line.isEmpty())
            continue;
        auto addLine = std::make_unique<ModNode>();
        addLine->text = line;
        addLine->kind = memberAddFactorLine;
        (void)members_->insertAt(at++, std::move(addLine));
    }
}

// ---- Unlinking and updating ---------------------------------------------------------------------

void Model::unlinkMember(ModNode &member)
{
    if (member.kind == memberInline || member.equations.empty())
        return;
    int at = memberIndex(&member);
    if (at < 0)
        return;
    // The nodes are moved out rather than dropped, so the variables stay claimed and their links
    // still point to the same nodes.
    std::vector<std::unique_ptr<EqNode>> nodes = std::move(member.equations);
    for (auto &node : nodes) {
        auto inlineMember = std::make_unique<ModNode>();
        // The owner must follow the node, since the old member is destroyed below and
        // unlinkCommand finds members through it.
        node->owner = inlineMember.get();
        node->sourceStamp = 0;
        node->sourceType = memberInline;
        node->sourceName = vstring();
        // The estimated error is copied before it is cleared. A numeric deviation then differs
        // from NA, so writeLines gives it an "@INNOV" line, which preserves a value the linked
        // object no longer supplies.
        if (isNA(node->innovationSD))
            node->innovationSD = node->estimatedSE;
        node->estimatedSE = naValue;
        // The values are written into the text while the equation is still bound to its
        // coefficients; the binding is cleared only further down.
        inlineMember->text = normalizeOperatorSpacing(node->equation.textWithCoefficientValues());
        inlineMember->kind = memberInline;
        // The equation is compiled again from the text with the values in:
        // it no longer reads the linked object's coefficient set.
        EqNode &moved = *node;
        // Each new member goes in ahead of the link. A link at index 2 with three equations yields
        // members 2, 3 and 4 and is itself pushed to 5, from where it is removed.
        inlineMember->equations.push_back(std::move(node));
        moved.equation.setCoefficientVector(0, nullptr);
        (void)compileEquation(moved, inlineMember->text);
        inlineMember->buildDescription();
        (void)members_->insertAt(at++, std::move(inlineMember));
    }
    (void)members_->remove(&member);
    markModified();
}

void Model::unlinkAll()
{
    // Going backwards, the inline members that replace a link land at its index or above, where
    // the loop has already been. It stops at the first error.
    for (int i = members_->count() - 1; i >= 0 && !errorPending(); --i)
        if (ModNode *member = members_->at(i))
            unlinkMember(*member);
    windowHook().refreshWorkfileWindows();
}

void Model::unlinkCommand(const vstring &text)
{
    if (errorPending())
        return;
    const vstring upper = text.upperCased();
    const std::vector<std::string_view> words = splitBlankWords(upper.view());
    if (words.empty()) {
        setErrorCode(errNoUnlinkEquations);
        return;
    }
    // The member list is the specification only once compiled.
    if (!ensureCompiled())
        return;
    // "@ALL" or "@A" anywhere among the words unlinks everything, and the other words are not even
    // checked.
    for (const std::string_view word : words) {
        if (word == "@ALL" || word == "@A") {
            unlinkAll();
            finishCompile(false);
            return;
        }
    }
    // All names are checked before anything is changed, so one wrong name leaves the whole model
    // as it was.
    std::vector<EqNode *> nodes;
    for (const std::string_view word : words) {
        ModSeries *variable = variables_->findVariable(vstring(word));
        if (!variable) {
            setErrorWithText(errObjectNotFound, vstring(word), vstring());
            return;
        }
        auto *node = dynamic_cast<EqNode *>(variable->equationLink());
        if (variable->variableKind() != endogenousVariable || !node) {
            setErrorWithText(errNotEndogenous, vstring(word), vstring());
            return;
        }
        nodes.push_back(node);
    }
    // Two names may belong to one link. The first unlinks all its equations and gives them inline
    // owners, so for the second unlinkMember finds an inline member and returns at once.
    for (EqNode *node : nodes)
        if (memberIndex(node->owner) >= 0)
            unlinkMember(*node->owner);
    finishCompile(false);
    windowHook().refreshWorkfileWindows();
}

int Model::updateMember(ModNode &member, bool finish)
{
    if (errorPending() || member.kind == memberInline)
        return 0;
    // The lines are written before the equations are dropped, because the add factors and
    // deviations are read from the nodes. The first entry is the member's own line, so front()
    // exists; the others are appended to the end of the list.
    const std::vector<vstring> lines = member.writeLines(false);
    (void)member.dropEquations();
    member.text = lines.front();
    parseMember(member);
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty())
            (void)insertMember(lines[i], -1);
    // A caller that updates several members can pass false and finish the compile once after the
    // last.
    if (finish)
        finishCompile(false);
    return 1;
}

} // namespace zolvin
