// residual_views.cpp: the equation's views and procedures of its residuals: the coefficient
// covariance table, the residual correlograms and histogram, the residual, GARCH variance and
// regressor series it makes, and the make-residuals dialog.
#include "equation/residual_views.h"

#include "command/command_interpreter.h"
#include "command/object_output_commands.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_object.h"
#include "equation/estimation_engine.h"
#include "equation/views/graph_builder.h"
#include "graph/spec/graph_spec.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/correlogram.h"
#include "output/correlogram_dialogs.h"
#include "output/series_view_builders.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_histogram.h"
#include "series/series_list.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <memory>

namespace zolvin {

namespace {

enum MakeResidualsControl : int {
    ordinaryRadio = 1330,
    standardizedRadio = 1331,
    generalizedRadio = 1332,
    residualNameEdit = 1333,
};

// The residual name field: 24 characters and the terminating zero.
constexpr int residualNameField = 25;

class MResidDialog final : public platform::Dialog {
public:
    MResidDialog(MakeResidualsRecord &record, int unavailableMask)
        : Dialog(nullptr, "MakeResid"), record_(record), mask_(unavailableMask)
    {
    }

protected:
    bool SetupWindow() override
    {
        if (!Dialog::SetupWindow())
            return false;
        const int buttons[] = {ordinaryRadio, standardizedRadio, generalizedRadio};
        for (int bit = 0; bit < 3; ++bit)
            if (platform::Window *button = control(buttons[bit]))
                button->enableWindow((mask_ & (1 << bit)) == 0);
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(ordinaryRadio, record_.ordinary);
        transfer.radio(standardizedRadio, record_.standardized);
        transfer.radio(generalizedRadio, record_.generalized);
        transfer.edit(residualNameEdit, record_.name, residualNameField);
    }

private:
    MakeResidualsRecord &record_;
    int mask_; // bit 0 ordinary, 1 standardized, 2 generalized not available
};

platform::DialogTemplate makeResidualsTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"MakeResid", "Make Residuals", {200, 100}, {}};
    form.controls = {{ControlKind::staticText, -1, "Residual type", {8, 6, 100, 16}},
                     {ControlKind::radio, ordinaryRadio, "&Ordinary", {16, 18, 100, 28}},
                     {ControlKind::radio, standardizedRadio, "&Standardized", {16, 30, 100, 40}},
                     {ControlKind::radio, generalizedRadio, "&Generalized", {16, 42, 100, 52}},
                     {ControlKind::staticText, -1, "Name for resid series", {8, 60, 100, 70}},
                     {ControlKind::edit, residualNameEdit, "", {16, 72, 120, 84}},
                     {ControlKind::defaultButton, 1, "OK", {140, 18, 190, 32}},
                     {ControlKind::pushButton, 2, "Cancel", {140, 38, 190, 52}}};
    return form;
}

// The first token of the arguments in capitals; empty without one.
vstring firstName(const vstring &arguments)
{
    command scan(arguments);
    vstring name = scan.nextToken();
    name.upperCaseOutsideQuotes();
    return name;
}

// Whether one of the options begins with the letter.
bool hasOptionLetter(std::span<const vstring> options, char letter)
{
    for (const vstring &option : options)
        if (!option.isEmpty() && std::toupper(static_cast<unsigned char>(option[0])) == letter)
            return true;
    return false;
}

// Whether one of the equation's options is exactly the word.
bool equationHasOption(const Equation &equation, const char *word)
{
    for (const vstring &option : equation.options)
        if (option == word)
            return true;
    return false;
}

// Opens the window of an object a procedure made, unless a program runs.
void openMadeObjectWindow(nobject &made)
{
    if (errorPending() || programState().programRunning)
        return;
    (void)made.openWindow();
}

