// ss_views.cpp: the table and text views of a state-space object: the structure of its system
// matrices as texts or values, the initial and final state, the moments of the one-step
// residuals, the Wald test on its coefficients, the signal series as a sheet or a graph, and the
// text of its estimated equations that model links read.
#include "statespace/ss_handler.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/class_attributes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/representations.h"
#include "equation/views/graph_builder.h"
#include "equation/views/test_dialogs.h"
#include "equation/views/wald_view.h"
#include "graph/spec/graph_spec.h"
#include "numeric/matrix/matrix.h"
#include "output/dense_table.h"
#include "output/group_spreadsheet.h"
#include "output/labeled_tables.h"
#include "output/series_view_builders.h"
#include "output/text_object.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/kalman_filter.h"
#include "statespace/specline/specification_line.h"
#include "statespace/ss_spec.h"
#include "statespace/state_space.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Initial buffer of the representation text.
constexpr int representationCapacity = 5000;
// Widest column of a structure description, in tenths of a character.
constexpr int widestDescriptionColumn = 350;
// The label string of the button bar of group spreadsheets.
constexpr int groupSheetBarString = 857;

// Whether one of the option strings is the word, without regard to case.
bool hasOptionWord(std::span<const vstring> given, const char *word)
{
    // The option is trimmed and upper-cased but the word is compared as it stands, so callers must
    // pass the word in upper case: the option " c " matches "C".
    for (const vstring &option : given)
        if (option.trimmed().upperCased() == vstring(word))
            return true;
    return false;
}

// Stores by columns: with 3 rows, the cell at row 1, column 2 is strings[1 + 2 * 3] = strings[7].
// There is no range check, so rows must be set and strings sized before the first call.
void setText(vstringMatrix &texts, int row, int column, const vstring &text)
{
    texts.strings[static_cast<std::size_t>(row + column * texts.rows)] = text;
}

// A sym's element at (row, column), whichever triangle is asked for.
double *symElement(TriangularMatrix &sym, int row, int column)
{
    // The address takes the smaller index first, so (3, 1) and (1, 3) both reach elementAddress(1,
    // 3).
    return row >= column ? sym.elementAddress(column, row) : sym.elementAddress(row, column);
}

// The observation text of a time-varying structure's title: the date in double quotes when the
// workfile is dated.
vstring observationTitle(int observation)
{
    // A dated workfile gives the label in quotes; an undated one, or no workfile at all, gives it
    // bare, so a label 5 becomes (t = 5).
    vstring label = observationLabel(observation);
    const workfile *wf = currentWorkfile();
    if (wf && wf->dates() && wf->dates()->frequency != freqUndated)
        label.quote();
    return "(t = " + label + ")";
}

// Column widths of a description table fitted to its longest text.
void fitDescriptionColumns(Table &table, const vstringMatrix &texts, const vstring &columnLabels,
                           const vstring &rowLabels)
{
    // Two characters of margin are added before the cap: 10 characters give 120 tenths, and from
    // 33 characters on, (33 + 2) * 10 = 350, the width no longer grows.
    auto width = [](int characters) {
        return std::min(widestDescriptionColumn, (characters + 2) * 10);
    };
    // Table column 0 holds the row labels, so text column c is table column c + 1. Label words are
    // asked for by a number starting at 1, hence r + 1 and c + 1.
    int widestLabel = 0;
    for (int r = 0; r < texts.rows; ++r)
        widestLabel = std::max(widestLabel, labelWord(rowLabels, r + 1).length());
    table.setColumnWidth(0, width(widestLabel));
    for (int c = 0; c < texts.columns; ++c) {
        // The column's own label starts the maximum, so a heading longer than the texts below it
        // still sets the width.
        int widest = labelWord(columnLabels, c + 1).length();
        for (int r = 0; r < texts.rows; ++r)
            widest = std::max(widest,
                              texts.strings[static_cast<std::size_t>(r + c * texts.rows)].length());
        table.setColumnWidth(c + 1, width(widest));
    }
}

} // namespace

// --- The fillers of the structure view ---

