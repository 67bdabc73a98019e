// ss_auto_spec.cpp: the auto-specification of a state-space object: the text of a regression
// with fixed, recursive and stochastic coefficients and ARMA errors, from a sheet of three pages.
#include "statespace/ss_auto_spec.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/object_window.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "expr/scalar_evaluation.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/resources.h"
#include "statespace/state_space.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zolvin {

namespace {

// Splits a list at the tokens the command reader finds and stops at the first empty one, so an
// empty list gives no names. Order and duplicates are kept: a regressor listed twice gets two
// terms, each with its own coefficient or state.
std::vector<std::string> namesOf(const std::string &list)
{
    std::vector<std::string> names;
    command scan{vstring(list)};
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        names.push_back(word.toStdString());
    return names;
}

// The order may be an expression, not just a number, and is upper-cased before it is evaluated. A
// negative result counts as 0, that is, as no such part. An evaluation error is not handled here,
// so a caller has to look at errorPending() before trusting the result.
int orderOf(const std::string &text)
{
    return std::max(0, evaluateIntegerExpression(vstring(text).upperCased()));
}

// The choice of a variance: identity, common diagonal, diagonal or unrestricted.
enum class VarianceChoice { identity, commonDiagonal, diagonal, unrestricted };

// The flags are tested in a fixed order, so identity wins over common diagonal, and that over
// unrestricted, should more than one be set. With none set the answer is diagonal, which is what a
// fresh record without a choice would give if its flags are 0.
VarianceChoice choiceOf(int identity, int common, int unrestricted)
{
    if (identity)
        return VarianceChoice::identity;
    if (common)
        return VarianceChoice::commonDiagonal;
    if (unrestricted)
        return VarianceChoice::unrestricted;
    return VarianceChoice::diagonal;
}

// Writes the lines, numbering coefficients, states and named errors as it goes.
class AutoSpecWriter {
public:
    // The initialisers depend on the order in which the members are declared: named_ reads both
    // choices, so it must stay declared after them. Errors get names as soon as one covariance may
    // be asked for, because a covariance line has to refer to its two errors by name; otherwise
    // each variance is written inside its own equation.
    explicit AutoSpecWriter(const SSAutoSpecRecord &record)
        : record_(record), base_(record.baseName.empty() ? "c" : record.baseName),
          signalChoice_(choiceOf(record.signalIdentity, record.signalCommonDiagonal,
                                 record.signalUnrestricted)),
          stateChoice_(
              choiceOf(record.stateIdentity, record.stateCommonDiagonal, record.stateUnrestricted)),
          named_(signalChoice_ == VarianceChoice::unrestricted ||
                 stateChoice_ == VarianceChoice::unrestricted || record.covarianceUnrestricted != 0)
    {
    }