// Puts the new series under the name: an existing series takes its values
// (the new one goes), another object of the name is error 72; otherwise
// the new series takes the name and joins the workfile. Answers the series
// that holds the values, or null with the error pending.
series *placeSeries(std::unique_ptr<series> made, const vstring &name)
{
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    if (object *existing = wf->findObject(name, 0, false)) {
        auto *target = dynamic_cast<series *>(existing);
        if (!target || target->isExpressionSeries()) {
            setErrorWithText(errDifferentType, name, vstring());
            return nullptr;
        }
        copyValuesOverSample(*made, *target, nullptr, false);
        target->markModified();
        return target;
    }
    if (!made->rename(name, true, true))
        return nullptr;
    return made.release(); // the workfile holds it now
}

} // namespace

// ---- CovarianceTable ----------------------------------------------------------------------

vstring covarianceLabelText(const Equation &equation)
{
    vstring text =
        equation.coefficientLabels.value_or(equation.coefficientNames.value_or(vstring()));
    if (equation.varianceLabels)
        text += " " + *equation.varianceLabels;
    command scan(text);
    vstring kept;
    for (vstring word = scan.nextToken(); !word.isEmpty(); word = scan.nextToken())
        if (word != "*")
            kept += (kept.isEmpty() ? "" : " ") + word;
    return kept;
}

namespace {

// A copy of the results' covariance, which the table owns; null without results.
TriangularMatrix *covarianceCopy(const Equation &equation)
{
    const EqEstimates *results = equation.results();
    if (!results || !results->covariance)
        return nullptr;
    return new TriangularMatrix(*results->covariance);
}

const vstring covarianceTitle("Coefficient Covariance Matrix");

// The text, for a constructor argument that lives as long as the call.
const vstring *labelsArgument(const vstring &text)
{
    return &text;
}

} // namespace

CovarianceTable::CovarianceTable(Equation &equation, workfile *wf)
    : LabeledMatrixTable(covarianceCopy(equation), wf,
                         labelsArgument(covarianceLabelText(equation)),
                         labelsArgument(covarianceLabelText(equation)), &covarianceTitle, true)
{
}

// ---- The residual views -------------------------------------------------------------------

viewObject *Equation::residualCorrelogram(bool squared)
{
    // 1. Standardized residuals where the estimator gives them.
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    int mode = 1;
    const int armaCount = computeResiduals(used, residuals, dependent, mode);
    if (errorPending() || !used || !residuals || !dependent)
        return nullptr;
    // 2-3. The lag count: the dialog's, else the equation's (IDENT, CORRELSQ).
    int lags = optionByte(1);
    if (shouldShowDialog()) {
        residuals->setOptionByte(1, lags);
        if (runIdentDialog(*residuals) != 1)
            return nullptr;
        lags = residuals->optionByte(1);
    }
    // 4. The title, and the squares.
    vstring title(mode != 0 ? "Standardized Residuals" : "Residuals");
    if (squared) {
        title += " Squared";
        double *values = residuals->storage();
        for (int obs = used->first(); obs <= used->last() && obs < residuals->length(); ++obs)
            if (used->isIncluded(obs) && !std::isnan(values[obs]))
                values[obs] *= values[obs];
    }
    // 5. The table of the series under the title.
    (void)residuals->setName(title, false);
    auto table = std::make_unique<IdentTable>(*residuals, lags, 0, *used, armaCount);
    residuals->clearName();
    if (errorPending())
        return nullptr;
    return table.release();
}

viewObject *Equation::residualHistogram()
{
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    int mode = 1;
    (void)computeResiduals(used, residuals, dependent, mode);
    if (errorPending() || !used || !residuals || !dependent)
        return nullptr;
    (void)residuals->setName(vstring(mode != 0 ? "Standardized Residuals" : "Residuals"), false);
    SeriesHistogram histogram;
    const bool computed = computeHistogram(*residuals, *used, histogram);
    residuals->clearName();
    if (!computed || errorPending())
        return nullptr;
    return new HistogramText(histogram);
}