void SSHandler::fillCoefficientTexts(vstringMatrix &texts)
{
    // Lays out one equation per row: the m state equations first, then the n signal equations.
    // Column 0 is the intercept and column 1 + j the coefficient on state j, so the caller must
    // have sized texts to m + n rows by m + 1 columns.
    if (errorPending() || !systemSpec)
        return;
    // The two calls bring the system to the first observation of the sample before its texts are
    // read. Their results only tell whether something was recomputed, so they are dropped; a
    // failure shows up as the pending error that the loops test.
    ss_spec &spec = *systemSpec;
    (void)spec.computeInitialConditions(1);
    (void)spec.evaluateAt(0);
    const int m = spec.stateCount;
    const int n = spec.signalCount;
    // The error is tested once per row; when one is pending the remaining cells stay as they were,
    // and makeStructureView then discards the whole matrix.
    for (int i = 0; i < m && !errorPending(); ++i) {
        setText(texts, i, 0, spec.stateIntercept.getElementText(i));
        for (int j = 0; j < m; ++j)
            setText(texts, i, 1 + j, spec.transitionMatrix.getElementText(i, j));
    }
    // The loading matrix is n x m, so the signal comes first in its index, and its row in the
    // table lies m further down.
    for (int j = 0; j < n && !errorPending(); ++j) {
        setText(texts, m + j, 0, spec.signalIntercept.getElementText(j));
        for (int i = 0; i < m; ++i)
            setText(texts, m + j, 1 + i, spec.loadingMatrix.getElementText(j, i));
    }
}

// Fills a square of order m + n made of four blocks: Q at the top left, H at the bottom right, G
// at the top right and G transposed at the bottom left. The caller must have sized texts to that
// order.
void SSHandler::fillCovarianceTexts(vstringMatrix &texts, int offset)
{
    if (errorPending() || !systemSpec)
        return;
    ss_spec &spec = *systemSpec;
    (void)spec.computeInitialConditions(1);
    (void)spec.evaluateAt(offset);
    const int m = spec.stateCount;
    const int n = spec.signalCount;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < m; ++j)
            setText(texts, i, j, spec.stateErrorVariance.getElementText(i, j));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            setText(texts, m + i, m + j, spec.signalErrorVariance.getElementText(i, j));
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) {
            // One element of G serves two cells. With m = 2 and n = 1, G(1, 0) goes to row 1,
            // column 2 and to row 2, column 1, which keeps the displayed matrix symmetric.
            const vstring text = spec.errorCovariance.getElementText(i, j);
            setText(texts, i, m + j, text);
            setText(texts, m + j, i, text);
        }
}

// Gives the same layout as fillCoefficientTexts, but as numbers at one observation. The offset
// counts from the first observation of the estimation sample: if that is 10, observation 14 is
// offset 4.
void SSHandler::fillCoefficientValues(Matrix &target, int offset)
{
    if (errorPending() || !systemSpec)
        return;
    ss_spec &spec = *systemSpec;
    (void)spec.computeInitialConditions(1);
    (void)spec.evaluateAt(offset);
    // An error during evaluation leaves the target untouched, so no half-evaluated values are
    // copied.
    if (errorPending())
        return;
    // The target's address takes the column first while the system matrices take the row first,
    // which is why the indices look swapped. T(0, 1), the effect of state 1 on state 0, goes to
    // elementAddress(2, 0): column 2, after the intercept and state 0, in row 0.
    const int m = spec.stateCount;
    const int n = spec.signalCount;
    for (int i = 0; i < m; ++i) {
        *target.elementAddress(0, i) = spec.stateIntercept.value(i);
        for (int j = 0; j < m; ++j)
            *target.elementAddress(1 + j, i) = spec.transitionMatrix.value(i, j);
    }
    // Signal j follows the states, in row m + j; its loading on state i sits in the same column 1
    // + i as the transition coefficients on that state, so a column reads as one state throughout.
    for (int j = 0; j < n; ++j) {
        *target.elementAddress(0, m + j) = spec.signalIntercept.value(j);
        for (int i = 0; i < m; ++i)
            *target.elementAddress(1 + i, m + j) = spec.loadingMatrix.value(j, i);
    }
}