    // Makes the signal lines, a blank line, the state lines and, with named errors, the variance
    // lines. Signals refer to states that are defined only later, so both loops must number the
    // states alike: per dependent the recursive, constant mean, AR(1), random walk and drift
    // regressors, then the ARMA block. Call it once per writer, as the coefficient and error
    // counters are not reset.
    std::vector<std::string> write()
    {
        const int p = orderOf(record_.arOrder);
        // After a failed AR order the MA order is not evaluated, so the first error stays the one
        // reported.
        const int q = errorPending() ? 0 : orderOf(record_.maOrder);
        if (errorPending())
            return {};
        const bool arma = p > 0 || q > 0;
        // The ARMA block holds the process and its earlier values. The AR part reads p of them and
        // the signal reads the current one and q lags, hence the larger of p and q + 1: p = 1 and
        // q = 2 need 3 states, p = 2 and q = 0 need 2.
        const int r = arma ? std::max(p, q + 1) : 0;
        const auto dependents = namesOf(record_.dependents);
        const auto fixed = namesOf(record_.fixed);
        const auto recursive = namesOf(record_.recursive);
        const auto constant = namesOf(record_.constantMean);
        const auto ar1 = namesOf(record_.ar1);
        const auto walk = namesOf(record_.randomWalk);
        const auto drift = namesOf(record_.randomWalkDrift);
        // This order decides which state belongs to which regressor. A new kind must be added at
        // the same place here and in the state loop below, or signals would point at the wrong
        // states.
        std::vector<std::string> stochastic = recursive;
        for (const auto *list : {&constant, &ar1, &walk, &drift})
            stochastic.insert(stochastic.end(), list->begin(), list->end());
        // Every dependent gets its own full set of states; none is shared between signals.
        const int perDependent = static_cast<int>(stochastic.size()) + r;

        std::vector<std::string> lines;
        for (std::size_t d = 0; d < dependents.size(); ++d) {
            std::vector<std::string> terms;
            for (const std::string &x : fixed)
                terms.push_back(product(newCoefficient(), x));
            // With one recursive and one AR(1) regressor and p = q = 1 there are 2 + 2 = 4 states
            // per dependent, so the second dependent starts at sv5 and its ARMA block at sv7.
            const int first = static_cast<int>(d) * perDependent + 1;
            for (std::size_t i = 0; i < stochastic.size(); ++i)
                terms.push_back(product(state(first + static_cast<int>(i)), stochastic[i]));
            if (arma) {
                const int block = first + static_cast<int>(stochastic.size());
                // The first state of the block enters with weight one, its q lags with MA
                // coefficients. The signal gets no error of its own, since the shock comes in
                // through the state equation of the block.
                terms.push_back(state(block));
                for (int j = 1; j <= q; ++j)
                    terms.push_back(newCoefficient() + "*" + state(block + j));
            } else {
                // For the dependent y, fixed regressors "c x" and a diagonal signal variance, the
                // line becomes "@signal y = c(1) + c(2)*x + [var = exp(c(3))]".
                terms.push_back(errorText(false));
            }
            lines.push_back("@signal " + dependents[d] + " = " + joined(terms));
        }
        lines.emplace_back();
        // Runs on across the dependents and has to arrive at the same numbers as the signal loop
        // computed from perDependent.
        int next = 1;
        for (std::size_t d = 0; d < dependents.size(); ++d) {
            // A recursive coefficient is carried over unchanged, without error, so it uses up
            // neither a coefficient nor an error name.
            for (std::size_t i = 0; i < recursive.size(); ++i, ++next)
                lines.push_back("@state " + state(next) + " = " + lag(state(next)));
            for (std::size_t i = 0; i < constant.size(); ++i, ++next) {
                // The error is made in a statement of its own, before the mean, because both may
                // take a coefficient number and C++ does not fix the order of calls within one
                // chain of +. When the variance stands in the line, it therefore has the lower
                // number: "c(5) + [var = exp(c(4))]".
                const std::string error = errorText(true);
                lines.push_back("@state " + state(next) + " = " + newCoefficient() + " + " + error);
            }
            for (std::size_t i = 0; i < ar1.size(); ++i, ++next) {
                const std::string error = errorText(true);
                // Separate statements again, so that the intercept always gets the lower number
                // and the slope the next one.
                const std::string a = newCoefficient();
                const std::string b = newCoefficient();
                lines.push_back("@state " + state(next) + " = " + a + " + " + b + "*" +
                                lag(state(next)) + " + " + error);
            }
            for (std::size_t i = 0; i < walk.size(); ++i, ++next) {
                const std::string error = errorText(true);
                lines.push_back("@state " + state(next) + " = " + lag(state(next)) + " + " + error);
            }
            // Differs from the plain random walk by one coefficient, the drift, numbered after the
            // variance of the error.
            for (std::size_t i = 0; i < drift.size(); ++i, ++next) {
                const std::string error = errorText(true);
                lines.push_back("@state " + state(next) + " = " + newCoefficient() + " + " +
                                lag(state(next)) + " + " + error);
            }
            if (arma) {
                const int block = next;
                // Taken before the AR coefficients, so a variance written in the line is numbered
                // ahead of them.
                const std::string error = errorText(true);
                std::vector<std::string> terms;
                // The lags come from the block itself. With the block at sv3 and p = 2 the terms
                // use sv3(-1) and sv4(-1); as sv4 is sv3(-1), the latter is the second lag. With p
                // = 0 the equation is the error alone.
                for (int i = 1; i <= p; ++i)
                    terms.push_back(newCoefficient() + "*" + lag(state(block + i - 1)));
                terms.push_back(error);
                lines.push_back("@state " + state(block) + " = " + joined(terms));
                // Each further state takes over the previous value of the one before it, without
                // error. With r = 1 there is none.
                for (int i = 2; i <= r; ++i)
                    lines.push_back("@state " + state(block + i - 1) + " = " +
                                    lag(state(block + i - 2)));
                // The block was numbered from its start without moving next, so all r states are
                // skipped at once.
                next += r;
            }
        }
        if (named_)
            writeVariances(lines);
        return lines;
    }

private:
    // The counter is raised first, so numbering starts at 1. Each call uses up a number, even if
    // the caller drops the text.
    std::string newCoefficient() { return base_ + "(" + std::to_string(++coefficients_) + ")"; }
    static std::string state(int number) { return "sv" + std::to_string(number); }
    static std::string lag(const std::string &name) { return name + "(-1)"; }
    // A coefficient (or state) times a regressor; the regressor c is a constant.
    static std::string product(const std::string &coefficient, const std::string &regressor)
    {
        if (regressor == "c" || regressor == "C")
            return coefficient;
        return coefficient + "*" + regressor;
    }
    static std::string joined(const std::vector<std::string> &terms)
    {
        // The separator is left out while the text is still empty, so a lone term stands without a
        // plus sign.
        std::string text;
        for (const std::string &term : terms)
            text += (text.empty() ? "" : " + ") + term;
        return text;
    }
    // The variance text of the next error of the kind: a new coefficient, or the common one.
    std::string varianceOf(bool stateError)
    {
        // Identity and a repeated common variance use no coefficient. Two signal errors with a
        // common diagonal both read, say, exp(c(3)), while a diagonal or unrestricted choice makes
        // a new one each time. The exponential keeps the variance positive whatever value the
        // coefficient takes.
        const VarianceChoice choice = stateError ? stateChoice_ : signalChoice_;
        if (choice == VarianceChoice::identity)
            return "1";
        // A reference, so that the assignment below is remembered in the member for later errors
        // of the same kind.
        std::string &common = stateError ? commonState_ : commonSignal_;
        if (choice == VarianceChoice::commonDiagonal && !common.empty())
            return common;
        const std::string made = "exp(" + newCoefficient() + ")";
        if (choice == VarianceChoice::commonDiagonal)
            common = made;
        return made;
    }
    std::string errorText(bool stateError)
    {
        // Only the kind is stored now; the variance is made in writeVariances(), so its
        // coefficient comes after all those of the equations. The name is the size after the push,
        // so e1 belongs to entry 0.
        if (named_) {
            errors_.push_back(stateError);
            return "[ename = e" + std::to_string(errors_.size()) + "]";
        }
        return "[var = " + varianceOf(stateError) + "]";
    }
    // Whether a pair of named errors has a covariance of its own.
    bool covered(bool first, bool second) const
    {
        // Two errors of one kind follow the choice of that kind; a signal and a state error follow
        // the separate covariance choice.
        if (!first && !second)
            return signalChoice_ == VarianceChoice::unrestricted;
        if (first && second)
            return stateChoice_ == VarianceChoice::unrestricted;
        return record_.covarianceUnrestricted != 0;
    }
    void writeVariances(std::vector<std::string> &lines)
    {
        lines.emplace_back();
        // Signal errors come first in the text, so the names are in that order already.
        for (std::size_t i = 0; i < errors_.size(); ++i) {
            const std::string error = "e" + std::to_string(i + 1);
            lines.push_back("@evar var(" + error + ") = " + varianceOf(errors_[i]));
            // Starting at i + 1 writes each pair once. Two signal errors with unrestricted
            // variance give var(e1), cov(e1, e2), var(e2), numbered in that order. The covariance
            // is a bare coefficient because it may be negative. Pairs that are not covered get no
            // line.
            for (std::size_t j = i + 1; j < errors_.size(); ++j)
                if (covered(errors_[i], errors_[j]))
                    lines.push_back("@evar cov(" + error + ", e" + std::to_string(j + 1) +
                                    ") = " + newCoefficient());
        }
    }