viewObject *Equation::conditionalSDGraph()
{
    if (errorPending() || estimatorType() != EstimatorKind::arch)
        return nullptr;
    // The conditional variance from an engine holding the estimates, as MAKEGARCH takes it.
    std::unique_ptr<EqHandler> handler = makeHandler(true, false, 1);
    if (!handler)
        return nullptr;
    std::unique_ptr<sample> used;
    std::unique_ptr<series> variance;
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    if (!engine)
        setErrorWithText(errNotAvailable, vstring("Conditional SD Graph"), vstring());
    else
        (void)engine->takeConditionalVariance(used, variance);
    handler.reset();
    if (errorPending() || !variance || !used)
        return nullptr;
    // Its square root over the sample, drawn as a line graph.
    for (int obs = used->first(); obs <= used->last(); ++obs) {
        if (obs < 0 || obs >= variance->storedElementCount())
            continue;
        double &value = variance->storage()[obs];
        value = isNA(value) || value < 0 ? naValue : std::sqrt(value);
    }
    GraphBuilder &builder = graphBuilder();
    const series *members[] = {variance.get()};
    const vstring names[] = {vstring("Conditional Standard Deviation")};
    const int graph = builder.makeLineGraph(members, names, *used, -1);
    builder.setLegendText(graph, 0, names[0]);
    builder.setOption(graph, graphOptionLegend, 1);
    viewObject *view = builder.finishGraph(graph).release();
    if (!view && !errorPending())
        setErrorWithText(errNotAvailable, vstring("Conditional SD Graph"), vstring());
    return view;
}

// ---- The procedures -------------------------------------------------------------------------

int unavailableResidualKinds(const Equation &equation, ResidualKind &kind)
{
    switch (equation.estimatorType()) {
    case EstimatorKind::arch:
        if (kind == ResidualKind::generalized)
            kind = ResidualKind::ordinary;
        return 4;
    case EstimatorKind::censored:
        if (!equationHasOption(equation, "I"))
            return 0;
        kind = ResidualKind::generalized;
        return 3;
    case EstimatorKind::ordered:
        kind = ResidualKind::generalized;
        return 3;
    case EstimatorKind::binary:
    case EstimatorKind::count:
        return 0;
    default:
        break;
    }
    const bool weighted = equation.results() && equation.results()->unweightedStatistics;
    if (kind == ResidualKind::generalized || (kind == ResidualKind::standardized && !weighted))
        kind = ResidualKind::ordinary;
    return weighted ? 4 : 6;
}

void Equation::makeResidualSeries(const vstring &arguments, std::span<const vstring> options)
{
    workfile *wf = currentWorkfile();
    if (errorPending())
        return;
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    // 1-3. Name, kind and the kinds offered.
    vstring name = firstName(arguments);
    ResidualKind kind = hasOptionLetter(options, 'S')   ? ResidualKind::standardized
                        : hasOptionLetter(options, 'G') ? ResidualKind::generalized
                                                        : ResidualKind::ordinary;
    const int mask = unavailableResidualKinds(*this, kind);
    const bool generated = name.isEmpty();
    if (generated)
        name = wf->makeUniqueName(vstring("RESID"));
    // 4-6. The dialog, for a generated name at an interactive command.
    if (generated && shouldShowDialog()) {
        MakeResidualsRecord record;
        record.ordinary = kind == ResidualKind::ordinary ? 1 : 0;
        record.standardized = kind == ResidualKind::standardized ? 1 : 0;
        record.generalized = kind == ResidualKind::generalized ? 1 : 0;
        vstring shown = name;
        record.name = shown.toDialogCase().toStdString();
        if (runMakeResidualsDialog(record, mask) != 1)
            return;
        name = firstName(vstring(std::string_view(record.name)));
        kind = static_cast<ResidualKind>(2 * record.generalized + record.standardized);
        if (name.isEmpty()) {
            setErrorWithText(errNoObjectSpecified, vstring(), vstring());
            return;
        }
    }
    // 7. The residuals.
    std::unique_ptr<sample> used;
    std::unique_ptr<series> residuals;
    std::unique_ptr<series> dependent;
    int mode = static_cast<int>(kind);
    (void)computeResiduals(used, residuals, dependent, mode);
    if (errorPending() || !residuals)
        return;
    // 8. Into the workfile.
    series *placed = placeSeries(std::move(residuals), name);
    if (!placed)
        return;
    // 9. The history line of the command that made it.
    vstring commandText = nameText().isEmpty() ? vstring() : nameText() + ".";
    commandText += "makeresid";
    commandText.lowerCaseOutsideQuotes();
    if (mode == 2)
        commandText += "(g)";
    else if (mode == 1)
        commandText += "(s)";
    placed->addHistoryLine(commandText, nullptr, &sampleText);
    // 10. Its window.
    openMadeObjectWindow(*placed);
}