// Numeric counterpart of fillCovarianceTexts for a symmetric target of order m + n. Each pair of
// indices is stored once, so nothing is mirrored here.
void SSHandler::fillCovarianceValues(TriangularMatrix &target, int offset)
{
    if (errorPending() || !systemSpec)
        return;
    ss_spec &spec = *systemSpec;
    (void)spec.computeInitialConditions(1);
    (void)spec.evaluateAt(offset);
    if (errorPending())
        return;
    // Q and H are symmetric, so only j <= i is copied for each of them.
    const int m = spec.stateCount;
    const int n = spec.signalCount;
    for (int i = 0; i < m; ++i)
        for (int j = 0; j <= i; ++j)
            *symElement(target, i, j) = spec.stateErrorVariance.value(i, j);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            *symElement(target, m + i, m + j) = spec.signalErrorVariance.value(i, j);
    // G is not symmetric, so its full m x n rectangle is copied. The row m + j is larger than the
    // column i throughout, so no element of G lands on the Q or H block.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            *symElement(target, m + j, i) = spec.errorCovariance.value(i, j);
}

// --- Residual moments ---

void SSHandler::residualMoments(TriangularMatrix &target, bool correlation, bool standardized)
{
    // Writes the moments of the one-step residuals to the target, whose order must be at least the
    // number of signals. Without a Kalman filter, or after an error, the target keeps what it
    // held.
    if (errorPending() || !kalmanFilter)
        return;
    const int n = space->signalCount;
    const int rows = observationCount();
    // One column per signal and one row per observation. At least one row is made even when there
    // are no observations; nothing is extracted then and the row keeps its NA fill.
    Matrix residuals(n, std::max(rows, 1), 0, 0, naValue);
    if (rows > 0)
        kalmanFilter->extractToMatrix(
            standardized ? kalmanStandardisedError : kalmanPredictionError, residuals);
    if (errorPending())
        return;
    // The result comes as an owning pointer, so it is held here to be freed on every way out; a
    // null result leaves the target as it was.
    const std::unique_ptr<TriangularMatrix> moments(residuals.covarianceOrCorrelation(correlation));
    if (!moments)
        return;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            *target.elementAddress(j, i) = *moments->elementAddress(j, i);
}

// --- The views ---

