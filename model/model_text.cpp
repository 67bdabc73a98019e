// model_text.cpp: a model's specification text and its member list: compiling the text into
// members and finishing the compile, writing the members back, the statements of the text,
// APPEND, MERGE, editing member lines, old records' statements and the equations view as text.
#include "model/model_members.h"

#include "core/app/shell_services.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "model/message_log.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "output/dense_table.h"
#include "output/text_object.h"
#include "platform/ui/ui.h"
#include "series/var_list.h"
#include "workfile/store/file_names.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolvin {

namespace {

// The words that begin a statement.
constexpr const char *statementWords[] = {"ASSIGN", "@ASSIGN",  "@EXCLUDE",
                                          "@TRACE", "@POSTFIX", "@PREFIX"};

// The lines of a text as typed: CR LF or LF ends a line, tabs read as blanks.
std::vector<vstring> textLines(std::string_view text)
{
    std::vector<vstring> lines;
    std::string line;
    // The loop runs one step past the last character so that a final line without a line end is
    // still flushed. "a\nb" gives two lines, "a\n" gives one, and an empty text gives none.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == '\n') {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // At the end of the text an empty remainder is not a line, while an empty line closed
            // by a line end is kept, so blank lines inside the text survive.
            if (at < text.size() || !line.empty())
                lines.emplace_back(std::string_view(line));
            line.clear();
            continue;
        }
        line += text[at] == '\t' ? ' ' : text[at];
    }
    return lines;
}