    // Held by reference, so the record must outlive the writer.
    const SSAutoSpecRecord &record_;
    std::string base_;
    VarianceChoice signalChoice_;
    VarianceChoice stateChoice_;
    bool named_;
    int coefficients_ = 0;
    std::vector<bool> errors_; // named errors in order: true for a state error
    // Empty until the first error of the kind has made the common variance; varianceOf() takes
    // emptiness as the sign that it is still to be made.
    std::string commonSignal_;
    std::string commonState_;
};

// The name must equal the one the matching page passes to its constructor, since that links the
// page to its template.
platform::DialogTemplate pageTemplate(const char *name, const char *caption)
{
    return platform::DialogTemplate{name, caption, {300, 164}, {}};
}

using platform::ControlKind;

// Must be called after the page has assigned its controls, as that assignment replaces the whole
// list. The text starts at 146, below the lowest control of the pages, which ends at 138.
void warning(platform::DialogTemplate &form)
{
    form.controls.push_back(
        {ControlKind::staticText,
         -1,
         "Warning!  Clicking the OK button will delete existing Sspace results.",
         {8, 146, 292, 160}});
}

platform::DialogTemplate basicTemplate()
{
    using namespace autospec;
    auto form = pageTemplate("SSpecRegression", "Basic Regression");
    form.controls = {
        {ControlKind::staticText, -1, "&Dependent variables", {8, 6, 292, 16}},
        {ControlKind::edit, dependents, "", {8, 18, 292, 30}},
        {ControlKind::staticText, -1, "Regressors with fi&xed coefficients", {8, 36, 292, 46}},
        {ControlKind::edit, fixed, "", {8, 48, 292, 60}},
        {ControlKind::staticText, -1, "Regressors with &recursive coefficients", {8, 66, 292, 76}},
        {ControlKind::edit, recursive, "", {8, 78, 292, 90}},
        {ControlKind::staticText, -1, "ARMA errors", {8, 98, 140, 108}},
        {ControlKind::staticText, -1, "&AR order:", {16, 112, 70, 122}},
        {ControlKind::edit, arOrder, "", {72, 110, 120, 122}},
        {ControlKind::staticText, -1, "&MA order:", {16, 128, 70, 138}},
        {ControlKind::edit, maOrder, "", {72, 126, 120, 138}},
        {ControlKind::staticText, -1, "Coefficient base&name", {160, 112, 292, 122}},
        {ControlKind::edit, coefficientBase, "", {160, 126, 240, 138}},
    };
    warning(form);
    return form;
}

platform::DialogTemplate stochasticTemplate()
{
    using namespace autospec;
    auto form = pageTemplate("SSpecStochastic", "Stochastic Regressors");
    form.controls = {
        {ControlKind::staticText, -1, "Regressors with stochastic coefficients", {8, 6, 292, 16}},
        {ControlKind::staticText, -1, "&Constant mean", {8, 22, 292, 32}},
        {ControlKind::edit, constantMean, "", {8, 34, 292, 46}},
        {ControlKind::staticText, -1, "AR(&1)", {8, 52, 292, 62}},
        {ControlKind::edit, ar1, "", {8, 64, 292, 76}},
        {ControlKind::staticText, -1, "Random &walk", {8, 82, 292, 92}},
        {ControlKind::edit, randomWalk, "", {8, 94, 292, 106}},
        {ControlKind::staticText, -1, "Random walk with &drift", {8, 112, 292, 122}},
        {ControlKind::edit, randomWalkDrift, "", {8, 124, 292, 136}},
    };
    warning(form);
    return form;
}

platform::DialogTemplate varianceTemplate()
{
    using namespace autospec;
    auto form = pageTemplate("SSpecVariance", "Variance Specification");
    form.controls = {
        {ControlKind::staticText, -1, "Signal variance", {8, 6, 140, 16}},
        {ControlKind::radio, signalIdentity, "&Identity", {16, 18, 140, 28}},
        {ControlKind::radio, signalCommonDiagonal, "&Common diagonal", {16, 30, 140, 40}},
        {ControlKind::radio, signalDiagonal, "&Diagonal", {16, 42, 140, 52}},
        {ControlKind::radio, signalUnrestricted, "&Unrestricted", {16, 54, 140, 64}},
        {ControlKind::staticText, -1, "State variance", {156, 6, 292, 16}},
        {ControlKind::radio, stateIdentity, "I&dentity", {164, 18, 292, 28}},
        {ControlKind::radio, stateCommonDiagonal, "C&ommon diagonal", {164, 30, 292, 40}},
        {ControlKind::radio, stateDiagonal, "Di&agonal", {164, 42, 292, 52}},
        {ControlKind::radio, stateUnrestricted, "U&nrestricted", {164, 54, 292, 64}},
        {ControlKind::staticText, -1, "Signal/state covariance", {8, 78, 292, 88}},
        {ControlKind::radio, covarianceNone, "&None", {16, 90, 140, 100}},
        {ControlKind::radio, covarianceUnrestricted, "Unre&stricted", {16, 102, 140, 112}},
    };
    warning(form);
    return form;
}

} // namespace