viewObject *StateSpace::makeStructureView(bool coefficients, bool description,
                                          const vstring &dateText)
{
    if (errorPending())
        return nullptr;
    // "Values " ends in a blank because the observation may be appended below, as in "Structural
    // Coefficient Values (t = 5)".
    vstring title = vstring(coefficients ? "Structural Coefficient " : "Structural Covariance ") +
                    (description ? "Description" : "Values ");
    // Only one of the two is filled, depending on description. They are declared outside the block
    // because the table is built from them after the coefficient scope has ended.
    std::unique_ptr<vstringMatrix> texts;
    std::unique_ptr<BaseMatrix> values;
    {
        // The scope is opened before the handler is made and lasts through all evaluation, so the
        // early returns inside the block close it too.
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        if (errorPending() || !handler->systemSpec || !handler->estimationSample)
            return nullptr;
        const int m = stateCount;
        const int n = signalCount;
        // With 2 states and 2 signals there are 4 rows in either case; the coefficient table has 3
        // columns (the intercept and 2 states), the covariance table 4.
        const int columns = coefficients ? m + 1 : m + n;
        if (description) {
            texts = std::make_unique<vstringMatrix>();
            texts->columns = columns;
            texts->rows = m + n;
            // The size is set before filling because setText indexes without growing the vector;
            // the cast makes the product a std::size_t instead of an int.
            texts->strings.resize(static_cast<std::size_t>(columns) * (m + n));
            if (coefficients)
                handler->fillCoefficientTexts(*texts);
            else
                handler->fillCovarianceTexts(*texts, 0);
        } else {
            // Only the matrices about to be shown are tested. A time-varying T therefore does not
            // make the covariance values ask for a date or carry one in their title.
            const ss_spec &spec = *handler->systemSpec;
            const bool constant = coefficients ? spec.stateIntercept.isConstant() &&
                                                     spec.signalIntercept.isConstant() &&
                                                     spec.transitionMatrix.isConstant() &&
                                                     spec.loadingMatrix.isConstant()
                                               : spec.stateErrorVariance.isConstant() &&
                                                     spec.signalErrorVariance.isConstant() &&
                                                     spec.errorCovariance.isConstant();
            const int first = handler->estimationSample->first();
            int observation = first;
            // The observation comes from the date text if there is one, otherwise from the dialog
            // when no program is running and dialogs are allowed, otherwise it stays the first of
            // the estimation sample. A constant system skips all this, so a given date is then not
            // even parsed.
            if (!constant) {
                const vstring given = dateText.trimmed();
                const workfile *wf = currentWorkfile();
                if (!given.isEmpty()) {
                    observation = wf && wf->dates() ? wf->dates()->textToObs(given) : -1;
                } else if (!programState().programRunning && shouldShowDialog()) {
                    vstring label;
                    if (SampleObsDialog(nullptr, first, label) != 1)
                        return nullptr; // cancelled: no view, no error
                    observation = findObservationByLabel(label);
                }
                if (errorPending())
                    return nullptr;
                // Valid observations run from 0 to obsCount() - 1. The -1 used above for a
                // workfile without dates is rejected here as well.
                if (!wf || observation < 0 || observation >= wf->obsCount()) {
                    setErrorCode(errIllegalSample);
                    return nullptr;
                }
                title += observationTitle(observation);
            }
            if (coefficients) {
                // The matrix takes its column count first: m + 1 columns by m + n rows. The
                // covariance branch needs a single order, m + n.
                auto made = std::make_unique<Matrix>(m + 1, m + n);
                handler->fillCoefficientValues(*made, observation - first);
                values = std::move(made);
            } else {
                auto made = std::make_unique<TriangularMatrix>(m + n);
                handler->fillCovarianceValues(*made, observation - first);
                values = std::move(made);
            }
        }
    }
    if (errorPending())
        return nullptr;
    // The covariance table uses the same names across and down. They have to follow the order of
    // the fillers, states before signals, or the labels would sit on the wrong blocks.
    vstring columnLabels(allNames);
    vstring rowLabels(allNames);
    // State rows are marked (1) because a state equation gives the next observation's state. With
    // states SV1 and SV2 and signal Y, the columns read CONST SV1 SV2 and the rows SV1(1) SV2(1)
    // Y.
    if (coefficients) {
        columnLabels = "CONST " + vstring(stateNames);
        rowLabels = vstring();
        command states(stateNames);
        for (vstring name = states.nextToken(); !name.isEmpty(); name = states.nextToken())
            rowLabels += name + "(1) ";
        rowLabels += vstring(signalNames);
    }
    if (description) {
        // The texts are released from the local pointer only once the table exists and holds them.
        // The reference taken from the release is used to measure the columns, so it must not
        // outlive the table.
        auto table = std::make_unique<VStringMatrixTable>(texts.get(), &columnLabels, &rowLabels,
                                                          &title, true);
        const vstringMatrix &shown = *texts.release();
        if (errorPending())
            return nullptr;
        fitDescriptionColumns(*table, shown, columnLabels, rowLabels);
        return table.release();
    }
    auto table = std::make_unique<LabeledMatrixTable>(values.release(), currentWorkfile(),
                                                      &columnLabels, &rowLabels, &title, true);
    if (errorPending())
        return nullptr;
    return table.release();
}

// Copies the stored final mean into a vector the caller owns. Without estimates or a stored mean
// it sets an error and leaves the target alone, so callers must test for a pending error before
// using the target.
void StateSpace::copyFinalStateVector(Vector &target)
{
    if (errorPending())
        return;
    if (estimated == 0 || !finalStateMean) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return;
    }
    // The shorter length wins: a target of 2 for 3 states receives the first two, and a longer
    // target keeps its own values past the last state.
    const int m = std::min(target.length(), finalStateMean->length());
    for (int i = 0; i < m; ++i)
        target.storage()[i] = finalStateMean->storage()[i];
}

// The covariance counterpart of copyFinalStateVector, with the same error and the same rule for
// differing sizes: only the leading block common to both is copied.
void StateSpace::copyFinalStateCovariance(TriangularMatrix &target)
{
    if (errorPending())
        return;
    if (estimated == 0 || !finalStateVar) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return;
    }
    const int m = std::min(target.rowCount(), finalStateVar->rowCount());
    // With i starting at j, each element of the symmetric matrix is copied once, smaller index
    // first.
    for (int j = 0; j < m; ++j)
        for (int i = j; i < m; ++i)
            *target.elementAddress(j, i) = *finalStateVar->elementAddress(j, i);
}

