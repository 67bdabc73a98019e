// model_add_factors.cpp: add factors of a model: choosing the equations, assigning and removing
// factors (ADDASSIGN), setting their values (ADDINIT) and solving one equation's factor so that
// the equation has no residual.
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/window_hook.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/string_tools.h"
#include "expr/rpn_equation.h"
#include "model/message_log.h"
#include "model/model_members.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <string_view>
#include <vector>

namespace zolvin {
namespace {

// Whether an option item is the word, without regard to case.
bool hasOptionWordOf(std::span<const vstring> options, std::string_view word)
{
    for (const vstring &option : options)
        if (option.trimmed().upperCased() == vstring(word))
            return true;
    return false;
}

// True when at least one item is more than blanks. `addInitCommand` reads its V and S letters only
// in that case, so an empty list or one of blank items leaves its defaults in force.
bool hasAnyOption(std::span<const vstring> options)
{
    for (const vstring &option : options)
        if (!option.trimmed().isEmpty())
            return true;
    return false;
}

// The first character of the option value of the letter, upper-cased; 0 when none.
char optionValueInitial(char letter, std::span<const vstring> options)
{
    // Only the first letter of the value counts, in either case: V=N and v=n both give 'N'. The
    // '\0' for an absent value matches no case label, so callers fall through to their defaults.
    const vstring value = optionValueOfLetter(letter, options).upperCased();
    return value.isEmpty() ? '\0' : value.view()[0];
}

// Null both for a null variable and for one whose link is not an `EqNode`, so callers can pass the
// result of a lookup unchecked and test only the node.
EqNode *equationOf(const ModSeries *variable)
{
    return variable ? dynamic_cast<EqNode *>(variable->equationLink()) : nullptr;
}

// A sample over the current workfile's range parsed from the text; null with
// the error pending.
std::unique_ptr<sample> parseSampleText(const vstring &text)
{
    // Both failures, no workfile and text that does not parse, come back as null, and the caller
    // owns the sample otherwise.
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    auto made = std::make_unique<sample>(wf->obsCount(), nullptr);
    if (!made->parse(text, 0))
        return nullptr;
    return made;
}

void markSeriesModified(series *s, int flag)
{
    if (!s)
        return;
    s->markModified();
    s->propagateModified(flag);
}

} // namespace

// Gives @ALL in three cases: no workfile, no current sample, or a sample whose text is blank. The
// result can therefore go straight to `setAddFactorValues` as a sample.
vstring workfileSampleText()
{
    workfile *wf = currentWorkfile();
    const sample *smpl = wf ? wf->currentSample() : nullptr;
    if (!smpl)
        return vstring("@ALL");
    const vstring text(smpl->text());
    return text.trimmed().isEmpty() ? vstring("@ALL") : text;
}

// ---- Choosing equations -------------------------------------------------------------------------

bool Model::selectAddFactorEquations(vstring &text, std::vector<ModSeries *> &list,
                                     bool addFactorsOnly)
{
    // The list is emptied even when a pending error stops the selection, so nothing from an
    // earlier call remains. The text is upper-cased in place, which the caller sees.
    list.clear();
    if (errorPending())
        return false;
    text = text.upperCased();
    const std::vector<std::string_view> words = splitBlankWords(text.view());
    if (words.empty()) {
        setErrorCode(errNoAddFactorEquations);
        return false;
    }
    // A keyword counts only as the first word, and whatever follows it is ignored. With a keyword
    // an empty selection still succeeds; only blank text is an error.
    const vstring first(words[0]);
    const bool all = first == vstring("@ALL") || first == vstring("@A");
    const bool stochastic = first == vstring("@STOCHASTIC") || first == vstring("@S");
    const bool identities = first == vstring("@IDENTITY") || first == vstring("@I");
    if (all || stochastic || identities) {
        for (int i = 0; i < members_->count(); ++i)
            for (const auto &node : members_->at(i)->equations) {
                if (!node->endogenous || (stochastic && node->identity) ||
                    (identities && !node->identity) || (addFactorsOnly && !node->addFactor))
                    continue;
                list.push_back(node->endogenous);
            }
        return true;
    }
    // Names are checked in order and the first bad one ends the selection. For "cn g", CN is
    // already in the list when G fails as not endogenous, so a caller must not use the list after
    // false.
    for (std::string_view word : words) {
        const vstring name(word);
        ModSeries *variable = variables_->findVariable(name);
        if (!variable) {
            setErrorWithText(errNotDefined, name, vstring());
            return false;
        }
        if (variable->variableKind() != endogenousVariable) {
            setErrorWithText(errNotEndogenous, name, vstring());
            return false;
        }
        if (addFactorsOnly) {
            const EqNode *node = equationOf(variable);
            if (!node || !node->addFactor) {
                setErrorWithText(errNoAddFactor, name, vstring());
                return false;
            }
        }
        list.push_back(variable);
    }
    return true;
}

// ---- Assigning ----------------------------------------------------------------------------------

void Model::assignAddFactors(const std::vector<ModSeries *> &variables, int choice,
                             bool changeExistingTypes, bool createBaseline, bool dropIdentities)
{
    for (ModSeries *variable : variables) {
        if (errorPending())
            break;
        EqNode *node = equationOf(variable);
        if (!node)
            continue;
        // Removal covers two cases: the choice of no factor, and an identity when `dropIdentities`
        // is set. The second also keeps a new factor from being made for an identity.
        const bool remove = choice == addFactorNone || (dropIdentities && node->identity);
        // The type is 2 for a shift of the endogenous variable and 1 for an intercept shift. It is
        // computed for a removal too, but not used there.
        const int type = choice == addFactorVariableShift ? 2 : 1;
        if (node->addFactor) {
            if (remove) {
                // The factor is reset while the node still points to it; then the node lets go and
                // its type returns to 0. The workfile series stays, so X_A can still be found
                // after X's factor is removed.
                node->addFactor->reset();
                node->addFactor = nullptr;
                node->addFactorType = 0;
            } else if (changeExistingTypes) {
                node->addFactorType = type;
            }
        } else if (!remove) {
            // The factor is named after the endogenous variable, CN giving CN_A, and is created
            // only when the model has no variable of that name.
            const vstring name = variable->nameText().upperCased() + "_A";
            ModSeries *factor = variables_->findVariable(name);
            if (!factor) {
                std::unique_ptr<seriesProxy> made(variables_->createByName(name));
                if (!made || !variables_->addObject(made.get(), false))
                    break;
                // Once `addObject` has succeeded the model's variables hold the object, so the
                // smart pointer must give it up or it would be deleted twice. A failure leaves the
                // loop rather than the method, so the recompilation below still runs.
                factor = static_cast<ModSeries *>(made.release());
            }
            // Equation and factor point at each other, and the factor's kind marks its role. These
            // three and the type are set together, before the recompilation reads them.
            factor->setVariableKind(addFactorVariable);
            factor->setEquationLink(node);
            node->addFactor = factor;
            node->addFactorType = type;
        }
        // This applies to factors that already existed as well as to new ones. The series is
        // requested only so that it exists; a newly made one holds NA throughout until values are
        // set.
        if (node->addFactor && createBaseline) {
            (void)node->addFactor->getSeries(actualSeriesKind, true, true, nullptr);
            node->addFactor->releaseSeries();
        }
    }
    // The recompilation runs on every path; an error met above stays pending
    // for the command to report.
    {
        GlobalErrorHolder keep;
        finishCompile(true);
    }
    markModified();
    windowHook().refreshWorkfileWindows();
}

void Model::addAssignCommand(const vstring &text, std::span<const vstring> options)
{
    if (errorPending() || !ensureCompiled())
        return;
    // A copy is needed because the selection upper-cases its text argument.
    vstring names = text;
    std::vector<ModSeries *> list;
    if (!selectAddFactorEquations(names, list, false))
        return;
    // N wins when both N and V are given, and with neither the factor is an intercept shift. C is
    // independent of the two: it lets factors already present change their type.
    const int choice = hasOptionWordOf(options, "N")   ? addFactorNone
                       : hasOptionWordOf(options, "V") ? addFactorVariableShift
                                                       : addFactorIntercept;
    assignAddFactors(list, choice, hasOptionWordOf(options, "C"), true, false);
}

// ---- Attaching by name --------------------------------------------------------------------------

void Model::setAddFactorName(EqNode &node, const vstring &text)
{
    if (errorPending())
        return;
    const vstring name = text.trimmed().upperCased();
    const vstring current = node.addFactor ? node.addFactor->nameText().upperCased() : vstring();
    // Comparing first makes a repeated name harmless. Without it the equation's own factor would
    // be found below with a kind other than unused and be refused.
    if (name == current)
        return;
    if (name.isEmpty()) {
        // The detached variable stays in the model, marked unused, which is the kind that lets it
        // be attached again by name later.
        if (node.addFactor)
            node.addFactor->setVariableKind(unusedVariable);
        node.addFactor = nullptr;
        markModified();
        return;
    }
    ModSeries *factor = variables_->findVariable(name);
    if (factor && factor->variableKind() != unusedVariable) {
        setErrorWithText(errAddFactorIsVariable, name, vstring());
        return;
    }
    if (!factor) {
        std::unique_ptr<seriesProxy> made(variables_->createByName(name));
        if (!made || !variables_->addObject(made.get(), false))
            return;
        factor = static_cast<ModSeries *>(made.release());
    }
    if (errorPending())
        return;
    // The old factor is released only now, when the new one is certain, so each failure above
    // leaves the equation as it was.
    if (node.addFactor)
        node.addFactor->setVariableKind(unusedVariable);
    node.addFactor = factor;
    factor->setVariableKind(addFactorVariable);
    factor->setEquationLink(&node);
    markModified();
}

// ---- Setting values -----------------------------------------------------------------------------

void Model::setAddFactorValues(const std::vector<ModSeries *> &variables, vstring &sampleText,
                               int method, bool baselineTarget, bool overridesOnly)
{
    if (errorPending())
        return;
    sampleText = sampleText.upperCased();
    if (sampleText.trimmed().isEmpty())
        sampleText = vstring("@ALL");
    // This first parse is only a check: a bad sample stops the call before any factor is touched.
    // The loop parses the text again for a sample of its own per equation.
    if (!parseSampleText(sampleText))
        return;
    vstring missing;
    // Kind 0 is the series the factor uses in the active scenario: with CN_A overridden under the
    // alias _2 that is CN_A_2, while INV_A, not overridden, is written directly.
    const int k = baselineTarget ? actualSeriesKind : 0;
    for (ModSeries *variable : variables) {
        if (errorPending())
            break;
        EqNode *node = equationOf(variable);
        std::unique_ptr<sample> smpl = parseSampleText(sampleText);
        if (!smpl || !node || !node->addFactor)
            continue;
        ModSeries *factor = node->addFactor;
        // Without an override the factor's active series is its baseline, so copying would change
        // nothing; such a factor is passed over and no override series is made for it.
        if ((method == addFactorEqualToBaseline || overridesOnly) && !factor->isOverridden())
            continue;
        if (method == addFactorNoResidualAtActuals || method == addFactorNoResidualAtActives) {
            solveAddFactor(*node, *smpl, method == addFactorNoResidualAtActuals, k);
        } else if (method == addFactorZero || method == addFactorEqualToBaseline) {
            series *source = nullptr;
            if (method == addFactorEqualToBaseline) {
                source = factor->getSeries(actualSeriesKind, false, false, nullptr);
                // A missing baseline does not stop the others: the names are gathered, each
                // followed by a blank, and reported in one error after the loop.
                if (!source) {
                    missing += factor->nameText().upperCased() + " ";
                    factor->releaseSeries();
                    continue;
                }
            }
            series *target = factor->getSeries(k, true, true, nullptr);
            if (target) {
                const double *from = source ? source->storage() : nullptr;
                const int fromLength = source ? source->length() : 0;
                double *to = target->storage();
                // Both ends are clamped to the target's storage. In an annual workfile from 1920,
                // the sample "1925 1926 1929 1930" gives t = 5 to 10, so 1927 and 1928 are written
                // too. Past the end of a shorter baseline the target gets NA.
                const int last = std::min(smpl->last(), target->length() - 1);
                // Every observation between the ends, the IF condition aside.
                for (int t = std::max(smpl->first(), 0); t <= last; ++t)
                    to[t] = !source ? 0.0 : t < fromLength ? from[t] : naValue;
                markSeriesModified(target, 0);
            }
            factor->releaseSeries();
        }
        if (errorPending())
            appendErrorDetail(vstring("in ") + variable->nameText().upperCased() + " equation");
    }
    // An error already pending takes precedence over the list of missing baselines.
    if (!errorPending() && !missing.isEmpty())
        setErrorWithText(errBaselineNotFound, vstring(), missing);
    markModified();
    windowHook().refreshWorkfileWindows();
}

void Model::addInitCommand(const vstring &text, std::span<const vstring> options)
{
    if (errorPending() || !ensureCompiled())
        return;
    vstring names = text;
    std::vector<ModSeries *> list;
    if (!selectAddFactorEquations(names, list, true))
        return;
    // Zero over the workfile's sample is the default, and also what an unlisted letter such as V=Z
    // gives.
    int method = addFactorZero;
    bool overridesOnly = false;
    bool baselineTarget = false;
    if (hasAnyOption(options)) {
        switch (optionValueInitial('V', options)) {
        case 'N':
            method = addFactorNoResidualAtActuals;
            break;
        case 'B':
            method = addFactorEqualToBaseline;
            break;
        case 'A':
            method = addFactorNoResidualAtActives;
            break;
        default:
            break;
        }
        // S=O limits the work to overridden factors and S=B writes the baseline series; another
        // letter, or none, writes the active series of each chosen factor.
        const char target = optionValueInitial('S', options);
        overridesOnly = target == 'O';
        baselineTarget = target == 'B';
    }
    vstring sampleText = workfileSampleText();
    setAddFactorValues(list, sampleText, method, baselineTarget, overridesOnly);
}

// ---- One equation without residual --------------------------------------------------------------

void Model::solveAddFactor(EqNode &node, const sample &range, bool atActuals, int kind)
{
    // Finds, one observation at a time, the factor value that leaves the equation without
    // residual. `atActuals` chooses the data the equation is read with and `kind` the factor
    // series that is written, so the two may differ.
    if (errorPending() || !node.addFactor)
        return;
    ModSeries *factor = node.addFactor;
    series *s = factor->getSeries(kind, true, true, nullptr);
    if (!s) {
        factor->releaseSeries();
        return;
    }
    const int v = atActuals ? actualSeriesKind : 0;
    std::vector<ModSeries *> members;
    if (const var_list *references = node.equation.seriesList()) {
        for (int i = 0; i < references->count(); ++i)
            if (auto *member = dynamic_cast<ModSeries *>(references->getMember(i)))
                members.push_back(member);
    }
    // Shared by the failing exit and the normal one, so the series obtained for the factor and the
    // members are let go on both.
    const auto releaseAll = [&] {
        factor->releaseSeries();
        for (ModSeries *member : members)
            member->releaseSeries();
    };
    for (ModSeries *member : members) {
        if (!member->getSeries(v, true, false, nullptr) || !member->useSeriesKind(v))
            break;
    }
    // This follows the loop because the factor may itself be among the equation's references; the
    // loop would then have set it to the members' kind instead of the one being written.
    if (!errorPending())
        (void)factor->useSeriesKind(kind);
    sample smpl(0, nullptr);
    if (!errorPending())
        (void)smpl.assign(range);
    if (!errorPending())
        (void)node.equation.computeArmaBackcast(smpl, 0);
    // Each preparation step runs only if those before it left no error, so a single check
    // afterwards covers them all.
    if (!errorPending())
        (void)node.equation.bindData();
    if (errorPending()) {
        releaseAll();
        return;
    }
    const vstring endogenousName = node.endogenous ? node.endogenous->nameText().upperCased()
                                                   : factor->nameText().upperCased();
    double *x = s->storage();
    const int length = s->length();
    std::vector<vstring> unsolved;
    // Observations run from the last to the first, within the series' storage. Unlike the zero and
    // baseline methods, this one leaves the gaps of the sample untouched.
    for (int t = std::min(smpl.last(), length - 1); t >= std::max(smpl.first(), 0); --t) {
        if (errorPending())
            break;
        if (!smpl.isIncluded(t))
            continue;
        // A new factor series is NA, and an NA factor would make the equation look as if its data
        // were missing. Starting from 0 lets the test below judge the other data alone.
        x[t] = 0.0;
        // Missing data leave the factor NA.
        if (isNA(evaluateRpnAt(node.equation, t)) || isNA(node.equation.targetResidualAt(t))) {
            // The error must go, or the check at the top of the loop would end the search. In
            // Klein's model 1920 gets NA this way because its lags are missing, while 1921 to 1941
            // are solved.
            dropRecoverableError();
            x[t] = naValue;
            continue;
        }
        if (node.equation.solveForTarget(*s, t))
            continue;
        // Nothing that solves the equation: NA, and the equation and
        // observation are reported; the next observation goes on.
        x[t] = naValue;
        vstring reason;
        // A user break or lack of memory stays pending and ends the loop. For other failures
        // `takeErrorMessage` moves the message into the report, which lets the loop go on.
        if (errorCode() == errUserBreak || errorCode() == errOutOfMemory)
            break;
        (void)takeErrorMessage(reason);
        const vstring report = vstring("Add factor ") + factor->nameText().upperCased() +
                               " not solved in the " + endogenousName + " equation at " +
                               smpl.obsToText(t, 0, 0, 0) + ": " + reason;
        platform::setStatusText(report.view());
        unsolved.push_back(report);
    }
    releaseAll();
    if (!unsolved.empty()) {
        // Beginning a section empties the log, so it then holds this equation's reports alone;
        // with 0 no live display is opened. If everything was solved the log is not touched.
        messages_->begin(0);
        // The limit of 1024 characters replaces the log's default of 128, which could cut off the
        // reason at the end of a report.
        for (const vstring &line : unsolved)
            messages_->addLine(line, 1024);
        messages_->end();
    }
    markSeriesModified(s, 0);
}

} // namespace zolvin