// One record for the whole program, created on first use. The sheet's pages fill it and
// autoSpecify() reads it back, so two specifications cannot be edited at the same time.
SSAutoSpecRecord &autoSpecRecord()
{
    static SSAutoSpecRecord record;
    return record;
}

// The MA order is evaluated only if the AR order is not above 0.
bool hasArma(const SSAutoSpecRecord &record)
{
    return orderOf(record.arOrder) > 0 || orderOf(record.maOrder) > 0;
}

// Answers no lines if an error was pending before or came up while writing, so a caller must tell
// that case by errorPending() and not by the empty result.
std::vector<std::string> autoSpecificationLines(const SSAutoSpecRecord &record)
{
    if (errorPending())
        return {};
    AutoSpecWriter writer(record);
    std::vector<std::string> lines = writer.write();
    if (errorPending())
        return {};
    return lines;
}

bool writeAutoSpecification(StateSpace &object, const SSAutoSpecRecord &record)
{
    // The lines are made first: a record that cannot be read leaves text and results alone.
    const std::vector<std::string> lines = autoSpecificationLines(record);
    if (errorPending())
        return false;
    object.clearResults();
    // The lines are appended one by one, so the old text has to be emptied first.
    if (!object.setText(std::string_view()))
        return false;
    for (const std::string &line : lines)
        object.appendLine(std::string_view(line));
    object.trimBuffer();
    // An error raised while appending turns the answer to false, but the lines already added stay.
    return !errorPending();
}