viewObject *StateSpace::makeStateVectorView(bool vector, bool initial)
{
    if (errorPending())
        return nullptr;
    // Only the final state insists on estimates. The initial state can also be shown before
    // estimation, from the prior that a fresh handler works out below.
    if (!initial && estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    const vstring title = vstring(initial ? "Initial State " : "Final State ") +
                          (vector ? "Vector" : "Covariance Matrix");
    std::unique_ptr<BaseMatrix> shown;
    // Stored results are copied, so the table can own its matrix without touching the object's.
    // The other branch is reached only for the initial state, since a final state without
    // estimates has already returned; a final state whose stored moments are absent gets its error
    // from the copy method.
    if (estimated != 0 && (initial ? initStateMean && initStateVar : true)) {
        if (initial)
            shown = vector ? std::unique_ptr<BaseMatrix>(std::make_unique<Vector>(*initStateMean))
                           : std::make_unique<TriangularMatrix>(*initStateVar);
        else if (vector) {
            auto made = std::make_unique<Vector>(stateCount);
            copyFinalStateVector(*made);
            shown = std::move(made);
        } else {
            auto made = std::make_unique<TriangularMatrix>(stateCount);
            copyFinalStateCovariance(*made);
            shown = std::move(made);
        }
    } else {
        // Both prior moments must exist even though only one is shown; if either is absent the
        // method returns null without setting an error itself.
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        if (errorPending() || !handler->priorMean || !handler->priorVariance)
            return nullptr;
        if (vector)
            shown = std::make_unique<Vector>(*handler->priorMean);
        else
            shown = std::make_unique<TriangularMatrix>(*handler->priorVariance);
    }
    if (errorPending())
        return nullptr;
    const vstring rowLabels(stateNames);
    // A vector has a single column and gets no heading; the covariance repeats the state names
    // across.
    const vstring columnLabels = vector ? vstring() : rowLabels;
    auto table = std::make_unique<LabeledMatrixTable>(shown.release(), currentWorkfile(),
                                                      &columnLabels, &rowLabels, &title, true);
    if (errorPending())
        return nullptr;
    return table.release();
}

viewObject *StateSpace::makeResidualMomentView(bool correlation, bool standardized)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    // Made before the scope so that it outlives it. The order is at least 1 even when there are no
    // signals.
    auto moments = std::make_unique<TriangularMatrix>(std::max(signalCount, 1));
    {
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        // residualMoments copies into this matrix, so nothing shown later depends on the handler
        // or its filter.
        if (!errorPending() && handler->kalmanFilter) {
            moments = std::make_unique<TriangularMatrix>(signalCount);
            handler->residualMoments(*moments, correlation, standardized);
        }
    }
    if (errorPending())
        return nullptr;
    const vstring title =
        vstring("Residual ") + (correlation ? "Correlation" : "Covariance") + " Matrix";
    const vstring labels(signalNames);
    auto table = std::make_unique<LabeledMatrixTable>(moments.release(), currentWorkfile(), &labels,
                                                      &labels, &title, true);
    if (errorPending())
        return nullptr;
    return table.release();
}

viewObject *StateSpace::makeWaldTest(const vstring &restrictions)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    // The test needs the coefficient covariance, so a model with no coefficients to estimate gets
    // its own error, distinct from the one for missing estimates.
    if (coefCount == 0 || !coefCov) {
        setErrorWithText(errNoCoefficients, vstring(), vstring("in state space"));
        return nullptr;
    }
    // An unnamed object is titled "SSpace: Untitled".
    const vstring name = nameText();
    const vstring title = "SSpace: " + (name.isEmpty() ? vstring("Untitled") : name);
    std::unique_ptr<DenseTable> table;
    {
        // The restrictions are tested inside the coefficient scope. The table may come back null
        // with no error pending, and makeSystemView treats that as nothing to show.
        EstimatedCoefficientScope bracket(*this);
        table = computeWaldTest(restrictions, *coefCov, vstring(coefNames).trimmed().upperCased(),
                                0, title);
    }
    if (errorPending())
        return nullptr;
    return table.release();
}