// The keyword of a statement or member line without its "(...)" argument,
// and the argument.
void splitKeyword(std::string_view word, std::string &keyword, std::string &argument)
{
    // "@ADD(V)" splits into "@ADD" and "V". Without a parenthesis the search yields npos, so the
    // whole word becomes the keyword and the argument stays empty; an unclosed one takes all the
    // characters up to the end of the word.
    const std::size_t open = word.find('(');
    keyword = std::string(word.substr(0, open));
    argument.clear();
    if (open == std::string_view::npos)
        return;
    const std::size_t close = word.find(')', open);
    argument = std::string(word.substr(
        open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

// The first word of the text and the rest with its leading blanks removed.
void firstWordAndRest(const vstring &text, vstring &word, vstring &rest)
{
    // Control characters count as blanks along with the space. The cast to unsigned char matters
    // where char is signed: bytes above 127 would otherwise be negative and split a word. Blanks
    // at the end of the rest are kept.
    const std::string_view view = text.view();
    std::size_t start = 0;
    while (start < view.size() && static_cast<unsigned char>(view[start]) <= ' ')
        ++start;
    std::size_t end = start;
    while (end < view.size() && static_cast<unsigned char>(view[end]) > ' ')
        ++end;
    word = vstring(view.substr(start, end - start));
    std::size_t next = end;
    while (next < view.size() && static_cast<unsigned char>(view[next]) <= ' ')
        ++next;
    rest = vstring(view.substr(next));
}

bool isBlankLine(const vstring &line)
{
    return line.trimmed().isEmpty();
}

} // namespace

// Tells a statement from a member line by its whole first word, in either case; "ASSIGNX" does not
// match. Ten characters are enough to hold the longest word, eight characters long, and the blank
// that ends it.
bool isModelStatement(const vstring &line)
{
    vstring word;
    vstring rest;
    firstWordAndRest(vstring(line.view().substr(0, std::min<std::size_t>(10, line.length()))), word,
                     rest);
    const vstring upper = word.upperCased();
    return std::any_of(std::begin(statementWords), std::end(statementWords),
                       [&upper](const char *keyword) { return upper == keyword; });
}

// ---- Compiling --------------------------------------------------------------------------------

void Model::compile()
{
    if (errorPending())
        return;
    // A compiled model may hold member edits that the text does not have yet, so they are written
    // back before the text is read. Without this step a recompile would lose them.
    if (parsed_) {
        writeSpecification();
        if (errorPending())
            return;
    }
    (void)syncFromWindow();
    // The lines are copies, taken before anything is cleared, so the loop below does not depend on
    // the text staying unchanged.
    const std::vector<vstring> lines = textLines(view());
    // 2. Start from nothing.
    compiling_ = 1;
    parsed_ = 0;
    // The array holds plain pointers to equations owned by the members, so it is emptied before
    // the members that own them go.
    equationArray_.clear();
    members_->clear();
    ++memberGeneration_;
    variables_->resetAll();
    parseProgress_ = 1;
    // 3-4. Line by line; blank lines between two comments make one empty comment.
    bool afterComment = false;
    // Tracks whether blank lines followed a comment. The lines "'a", blank, blank, "'b" become
    // three members: "'a", "'" and "'b".
    bool blankSinceComment = false;
    for (const vstring &raw : lines) {
        if (errorPending())
            break;
        const vstring line = raw.trimmed();
        if (line.isEmpty()) {
            // Copies afterComment instead of setting true, so a blank line after an equation or a
            // statement does not count. Further blank lines repeat the same value, which is why a
            // run of them makes one empty comment.
            blankSinceComment = afterComment;
            continue;
        }
        // The empty comment is added when the second comment arrives, not at the blank line, so
        // blanks after the last comment of a block add nothing. The second one must begin with an
        // apostrophe.
        if (afterComment && blankSinceComment && line.view().starts_with("'"))
            (void)insertMember(vstring("'"), -1);
        blankSinceComment = false;
        if (errorPending())
            break;
        if (isModelStatement(line)) {
            executeStatement(line);
            // A user break is not a fault of the line: it stays pending, ends the loop at its next
            // check and leads to the cleanup below. Other errors are kept with the line, so that
            // one bad statement does not stop the compile.
            if (errorPending() && errorCode() != errUserBreak) {
                // The statement's line stays, as an error member with its message.
                const vstring message = takeMemberErrorMessage();
                auto failed = std::make_unique<ModNode>();
                failed->text = line;
                failed->kind = memberError;
                failed->errorText = message;
                (void)members_->insertAt(-1, std::move(failed));
            }
            // A statement ends a run of comments, so a comment after it is not joined to the one
            // before it.
            afterComment = false;
            continue;
        }
        (void)insertMember(line, -1);
        // A line that is "@" alone or begins with "@" and a blank is a comment too, as far as the
        // spacing is concerned.
        afterComment =
            line.view().starts_with("'") || line.view().starts_with("@ ") || line == vstring("@");
    }
    // 5-6.
    parseProgress_ = 0;
    compiling_ = 0;
    // An error still pending here stops the whole compile. Members, equation pointers and
    // variables are emptied together, so no half-built model is left, and parsed_ stays 0 so that
    // ensureCompiled tries again.
    if (errorPending()) {
        parsed_ = 0;
        members_->clear();
        equationArray_.clear();
        variables_->resetAll();
        return;
    }
    finishCompile(false);
    windowHook().refreshWorkfileWindows();
}

// Rebuilds what is derived from the parsed members, after a compile or an edit. With reparse set,
// error members get a second reading, since an edit elsewhere may have removed their cause;
// compile passes false because its members have just been parsed.
void Model::finishCompile(bool reparse)
{
    if (errorPending())
        return;
    // 1. Error members are read again.
    if (reparse)
        for (int i = 0; i < members_->count() && !errorPending(); ++i)
            if (ModNode *member = members_->at(i); member->kind == memberError)
                parseMember(*member);
    if (errorPending())
        return;
    // 2-9.
    variables_->resetAll();
    // The order of these steps matters. Endogenous variables are marked first, because the next
    // step takes those still unused as exogenous. Member statements need both kinds settled and
    // may add or remove members, so the equation array comes after them. Unused variables are
    // dropped last, once add factors have claimed theirs.
    assignEndogenous();
    collectLeadsAndLags();
    applyMemberStatements();
    buildEquationArray();
    dropUnusedVariables();
    variables_->countKinds();
    applyScenarioFlags();
    // 10-11.
    parsed_ = errorPending() ? 0 : 1;
    platform::setStatusText("");
    markModified();
}

// Marks the variable each equation solves for and links it to that equation. The kinds must have
// been reset beforehand, since a variable still marked from an earlier run would look like a
// duplicate.
void Model::assignEndogenous()
{
    int counted = 0;
    for (int i = 0; i < members_->count(); ++i) {
        ModNode &member = *members_->at(i);
        for (const auto &node : member.equations) {
            if (errorPending())
                break;
            ModSeries *variable = node->endogenous;
            if (!variable)
                continue;
            // Two equations for the same variable: the first in member order keeps it, and the
            // member with the second becomes an error member.
            if (variable->variableKind() == endogenousVariable) {
                setErrorWithText(errEndogenousElsewhere, variable->nameText(), vstring());
                break;
            }
            // The count runs over the whole model, not per member, so the equation that goes one
            // past the limit is the one that fails.
            if (++counted > modelEquationLimit) {
                setErrorCode(errTooManyModelEquations);
                break;
            }
            variable->setVariableKind(endogenousVariable);
            variable->setEquationLink(node.get());
        }
        // The error is turned into the member's own, and the walk goes on with the next member.
        // After a user break the error stays pending, so later members are passed over at once.
        if (errorPending() && errorCode() != errUserBreak)
            (void)markMemberError(member);
    }
}

void Model::collectLeadsAndLags()
{
    ModSerList &list = *variables_;
    // All three start at 0, so the smallest lag is never above 0 and the leads are never below it.
    // An equation reading X(-2) and X(1) gives a smallest lag of -2 and a largest lead of 1.
    list.smallestLag = list.largestLead = list.largestEndogenousLead = 0;
    workfile *wf = currentWorkfile();
    // Each variable read by an equation with an endogenous variable, with that
    // variable: the dependents are added once every list has its room.
    std::vector<std::pair<ModSeries *, ModSeries *>> readers;
    for (int i = 0; i < members_->count(); ++i) {
        for (const auto &node : members_->at(i)->equations) {
            const var_list *references = node->equation.seriesList();
            for (int k = 1; references && k < references->count(); ++k) {
                nobject *member = references->getMember(k);
                // The workfile's zero series is passed over, so it adds no lag, lead or dependent.
                if (!member || (wf && member == wf->zeroSeries()))
                    continue;
                auto *variable = dynamic_cast<ModSeries *>(member);
                if (!variable)
                    continue;
                const int d = references->memberLag(k);
                variable->setLagSpan(std::min(variable->smallestEquationLag(), d),
                                     std::max(variable->largestLead(), d));
                list.smallestLag = std::min(list.smallestLag, d);
                list.largestLead = std::max(list.largestLead, d);
                // Relies on assignEndogenous having run: at this point a variable's kind already
                // says whether some equation solves for it.
                if (variable->variableKind() == endogenousVariable)
                    list.largestEndogenousLead = std::max(list.largestEndogenousLead, d);
                // A variable that is read but that no equation solves for becomes exogenous here.
                // What is still unused after this walk may be claimed as an add factor, or is
                // deleted by dropUnusedVariables.
                if (variable->variableKind() == unusedVariable)
                    variable->setVariableKind(exogenousVariable);
                if (node->endogenous) {
                    // Counted once per reference, in step with the readers list. A variable read
                    // at two lags in one equation is counted twice and has two entries, so the
                    // room reserved matches what is added.
                    variable->countReader();
                    readers.emplace_back(variable, node->endogenous);
                }
            }
        }
    }
    for (const auto &[variable, reader] : readers)
        variable->reserveDependents();
    for (const auto &[variable, reader] : readers)
        variable->addDependent(reader);
    // The model keeps its own copy of this lead beside the one in the variable list, so both
    // change together here.
    largestEndogenousLead_ = list.largestEndogenousLead;
}

void Model::applyMemberStatements()
{
    for (int i = 0; i < members_->count(); ++i) {
        ModNode *member = members_->at(i);
        // 1. Add factors already attached.
        for (const auto &node : member->equations) {
            ModSeries *factor = node->addFactor;
            if (!factor || (factor->variableKind() == addFactorVariable &&
                            factor->equationLink() == node.get()))
                continue; // none, or attached by an earlier line of this walk
            // The factor is free, so this equation claims it. Kind and link are set together
            // because the check above uses both to recognise a factor already attached to the same
            // equation.
            if (factor->variableKind() == unusedVariable) {
                factor->setVariableKind(addFactorVariable);
                factor->setEquationLink(node.get());
                if (node->endogenous)
                    factor->addDependent(node->endogenous);
                continue;
            }
            // Used as another kind: detached, its line fails after the member.
            const vstring line = node->addFactorLine();
            // The line is fetched before the factor is detached. After that the equation has no
            // add factor, and the reported failure rests on the inserted line alone.
            node->addFactor = nullptr;
            if (line.isEmpty())
                continue;
            // Inserted just after the current member, so this same walk reaches it next. There
            // applyAddFactorLine finds the factor already in use, and the line becomes an error
            // member with the usual message.
            auto failing = std::make_unique<ModNode>();
            failing->text = line;
            failing->kind = memberAddFactorLine;
            (void)members_->insertAt(i + 1, std::move(failing));
        }
        // 2. Transient lines are consumed.
        if (member->kind != memberAddFactorLine && member->kind != memberInnovationLine)
            continue;
        if (member->kind == memberAddFactorLine)
            applyAddFactorLine(member->text);
        else
            applyInnovationLine(member->text);
        // Once applied, the line's effect lives in the equation or the variable, so the member
        // itself is removed. writeSpecification has to produce it again from there.
        if (!errorPending()) {
            (void)members_->remove(member);
            // The next member has moved into this position; without the step back the loop would
            // skip it.
            --i;
            continue;
        }
        // A user break stays pending, so finishCompile leaves the model marked as not parsed.
        if (errorCode() == errUserBreak)
            return;
        const vstring message = takeMemberErrorMessage();
        // The failing line stays in the list as an error member with its text, so it can be seen,
        // edited and read again by finishCompile.
        member->kind = memberError;
        member->errorText = message;
    }
}

// Numbers the equations from 0 in member order. Error members are skipped, so the numbers have no
// gaps and equal the positions in the array. The pointers are not owned: the array must be rebuilt
// whenever members change.
void Model::buildEquationArray()
{
    equationArray_.clear();
    armaCount_ = 0;
    int errors = 0;
    for (int i = 0; i < members_->count(); ++i) {
        ModNode &member = *members_->at(i);
        if (member.kind == memberError) {
            ++errors;
            continue;
        }
        for (const auto &node : member.equations) {
            node->equationNumber = static_cast<int>(equationArray_.size());
            equationArray_.push_back(node.get());
            // Adds 1 for an equation that has ARMA terms, however many there are, so this counts
            // equations and not terms.
            armaCount_ += node->equation.armaTerms() != nullptr;
        }
    }
    members_->equationCount = static_cast<int>(equationArray_.size());
    members_->errorCount = errors;
}

void Model::dropUnusedVariables()
{
    // Runs from the end because a deletion moves the later entries down; going forward would skip
    // the one after each deletion.
    for (int i = variables_->count() - 1; i >= 0; --i) {
        ModSeries *variable = variables_->variable(i);
        if (variable && variable->variableKind() == unusedVariable)
            (void)variables_->deleteByName(variable->nameText(), 0, false);
    }
}

bool Model::ensureCompiled()
{
    if (errorPending())
        return false;
    if (!parsed_)
        compile();
    if (errorPending())
        return false;
    // A compile can succeed and still leave error members, since bad lines are kept with their
    // messages. parsed_ alone therefore does not mean that the model can be used.
    for (int i = 0; i < members_->count(); ++i) {
        if (members_->at(i)->kind == memberError) {
            setErrorCode(errModelHasErrors);
            return false;
        }
    }
    return parsed_ != 0;
}

void Model::invalidateMembers()
{
    // The text must be written while parsed_ is still set, because writeSpecification does nothing
    // without it, and before the members it is written from are cleared.
    if (parsed_)
        writeSpecification();
    parsed_ = 0;
    equationArray_.clear();
    members_->clear();
    variables_->resetAll();
    trace_ = std::make_unique<DenseTable>(1, 1, 100, false);
    (void)trace_->setText(0, 0,
                          vstring("Most recent solve had no traced variables or model has changed "
                                  "since last solve"));
    markModified();
}

void Model::writeSpecification(TextObject *target)
{
    if (!parsed_ || errorPending())
        return;
    std::string text;
    const auto add = [&text](const vstring &line) {
        text += line.view();
        text += "\r\n";
    };
    const ModNode *previous = nullptr;
    for (int i = 0; i < members_->count(); ++i) {
        const ModNode &member = *members_->at(i);
        // A blank line goes between members, but not between two comments. On the next compile, a
        // blank line there would be read as an extra empty comment.
        if (previous && !(member.kind == memberComment && previous->kind == memberComment))
            add(vstring());
        for (const vstring &line : member.writeLines(false))
            add(line);
        previous = &member;
    }
    // An @INNOV line for an exogenous variable leaves no member once it is applied, so its value
    // is written here from the variable. Variables with no value get no line.
    for (int i = 0; i < variables_->count(); ++i) {
        const ModSeries *variable = variables_->variable(i);
        if (variable && variable->variableKind() == exogenousVariable &&
            !variable->uncertaintyText().isEmpty()) {
            add(vstring());
            add(vstring("@INNOV ") + variable->nameText() + " " + variable->uncertaintyText());
        }
    }
    // Without a target the model's own text is replaced; with one, the model's text is left as it
    // is.
    TextObject &into = target ? *target : static_cast<TextObject &>(*this);
    (void)into.setText(text);
}

// ---- Add-factor and innovation lines ------------------------------------------------------------

void Model::applyAddFactorLine(const vstring &line)
{
    if (errorPending())
        return;
    const vstring upper = line.upperCased();
    const std::vector<std::string_view> words = splitBlankWords(upper.view());
    std::string keyword;
    std::string argument;
    if (!words.empty())
        splitKeyword(words[0], keyword, argument);
    // The line needs a keyword, the endogenous variable and the factor name, as in "@ADD(V) Y
    // Y_A". Words after the third are ignored.
    if (words.size() < 3) {
        setErrorCode(errIllegalAddFactor);
        return;
    }
    const vstring endogenousName(words[1]);
    ModSeries *endogenous = variables_->findVariable(endogenousName);
    if (!endogenous) {
        setErrorWithText(errNotDefined, endogenousName, vstring());
        return;
    }
    if (endogenous->variableKind() != endogenousVariable) {
        setErrorWithText(errNotEndogenous, endogenousName, vstring());
        return;
    }
    const vstring factorName(words[2]);
    ModSeries *factor = variables_->findVariable(factorName);
    if (!factor) {
        std::unique_ptr<seriesProxy> made(variables_->createByName(factorName));
        // The new series is held by the local pointer until the variable list has accepted it. If
        // adding fails, it is freed on return.
        if (!made || !variables_->addObject(made.get(), false))
            return;
        factor = static_cast<ModSeries *>(made.release());
    }
    auto *node = dynamic_cast<EqNode *>(endogenous->equationLink());
    if (!node)
        return;
    // A factor belongs to one equation, so a series already used in any role is refused, including
    // one that is the add factor of another equation.
    if (factor->variableKind() != unusedVariable) {
        setErrorWithText(errAddFactorIsVariable, factorName, vstring());
        return;
    }
    if (node->addFactor) {
        setErrorWithText(errMultipleAddFactors, vstring("for ") + endogenousName, vstring());
        return;
    }
    node->addFactor = factor;
    // The first letter of the argument picks the type: V gives 2, N gives 0, and anything else
    // gives 1, as does a missing argument. The line is in upper case by now, so "(v)" works as
    // well.
    node->addFactorType = !argument.empty() && argument[0] == 'V'   ? 2
                          : !argument.empty() && argument[0] == 'N' ? 0
                                                                    : 1;
    factor->setVariableKind(addFactorVariable);
    factor->setEquationLink(node);
    factor->addDependent(endogenous);
}

// Puts a member's equations back from saved lines: first the member's own text, if present, then
// its @ADD and @INNOV lines. Unlike the line handlers used in a compile, it skips unsuitable lines
// without an error.
void Model::restoreAddFactors(ModNode &member, const std::vector<vstring> &lines, bool keepText,
                              bool innovations)
{
    if (errorPending() || lines.empty())
        return;
    std::size_t next = 0;
    // A list that starts with an @ADD line has no member text. Otherwise the first line is that
    // text and is stepped over, even when keepText says not to read it again.
    if (!lines.front().upperCased().view().starts_with("@ADD")) {
        if (!keepText) {
            // The variables are set back to unused before their equations are dropped, so they do
            // not keep a role from equations that no longer exist.
            for (const auto &node : member.equations) {
                if (node->endogenous)
                    node->endogenous->setVariableKind(unusedVariable);
                if (node->addFactor)
                    node->addFactor->setVariableKind(unusedVariable);
            }
            (void)member.dropEquations();
            member.clear();
            member.text = lines.front();
            parseMember(member);
            member.buildDescription();
        }
        next = 1;
    }
    // The member's equation whose dependent variable has the name.
    const auto equationOf = [&member](std::string_view name) -> EqNode * {
        // The names compared are in upper case on both sides, because the words come from the
        // upper-cased line.
        for (const auto &node : member.equations)
            if (node->endogenous && node->endogenous->nameText().upperCased().view() == name)
                return node.get();
        return nullptr;
    };
    for (; next < lines.size() && !errorPending(); ++next) {
        const vstring upper = lines[next].upperCased();
        const std::vector<std::string_view> words = splitBlankWords(upper.view());
        if (words.size() < 3)
            continue;
        std::string keyword;
        std::string argument;
        splitKeyword(words[0], keyword, argument);
        EqNode *node = equationOf(words[1]);
        if (!node)
            continue;
        if (keyword == "@INNOV") {
            if (!innovations)
                continue;
            if (words[2] == "IDENTITY") {
                node->identity = 1;
            } else if (words[2] == "NA") {
                node->innovationSD = naValue;
            } else {
                // strtod needs a terminated string, which a view does not promise, so the word is
                // copied. The value is taken only if the whole word was read: "0.5" is accepted
                // and "0.5X" is ignored.
                const std::string number(words[2]);
                char *end = nullptr;
                const double value = std::strtod(number.c_str(), &end);
                if (end && *end == '\0')
                    node->innovationSD = value;
            }
            continue;
        }
        if (keyword != "@ADD")
            continue;
        const vstring factorName(words[2]);
        ModSeries *factor = variables_->findVariable(factorName);
        if (!factor) {
            std::unique_ptr<seriesProxy> made(variables_->createByName(factorName));
            if (!made || !variables_->addObject(made.get(), false))
                return;
            factor = static_cast<ModSeries *>(made.release());
        }
        if (factor != node->addFactor && factor->variableKind() != unusedVariable)
            continue; // in use as another kind: the recompile keeps it so
        // The equation's former factor is released first, both its kind and its link, so that it
        // does not still point to an equation that now uses another series.
        if (node->addFactor && node->addFactor != factor) {
            node->addFactor->setVariableKind(unusedVariable);
            node->addFactor->setEquationLink(nullptr);
        }
        node->addFactor = factor;
        node->addFactorType = !argument.empty() && argument[0] == 'V'   ? 2
                              : !argument.empty() && argument[0] == 'N' ? 0
                                                                        : 1;
        factor->setVariableKind(addFactorVariable);
        factor->setEquationLink(node);
    }
}

// Depends on the kinds being settled, because they decide where the value goes: an exogenous
// variable keeps it as text, while for an endogenous one it is stored in the equation that solves
// for it.
void Model::applyInnovationLine(const vstring &line)
{
    if (errorPending())
        return;
    const vstring upper = line.upperCased();
    const std::vector<std::string_view> words = splitBlankWords(upper.view());
    if (words.size() < 3) {
        setErrorCode(errIllegalInnovation);
        return;
    }
    const vstring name(words[1]);
    const vstring value(words[2]);
    ModSeries *variable = variables_->findVariable(name);
    if (!variable) {
        setErrorWithText(errNotDefined, name, vstring());
        return;
    }
    if (variable->variableKind() == exogenousVariable) {
        // IDENTITY clears the text of an exogenous variable, and writeSpecification then writes no
        // @INNOV line for it.
        variable->setUncertaintyText(value == vstring("IDENTITY") ? vstring() : value);
        return;
    }
    if (variable->variableKind() != endogenousVariable) {
        setErrorWithText(errNotEndogenous, name, vstring());
        return;
    }
    auto *node = dynamic_cast<EqNode *>(variable->equationLink());
    if (!node)
        return;
    if (value == vstring("IDENTITY")) {
        node->identity = 1;
        return;
    }
    const double number = toNumberLenient(value.view());
    // Zero, positive values and NA are stored; a negative number leaves the equation's value as it
    // was.
    if (!errorPending() && (isNA(number) || number >= 0))
        node->innovationSD = number;
}

// ---- Statements ---------------------------------------------------------------------------------

void Model::executeStatement(const vstring &line)
{
    if (errorPending())
        return;
    vstring word;
    vstring rest;
    firstWordAndRest(line, word, rest);
    const vstring keyword = word.upperCased();
    if (keyword == vstring("@EXCLUDE"))
        excludeStatement(rest);
    else if (keyword == vstring("@TRACE"))
        traceStatement(rest);
    else if (keyword == vstring("@POSTFIX") || keyword == vstring("@PREFIX") ||
             keyword == vstring("ASSIGN") || keyword == vstring("@ASSIGN"))
        assignStatement(rest);
}

void Model::assignStatement(const vstring &text)
{
    const vstring upper = text.upperCased();
    const std::vector<std::string_view> words = splitBlankWords(upper.view());
    // The words are read in pairs, a scope and an alias, and a last word without a partner is
    // ignored. "@ALL _1" gives the active scenario the alias "_1".
    for (std::size_t i = 0; i + 1 < words.size() && !errorPending(); i += 2) {
        const vstring alias(words[i + 1]);
        if (words[i] != "@ALL" || alias.length() < 1 || alias.length() > 5)
            continue;
        Scenario *active = activeScenario();
        if (!active)
            continue;
        // The alias ends the names of the scenario's series: they must be
        // legal names and nobody else's.
        if (checkObjectName(vstring("A") + alias, false) != 0 ||
            scenarios_.findAlias(alias, active)) {
            setErrorWithText(errIllegalScenarioAlias, vstring(), alias);
            return;
        }
        // Takes effect at once, so with several @ALL pairs the last one stays, and pairs before a
        // failing one keep their effect.
        active->alias = alias;
    }
}

void Model::traceStatement(const vstring &text)
{
    // Works on a copy that is stored only if every name went in, so a failing statement leaves the
    // traced list as it was.
    vstring list = solveSpec_.tracedList;
    for (const std::string_view word : splitBlankWords(text.view())) {
        if (errorPending())
            break;
        setNameListEntry(vstring(word), list, false);
    }
    if (!errorPending())
        solveSpec_.tracedList = list;
}

void Model::excludeStatement(const vstring &text)
{
    Scenario *active = activeScenario();
    if (!active)
        return;
    const std::vector<vstring> words = nameListWords(text.upperCased());
    // 1. Dates lead.
    std::size_t next = 0;
    vstring dates;
    int count = 0;
    for (; next < words.size(); ++next) {
        const std::string_view word = words[next].view();
        // Two leading characters decide, so "2000Q1" counts as a date because of its "20". The
        // first word that fails the test starts the names, and later words are not tested for
        // dates.
        if (!isNumberText(word.substr(0, std::min<std::size_t>(2, word.size()))))
            break;
        dates += words[next] + " ";
        ++count;
    }
    // 2-3. One date is the sample of that date alone.
    dates = dates.trimmed();
    // A single date is doubled: "1999" becomes "1999 1999". Three or more dates in an odd number
    // cannot form pairs, which is an error; an even number passes as it is.
    if (count % 2 == 1) {
        if (count >= 3) {
            setErrorWithText(errIllegalSample, vstring(), vstring("in @EXCLUDE ") + dates);
            return;
        }
        dates = dates + " " + dates;
    }
    // The same sample is attached to each name. "2000 2005 X Y" adds X("2000 2005") and Y("2000
    // 2005"); without dates the names go in bare.
    const vstring suffix = count > 0 ? vstring("(\"") + dates + "\")" : vstring();
    // 4. The names.
    vstring list = active->excludeList;
    for (; next < words.size() && !errorPending(); ++next)
        setNameListEntry(words[next] + suffix, list, false);
    if (!errorPending())
        active->excludeList = list;
}

// ---- APPEND, MERGE and member editing ----------------------------------------------------------

void Model::appendLine(const vstring &line)
{
    if (errorPending() || isBlankLine(line))
        return;
    // Statements change scenario or solve settings and are carried out at once, so they are not
    // added as members or to the text.
    if (isModelStatement(line.upperCased())) {
        executeStatement(line.upperCased());
        return;
    }
    // A compiled model takes the line as a new last member and is finished again at once.
    // Otherwise the line is added to the text and waits for the next compile.
    if (parsed_) {
        editMembers(members_->count(), true, line);
        return;
    }
    invalidateMembers();
    appendLineShown(line);
}

void Model::merge(const vstring &name, std::span<const vstring> options)
{
    if (errorPending())
        return;
    const vstring trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return; // the Merge dialog is the desktop's; without a name nothing happens
    const bool textFile = std::any_of(options.begin(), options.end(), [](const vstring &option) {
        return option.upperCased().view().starts_with("T");
    });
    if (textFile) {
        vstring path = trimmed;
        makeAbsolutePath(path);
        TextObject source(0);
        if (!source.loadFile(path))
            return;
        // Each line goes through appendLine, so statements in the file are carried out as they are
        // met. The first error ends the merge, and lines added before it stay.
        for (const vstring &line : textLines(source.view())) {
            if (errorPending())
                break;
            if (!isBlankLine(line))
                appendLine(line);
        }
    } else {
        const vstring upper = trimmed.upperCased();
        workfile *wf = currentWorkfile();
        if (!wf || !wf->findObject(upper, 0, false)) {
            setErrorWithText(errNotDefined, upper, vstring());
            return;
        }
        // The object is not copied in. The model gets one line, a colon and the name, and that
        // line stands for it.
        appendLine(vstring(":") + upper);
    }
    windowHook().refreshWorkfileWindows();
}

// Replaces the member at position with the first line and inserts the rest after it, or, with
// insertMode, inserts all the lines from position on. Either way the model is finished again,
// since equations and variables may have changed.
void Model::editMembers(int position, bool insertMode, const vstring &text)
{
    if (errorPending())
        return;
    if (!insertMode && !members_->at(position))
        return;
    std::vector<vstring> lines = textLines(text.view());
    // One blank line at the end is dropped, so it does not turn into an empty comment; blank lines
    // before it do.
    if (!lines.empty() && isBlankLine(lines.back()))
        lines.pop_back();
    std::size_t next = 0;
    if (!insertMode) {
        ModNode &member = *members_->at(position);
        (void)member.dropEquations();
        member.clear();
        // Empty text leaves an empty comment in the member's place, so a replacement does not
        // shift the positions of the members after it.
        member.text = lines.empty() || isBlankLine(lines[0]) ? vstring("'") : lines[0];
        parseMember(member);
        member.buildDescription();
        ++position;
        next = 1;
    }
    // The position returned by insertMember is used for the next line, which keeps the lines in
    // their typed order.
    for (; next < lines.size() && !errorPending(); ++next)
        position = insertMember(isBlankLine(lines[next]) ? vstring("'") : lines[next], position);
    finishCompile(true);
    windowHook().refreshWorkfileWindows();
}

// Carries out the statements found in a stored text and then takes them out of it, so that their
// effect is held by the scenario and solve settings and a later compile does not run them again.
void Model::convertStoredStatements()
{
    if (errorPending() || length() == 0)
        return;
    std::string kept;
    bool found = false;
    for (const vstring &line : textLines(view())) {
        if (errorPending())
            break;
        if (isBlankLine(line))
            continue;
        if (!isModelStatement(line)) {
            kept += line.view();
            kept += "\r\n";
            continue;
        }
        found = true;
        // Statements change the active scenario: a protected one gives way
        // to the first writable scenario after the first.
        if (Scenario *active = activeScenario(); active && active->isProtected()) {
            // The search starts at 1, leaving out the first scenario. If none of the others is
            // writable, the active scenario stays as it is.
            for (int i = 1; i < scenarios_.count(); ++i) {
                if (!scenarios_.at(i)->isProtected()) {
                    scenarios_.setActive(scenarios_.at(i));
                    break;
                }
            }
        }
        executeStatement(line);
    }
    // The text is replaced only if a statement was found and none failed. After an error it still
    // holds all its lines; on success its blank lines are gone too.
    if (found && !errorPending())
        (void)setText(kept);
}

// ---- The equations view as text ----------------------------------------------------------------

TextObject *Model::makeEquationsText()
{
    if (errorPending())
        return nullptr;
    if (!parsed_)
        compile();
    if (errorPending())
        return nullptr;
    // The name column is 20 characters wide; the detail's column step goes to
    // its next stop of 8 characters.
    constexpr std::size_t nameWidth = 20;
    constexpr std::size_t headerWidth = 72;
    constexpr int detailSize = 256;
    auto made = std::make_unique<TextObject>(0);
    std::string header = "Equations: " + std::to_string(members_->equationCount);
    if (members_->errorCount != 0)
        header += "    Errors: " + std::to_string(members_->errorCount);
    const std::string scenario(activeScenarioName().view());
    // Blanks push the scenario name to the right edge at 72 characters: a 12-character header and
    // an 8-character name get 52 blanks between them. If the two do not fit, one blank separates
    // them.
    if (header.size() + 1 + scenario.size() < headerWidth)
        header += std::string(headerWidth - header.size() - scenario.size(), ' ');
    else
        header += ' ';
    header += scenario;
    made->appendLine(std::string_view(header));
    for (int i = 0; i < members_->count(); ++i) {
        vstring name;
        vstring detail;
        int kind = 0;
        members_->at(i)->listRow(name, kind, detail, detailSize);
        // Names show in lower case, as the workfile shows them.
        std::string row(name.view());
        // A row that starts with a quotation mark keeps its case. Only the letters A to Z are
        // changed, whatever the locale.
        if (!row.empty() && row.front() != '"')
            std::transform(row.begin(), row.end(), row.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
        // A 5-character name gets 15 blanks, and a name of 20 or more gets one, so it never runs
        // into the detail. Comments are not padded.
        if (kind != memberComment)
            row += std::string(row.size() < nameWidth ? nameWidth - row.size() : 1, ' ');
        std::string shown(detail.view());
        if (const std::size_t step = shown.find("\x01\x08"); step != std::string::npos) {
            // The stop is counted from the start of the detail, not of the row. A mark at 13
            // becomes 3 blanks and the text goes on at 16; a mark at 16 becomes 8 blanks.
            const std::size_t blanks = 8 - step % 8;
            shown.replace(step, 2, std::string(blanks == 0 ? 8 : blanks, ' '));
        }
        row += shown;
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        made->appendLine(std::string_view(row));
    }
    // The caller takes ownership of the text. On the error paths above the result is null and the
    // pending error tells why.
    return made.release();
}

} // namespace zolvin