SSAutoSpecPage::SSAutoSpecPage(std::string templateName, std::string title)
    : PropertyPage(std::move(templateName), std::move(title))
{
    // Each group of radio buttons is one choice: the one clicked clears the others.
    using namespace autospec;
    const std::vector<std::vector<int>> groups = {
        {signalIdentity, signalCommonDiagonal, signalDiagonal, signalUnrestricted},
        {stateIdentity, stateCommonDiagonal, stateDiagonal, stateUnrestricted},
        {covarianceNone, covarianceUnrestricted}};
    // Each command keeps its own copy of the group, because groups is gone once the constructor
    // returns. Only the other buttons are cleared; the clicked one is not touched. All three pages
    // register these commands, though only the variance page has the buttons.
    for (const auto &group : groups)
        for (int clicked : group)
            addCommand(clicked, [this, group, clicked] {
                for (int other : group)
                    if (other != clicked)
                        platform::setControlChecked(*this, other, false);
            });
}

// All pages share this one exchange, which goes through the controls of all three templates and
// works on the shared record rather than on members of the page.
void SSAutoSpecPage::exchange(platform::Transfer &transfer)
{
    using namespace autospec;
    SSAutoSpecRecord &r = autoSpecRecord();
    const int whole = 1024;
    transfer.editWhole(dependents, r.dependents, whole);
    transfer.editWhole(fixed, r.fixed, whole);
    transfer.editWhole(recursive, r.recursive, whole);
    transfer.editWhole(arOrder, r.arOrder, 6);
    transfer.editWhole(maOrder, r.maOrder, 6);
    transfer.editWhole(coefficientBase, r.baseName, 16);
    transfer.editWhole(constantMean, r.constantMean, whole);
    transfer.editWhole(ar1, r.ar1, whole);
    transfer.editWhole(randomWalk, r.randomWalk, whole);
    transfer.editWhole(randomWalkDrift, r.randomWalkDrift, whole);
    transfer.radio(signalIdentity, r.signalIdentity);
    transfer.radio(signalCommonDiagonal, r.signalCommonDiagonal);
    // The writer reads neither this flag nor covarianceNone: diagonal and no covariance are what
    // remains when the other flags are clear.
    transfer.radio(signalDiagonal, r.signalDiagonal);
    transfer.radio(signalUnrestricted, r.signalUnrestricted);
    transfer.radio(stateIdentity, r.stateIdentity);
    transfer.radio(stateCommonDiagonal, r.stateCommonDiagonal);
    transfer.radio(stateDiagonal, r.stateDiagonal);
    transfer.radio(stateUnrestricted, r.stateUnrestricted);
    transfer.radio(covarianceNone, r.covarianceNone);
    transfer.radio(covarianceUnrestricted, r.covarianceUnrestricted);
}