nobject *StateSpace::makeRepresentationText(int mode)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    // Mode 0 puts the coefficient values into the equations; any other mode puts in placeholders.
    const auto form = mode != 0 ? SubstitutionForm::placeholders : SubstitutionForm::values;
    const vstring names = vstring(coefNames).trimmed().upperCased();
    auto text = std::make_unique<TextObject>(representationCapacity);
    {
        EstimatedCoefficientScope bracket(*this);
        // Walks the specification line by line, passing over empty lines, until no line is left or
        // an error is pending.
        for (std::optional<vstring> line = firstLine(skipEmptyLines); line && !errorPending();
             line = readLine(skipEmptyLines, 0)) {
            // The whole line is upper-cased, not just its keyword, so that it agrees with the
            // upper-cased coefficient names; the resulting text is in upper case too.
            const vstring upper = line->upperCased();
            command words(upper);
            const vstring first = words.nextToken();
            if (!isSpecificationLine(first))
                continue;
            const std::string_view keyword = first.view();
            // Error declarations, variances and priors are no equations of a model.
            if (keyword == "@EVAR" || keyword == "@ENAME" || keyword == "@MPRIOR" ||
                keyword == "@VPRIOR")
                continue;
            // Taking the first word has already moved the reader past the keyword, so the
            // remainder is the bare equation: "@STATE SV1 = SV1(-1)" leaves "SV1 = SV1(-1)". A
            // line without either keyword is a signal equation that begins with its first word, so
            // it is kept whole.
            const vstring rest =
                keyword == "@STATE" || keyword == "@SIGNAL" ? words.remainder().trimmed() : upper;
            SpecificationLineParts parts;
            splitSpecificationLine(rest, parts);
            if (errorPending())
                break;
            // The equation is rebuilt from just the name and the expression, so nothing else on
            // the line reaches the text, and an empty line is appended after each equation.
            const vstring equation = parts.name + " = " + parts.expression;
            text->appendLine(substituteCoefficients(equation, names, form).trimmed());
            text->appendLine(std::string_view());
        }
    }
    if (errorPending())
        return nullptr;
    text->trimBuffer();
    return text.release();
}

viewObject *StateSpace::makeEndogenousSheet()
{
    std::unique_ptr<series_list> group = makeSignalGroup();
    if (!group)
        return nullptr;
    // The sheet reads the series when shown and owns the group.
    auto sheet = std::make_unique<GroupDisplaySheet>(*group.release(), currentWorkfile(), true);
    if (errorPending())
        return nullptr;
    return sheet.release();
}

viewObject *StateSpace::makeEndogenousGraph()
{
    // Returns null without setting an error itself when there is no signal group, no workfile or
    // no current sample.
    std::unique_ptr<series_list> group = makeSignalGroup();
    const workfile *wf = currentWorkfile();
    if (!group || !wf || !wf->currentSample())
        return nullptr;
    // The two vectors run in parallel: entry i of each belongs to group member i.
    std::vector<const series *> members;
    std::vector<vstring> memberNames;
    for (int i = 0; i < group->count(); ++i) {
        members.push_back(dynamic_cast<const series *>(group->getMember(i)));
        memberNames.push_back(group->getMemberText(i));
    }
    GraphBuilder &builder = graphBuilder();
    // The builder identifies the graph by number; the type must be set before finishGraph hands
    // over the finished view.
    const int graph = builder.makeLineGraph(members, memberNames, *wf->currentSample(), -1);
    builder.setGraphType(graph, graphTypeLine);
    return builder.finishGraph(graph).release();
}

// --- Dispatch ---