void Equation::makeGarchSeries(const vstring &arguments)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || estimatorType() != EstimatorKind::arch)
        return;
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    // 1. The conditional variance from an engine holding the estimates.
    std::unique_ptr<EqHandler> handler = makeHandler(true, false, 1);
    if (!handler)
        return;
    std::unique_ptr<sample> used;
    std::unique_ptr<series> variance;
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    if (!engine)
        setErrorWithText(errNotAvailable, vstring("MAKEGARCH"), vstring());
    else
        (void)engine->takeConditionalVariance(used, variance);
    handler.reset();
    if (errorPending() || !variance)
        return;
    // 2-3. The label and the name.
    vstring label("Conditional Variance");
    if (!nameText().isEmpty())
        label += " from equation " + nameText();
    vstring name = firstName(arguments);
    if (name.isEmpty())
        name = wf->makeUniqueName(vstring("GARCH"));
    // 4-5. Into the workfile, its window opened.
    series *placed = placeSeries(std::move(variance), name);
    if (!placed)
        return;
    placed->addHistoryLine(label, nullptr, &sampleText);
    openMadeObjectWindow(*placed);
}

void Equation::makeRegressorGroup(const vstring &arguments)
{
    workfile *wf = currentWorkfile();
    if (errorPending())
        return;
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return;
    }
    // 1. The parsed regressor list, dependent variable first.
    std::unique_ptr<EqHandler> handler = makeHandler(false, true, 1);
    if (!handler)
        return;
    std::unique_ptr<series_list> group;
    auto *engine = dynamic_cast<EquationEngine *>(handler.get());
    if (engine && engine->regressors())
        group = std::make_unique<series_list>(*engine->regressors(), false);
    else
        setErrorWithText(errNotAvailable, vstring("MAKEREGS"), vstring("for this specification"));
    handler.reset();
    if (errorPending() || !group)
        return;
    // 2. Only series, and not the constant.
    for (int member = group->count() - 1; member >= 0; --member) {
        nobject *held = group->getMember(member);
        if (!dynamic_cast<series *>(held) || held == wf->constant())
            group->removeMember(member);
    }
    // 3. Into an existing group of the name, or under the name.
    const vstring name = firstName(arguments);
    if (name.isEmpty()) {
        if (programState().programRunning)
            return;
        std::unique_ptr<nobject> untitled(std::move(group));
        std::unique_ptr<viewObject> noView;
        (void)showUntitledInWindow(untitled, noView);
        return;
    }
    if (object *existing = wf->findObject(name, 0, false)) {
        auto *target = dynamic_cast<series_list *>(existing);
        if (!target) {
            setErrorWithText(errDifferentType, name, vstring());
            return;
        }
        target->assign(*group);
        return;
    }
    if (!group->rename(name, true, true))
        return;
    (void)group.release(); // the workfile holds it now
}

// ---- The dialog -----------------------------------------------------------------------------

int runMakeResidualsDialog(MakeResidualsRecord &record, int unavailableMask)
{
    const int result = executeDialog([&record, unavailableMask] {
        MResidDialog dialog(record, unavailableMask);
        return dialog.Execute();
    });
    return result == 1 ? 1 : 2;
}

void installResidualDialogs()
{
    platform::registerDialogTemplate(makeResidualsTemplate());
}

} // namespace zolvin