SSAutoBasicPage::SSAutoBasicPage() : SSAutoSpecPage("SSpecRegression", "Basic Regression") {}
SSAutoRegressPage::SSAutoRegressPage() : SSAutoSpecPage("SSpecStochastic", "Stochastic Regressors")
{
}
SSAutoVariancePage::SSAutoVariancePage() : SSAutoSpecPage("SSpecVariance", "Variance Specification")
{
}

SSAutoSpecSheet::SSAutoSpecSheet(platform::Window *parent)
    : PropertySheet(parent, "Auto-Specification")
{
}

void registerAutoSpecTemplates()
{
    // The initialiser of a local static runs once, so later calls register nothing again.
    static const bool registered = [] {
        for (const platform::DialogTemplate &form :
             {basicTemplate(), stochasticTemplate(), varianceTemplate()})
            platform::registerDialogTemplate(form);
        return true;
    }();
    (void)registered;
}

// Shows the sheet and gives back its result; the object itself is not changed here and only lends
// its window. A pending error or a terminal answers 2, which autoSpecify() treats like any result
// other than 1.
int runAutoSpecSheet(StateSpace &object, platform::Window *parent)
{
    if (errorPending())
        return 2;
    // Without a screen the sheet's empty defaults would erase the text and the results: the
    // terminal takes it as cancelled.
    if (dynamic_cast<platform::TerminalDialogs *>(&platform::dialogDriver())) {
        showStatusText("Define State Space needs the desktop: the specification is unchanged");
        return 2;
    }
    registerAutoSpecTemplates();
    // The parent is the one passed in, else the object's window, else the shell's frame. The cast
    // gives null for an object without a window, which leads on to the frame.
    if (!parent)
        parent = dynamic_cast<platform::Window *>(object.window());
    if (!parent)
        parent = platform::shellWindows().frame;
    return executeDialog([parent] {
        SSAutoSpecSheet sheet(parent);
        sheet.addPage(new SSAutoBasicPage());
        sheet.addPage(new SSAutoRegressPage());
        sheet.addPage(new SSAutoVariancePage());
        return sheet.Execute();
    });
}

bool StateSpace::autoSpecify()
{
    if (errorPending())
        return false;
    SSAutoSpecRecord &record = autoSpecRecord();
    // Clears what an earlier call left in the shared record, so the sheet opens with the defaults.
    // It has to come before the sheet runs, since the pages read and fill this same record.
    record = SSAutoSpecRecord();
    // Text and results are replaced only after an answer of 1 with no error pending; otherwise the
    // object stays as it was.
    if (runAutoSpecSheet(*this, nullptr) != 1 || errorPending())
        return false;
    return writeAutoSpecification(*this, record);
}

} // namespace zolvin