viewObject *StateSpace::makeSystemView(int code, bool report)
{
    // The structure views have no entry of their own: they are attached under the output view when
    // estimated is exactly 1 and under the specification view otherwise.
    const int estimatedOrNot = estimated == 1 ? stateSpaceViewOutput : stateSpaceViewSpecification;
    switch (code) {
    case stateSpaceViewStructure:
    case stateSpaceViewCovarianceDescription:
    case stateSpaceViewCoefficientValues:
    case stateSpaceViewCovarianceValues: {
        // Two flags cover the four codes; stateSpaceViewCovarianceDescription, for one, gives
        // coefficients false and description true. The date text passed on is empty, so a
        // time-varying system asks for its observation or uses the first of the sample.
        const bool coefficients =
            code == stateSpaceViewStructure || code == stateSpaceViewCoefficientValues;
        const bool description =
            code == stateSpaceViewStructure || code == stateSpaceViewCovarianceDescription;
        return attachView(estimatedOrNot, makeStructureView(coefficients, description, vstring()),
                          nullptr, report);
    }
    case stateSpaceViewWald: {
        // A failed or empty test attaches nothing; an error stays pending for the window.
        viewObject *view = makeWaldTest(vstring());
        return view ? attachView(stateSpaceViewOutput, view, nullptr, report) : nullptr;
    }
    case stateSpaceViewResidualCorrelation:
    case stateSpaceViewResidualCovariance:
        return attachView(code,
                          makeResidualMomentView(code == stateSpaceViewResidualCorrelation, true),
                          nullptr, report);
    case stateSpaceViewEndogenous:
        return attachView(code, makeEndogenousSheet(), viewButtonBar(groupSheetBarString), report);
    case stateSpaceViewEndogenousGraph: {
        viewObject *view = makeEndogenousGraph();
        // Without a graph layer the builder records the graph and shows none.
        if (!view && !errorPending())
            return nullptr;
        return attachView(code, view, nullptr, report);
    }
    // The comparison with stateSpaceViewInitialStateCovariance tells initial from final, so both
    // initial codes must be numbered no higher than it and both final codes above it.
    case stateSpaceViewInitialStateVector:
    case stateSpaceViewInitialStateCovariance:
    case stateSpaceViewFinalStateVector:
    case stateSpaceViewFinalStateCovariance:
        return attachView(code,
                          makeStateVectorView(code == stateSpaceViewInitialStateVector ||
                                                  code == stateSpaceViewFinalStateVector,
                                              code <= stateSpaceViewInitialStateCovariance),
                          nullptr, report);
    // Making a model yields no view, so null is the normal result here, not a sign of failure.
    case stateSpaceViewMakeModel:
        (void)makeModel({}, vstring());
        return nullptr;
    default:
        return nullptr;
    }
}

// Keep this list in step with the switch in runSystemViewCommand. The two residual codes are
// accepted here although that switch returns null for them.
bool StateSpace::isSystemViewCommand(int code)
{
    return code == stateSpaceViewStructure || code == stateSpaceViewCovarianceDescription ||
           code == stateSpaceViewWald || code == stateSpaceViewResidualCorrelation ||
           code == stateSpaceViewResidualCovariance || code == stateSpaceViewEndogenous ||
           code == stateSpaceViewFinalState || code == stateSpaceViewInitialState ||
           code == stateSpaceProcMakeModel;
}

// The code is both input and output: on return it names the view that was actually chosen, which
// can differ from the command's code because options select variants.
viewObject *StateSpace::runSystemViewCommand(int &code, std::span<const vstring> given,
                                             const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    switch (code) {
    case stateSpaceViewStructure:
    case stateSpaceViewCovarianceDescription: {
        // The options alone decide, whichever of the two codes came in: C asks for covariances
        // instead of coefficients, V for values instead of descriptions.
        const bool c = hasOptionWord(given, "C");
        const bool v = hasOptionWord(given, "V");
        // Relies on four consecutive codes in the order coefficient description, covariance
        // description, coefficient values, covariance values. C alone adds 1, V alone 2 and both
        // 3; renumbering them would report the wrong view.
        code = stateSpaceViewStructure + (c ? 1 : 0) + (v ? 2 : 0);
        return makeStructureView(!c, !v, arguments);
    }
    case stateSpaceViewWald:
        code = stateSpaceViewOutput;
        return makeWaldTest(arguments);
    case stateSpaceViewEndogenous:
        // Without G the code stays as it came in, since it already names the sheet.
        if (hasOptionWord(given, "G")) {
            code = stateSpaceViewEndogenousGraph;
            return makeEndogenousGraph();
        }
        return makeEndogenousSheet();
    case stateSpaceViewFinalState:
    case stateSpaceViewInitialState: {
        // Must be read before the code is overwritten two lines below.
        const bool initial = code == stateSpaceViewInitialState;
        const bool covariance = hasOptionWord(given, "C");
        // Each covariance code has to follow its vector code directly, since option C just adds 1.
        code = (initial ? stateSpaceViewInitialStateVector : stateSpaceViewFinalStateVector) +
               (covariance ? 1 : 0);
        return makeStateVectorView(!covariance, initial);
    }
    case stateSpaceProcMakeModel:
        (void)makeModel(given, arguments);
        return nullptr;
    default:
        // RESIDCOR and RESIDCOV are shown through makeView by the command layer.
        return nullptr;
    }
}

} // namespace zolvin
