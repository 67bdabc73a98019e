// ss_output.cpp: the estimation output of a state-space object, its coefficient covariance
// view, and the gradients of the log likelihood at the estimates: summary, spreadsheet, graph
// and the series of MAKEGRADS.
#include "statespace/ss_handler.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/views/graph_builder.h"
#include "equation/views/test_dialogs.h"
#include "numeric/dist/distributions.h"
#include "numeric/matrix/matrix.h"
#include "output/cell.h"
#include "output/dense_table.h"
#include "output/labeled_tables.h"
#include "series/series.h"
#include "series/series_list.h"
#include "statespace/state_space.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The names of a list the object keeps. A list damaged in its file (a stray
// parenthesis) gives the names before the fault, and no error: the view is
// still shown, with the rest of the names blank.
std::vector<vstring> outputWords(const vstring &text)
{
    // A token loop ends at the first empty token or at an error. The words gathered so far are
    // returned either way, so the result can be shorter than the count the object holds, and a
    // caller must check the index before it uses a name.
    std::vector<vstring> words;
    // An error that was pending before the call is left alone: without this early return the drop
    // after the loop could discard an error that belongs to the caller.
    if (errorPending())
        return words;
    command scan(text);
    for (vstring word = scan.nextToken(); !word.isEmpty() && !errorPending();
         word = scan.nextToken())
        words.push_back(word);
    (void)dropRecoverableError();
    // After a drop that fails the error is still pending, but the words are returned all the same.
    return words;
}

// Title line shared by the estimation output and the gradient summary; an object without a name is
// shown as Untitled.
vstring objectTitle(const StateSpace &space)
{
    vstring name = space.nameText();
    return "Sspace: " + (name.isEmpty() ? vstring("Untitled") : name.toOutputCase());
}

// An estimate, its standard error, z and probability in columns 1-4 of the row.
void writeTestRow(DenseTable &table, int row, const vstring &name, double estimate, double se)
{
    // z and p start as NA and stay so when the standard error is unknown, so the row then shows
    // its name and estimate with NA in the other columns.
    double z = naValue;
    double p = naValue;
    if (!std::isnan(se)) {
        // The call fills z through the pointer and returns the probability. An error it raises for
        // one row is dropped, because a pending error would otherwise outlast the row and stop the
        // work that follows.
        p = normalTestProbability(estimate, se, &z, 0);
        (void)dropRecoverableError();
    }
    (void)table.setTextWithFlags(0, row, name, cellCentred);
    // The number format of the estimate, its error and z is the same -9.0; the probability has its
    // own, 6.4.
    table.setNumberWithFlags(1, row, estimate, -9.0, cellRightJustified);
    table.setNumberWithFlags(2, row, se, -9.0, cellRightJustified);
    table.setNumberWithFlags(3, row, z, -9.0, cellRightJustified);
    table.setNumberWithFlags(4, row, p, 6.4, cellRightJustified);
}

// The first letter of the heading chooses the second one: "Coefficient" gives "Std. Error", and
// "Final State" gives "Root MSE". A new heading that starts with C would therefore get "Std.
// Error" too.
void headerRow(DenseTable &table, int row, const char *first)
{
    (void)table.setCStringWithFlags(1, row, first, cellRightJustified);
    (void)table.setCStringWithFlags(2, row, first[0] == 'C' ? "Std. Error" : "Root MSE",
                                    cellRightJustified);
    (void)table.setCStringWithFlags(3, row, "z-Statistic", cellRightJustified);
    (void)table.setCStringWithFlags(4, row, "Prob.  ", cellRightJustified);
}

// Error 24 or 635 of a gradient computation without coefficients.
void reportNoCoefficients(const StateSpace &space)
{
    // With estimated at 1 the object simply has no coefficients; with another value the message
    // asks for the object to be initialized instead.
    if (space.estimated == 1)
        setErrorWithText(errNoCoefficients, vstring(), vstring("in state space"));
    else
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"),
                         vstring(". Please initialize sspace."));
}

} // namespace

// --- Output table ---

std::unique_ptr<DenseTable> StateSpace::makeOutputTable()
{
    // Builds the table from top to bottom with one running row index: title, messages,
    // coefficients, final state, then the likelihood statistics. Nothing is computed by the filter
    // here; the values are those stored in the object.
    if (errorPending())
        return nullptr;
    // Just 0 is refused. Other values of estimated go on, so results can be shown that the
    // gradient summary would call invalid estimates.
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"), vstring());
        return nullptr;
    }
    const int m = stateCount;
    const int k = coefCount;
    // The table is created before its text is laid out, so this is a generous estimate and the
    // unused rows are hidden at the end. Each message adds one row per 40 characters and one more:
    // a message of 100 characters adds 100 / 40 + 1 = 3. Any new block of rows must fit in this
    // sum.
    int rows = 7 * (m + signalCount + evarCount) + k + 40;
    for (const vstring &line : messages)
        rows += static_cast<int>(line.length()) / 40 + 1;
    auto table = std::make_unique<DenseTable>(5, rows, 110, false);
    table->setColumnWidth(0, 180);
    table->setColumnWidth(4, 90);
    int row = 0;
    (void)table->setTextWithFlags(0, row++, objectTitle(*this), 0);
    // Empty messages take no row. The date line hangs on the message with index 0, so it is left
    // out when that message is empty, even if later ones have text.
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (messages[i].isEmpty())
            continue;
        table->writeWrappedText(row, messages[i]);
        ++row;
        if (i == 0) {
            const auto when = static_cast<std::time_t>(estimatedAt);
            (void)table->setTextWithFlags(
                0, row++, "Date: " + formatDate(when) + "   Time: " + formatTimeOfDay(when), 0);
        }
    }
    // Both the count and the vector are needed, as the loop reads k values from its storage. The
    // covariance is optional: without it the estimates appear with NA errors.
    if (k > 0 && coefs) {
        table->addDoubleRule(row++);
        headerRow(*table, row++, "Coefficient");
        table->addDoubleRule(row++);
        const std::vector<vstring> names = outputWords(vstring(coefNames));
        for (int i = 0; i < k; ++i, ++row) {
            // A stored covariance may be smaller than the coefficient list (a damaged file).
            const double *cell = coefCov ? coefCov->elementAddress(i, i) : nullptr;
            const double v = cell ? *cell : naValue;
            // A negative variance is no variance: its standard error is unknown, not 0.
            const double se = std::isnan(v) || v < 0.0 ? naValue : std::sqrt(v);
            writeTestRow(*table, row,
                         i < static_cast<int>(names.size())
                             ? names[static_cast<std::size_t>(i)].upperCased()
                             : vstring(),
                         coefs->storage()[i], se);
        }
    }
    table->addDoubleRule(row++);
    headerRow(*table, row++, "Final State");
    table->addDoubleRule(row++);
    // State names are looked up by position, as the coefficient names are, and a missing one
    // leaves the name cell blank while the numbers still appear.
    const std::vector<vstring> states = outputWords(vstring(stateNames));
    for (int j = 0; j < m; ++j, ++row) {
        // The mean and the variance are tested separately, so a row can show a mean without its
        // error, or NA for both when neither is stored.
        const double mean = finalStateMean ? finalStateMean->storage()[j] : naValue;
        const double *cell = finalStateVar ? finalStateVar->elementAddress(j, j) : nullptr;
        double v = cell ? *cell : naValue;
        // A negative variance becomes 0 here, so the root MSE is shown as 0; the coefficient rows
        // above show NA in that case. An unknown variance stays NA.
        if (!std::isnan(v) && v < 0.0)
            v = 0.0;
        writeTestRow(*table, row,
                     j < static_cast<int>(states.size())
                         ? states[static_cast<std::size_t>(j)].upperCased()
                         : vstring(),
                     mean, std::isnan(v) ? naValue : std::sqrt(v));
    }
    table->addDoubleRule(row++);
    // The criteria are divided by the number of informative observations. With log likelihood
    // -100, k = 3 and n = 50: Akaike is (200 + 6) / 50 = 4.12, Schwarz (3 * 3.912 + 200) / 50 =
    // 4.235 and Hannan-Quinn (6 * 1.364 + 200) / 50 = 4.164.
    const double n = informativeObs;
    // The count must be at least 1 because n is the divisor; otherwise, or with an unknown
    // likelihood, the three criteria are NA.
    const bool valid = !std::isnan(logLikelihood) && informativeObs >= 1;
    const double aic = valid ? (-2.0 * logLikelihood + 2.0 * k) / n : naValue;
    const double sc = valid ? (k * std::log(n) - 2.0 * logLikelihood) / n : naValue;
    const double hq = valid ? (2.0 * k * std::log(std::log(n)) - 2.0 * logLikelihood) / n : naValue;
    // Each entry is one printed row: a statistic in columns 0 and 1 and a criterion in columns 2
    // and 4. Only the left value carries its own format, since the two counts are printed
    // differently from the likelihood.
    const struct {
        const char *left;
        double value;
        double spec;
        const char *right;
        double criterion;
    } lines[] = {
        {"Log likelihood", logLikelihood, -9.0, "     Akaike info criterion", aic},
        {"Parameters", static_cast<double>(k), 9.0, "     Schwarz criterion", sc},
        {"Diffuse priors", static_cast<double>(diffuseCount), 9.0, "     Hannan-Quinn criter.", hq},
    };
    for (const auto &line : lines) {
        (void)table->setCStringWithFlags(0, row, line.left, 0);
        table->setNumberWithFlags(1, row, line.value, line.spec, cellRightJustified);
        (void)table->setCStringWithFlags(2, row, line.right, 0);
        table->setNumberWithFlags(4, row, line.criterion, -9.0, cellRightJustified);
        ++row;
    }
    table->addDoubleRule(row++);
    // Row now stands just past the closing rule, so the spare rows of the estimate made at the
    // start disappear.
    table->hideRowsFrom(row);
    return table;
}

// The caller takes over the returned object. Unlike the output table this view does not ask for
// the estimated state, just for coefficients and a stored covariance.
viewObject *StateSpace::makeCoefficientCovarianceView()
{
    if (errorPending())
        return nullptr;
    if (coefCount == 0 || !coefCov) {
        setErrorWithText(errNoCoefficients, vstring(), vstring("in state space"));
        return nullptr;
    }
    // One label list serves rows and columns alike, as the matrix is symmetric; its order must be
    // that of the coefficients in the covariance.
    const vstring labels = vstring(coefNames).trimmed().upperCased();
    const vstring title("Coefficient Covariance Matrix");
    // The view is given a matrix constructed from the stored one, not the pointer the state-space
    // object holds, so a new estimation can replace its covariance while the view is open.
    return new LabeledMatrixTable(new TriangularMatrix(*coefCov), currentWorkfile(), &labels,
                                  &labels, &title, true);
}

// --- Gradients ---

std::unique_ptr<series_list> SSHandler::makeGradientSeries(const vstring &names, bool temporary)
{
    // Runs in three stages: compute the scores, make one series per coefficient, then copy the
    // scores in. The scores come first, so a failed computation creates no series. A null result
    // means failure.
    if (errorPending())
        return nullptr;
    if (coefficientCount == 0) {
        reportNoCoefficients(*space);
        return nullptr;
    }
    // The preparation must come before scoreColumns, which is handed *scoreMatrix; the error check
    // between them keeps a failed preparation from being dereferenced.
    prepareScoreMatrix();
    if (errorPending())
        return nullptr;
    scoreColumns(*scoreMatrix, false);
    if (errorPending())
        return nullptr;
    auto group = std::make_unique<series_list>(30);
    workfile *wf = currentWorkfile();
    command scan(names);
    // The counter lives outside the loop and is passed by address to makeUniqueName, so its value
    // carries over from one generated name to the next.
    int counter = 1;
    for (int i = 0; i < coefficientCount && !errorPending(); ++i) {
        vstring name = scan.nextToken();
        // Temporary series take the token merely as their member text, so neither a name is
        // generated nor the lead and lag test applied. The gradients view uses this form,
        // MAKEGRADS the other.
        if (temporary) {
            (void)group->insertMember(new series(), 0, true, -1, true, &name);
            continue;
        }
        // Names may run out before the coefficients do: with three coefficients and the list "A",
        // the first series is A and the other two get generated GRAD names.
        if (name.isEmpty() && wf)
            name = wf->makeUniqueName("GRAD", &counter);
        name.upperCaseOutsideQuotes();
        // findChar gives 0 when the character is absent. A parenthesis marks a lead or lag such as
        // X(-1), which cannot be the target of an output.
        if (name.findChar('(') != 0) {
            setErrorWithText(errNotAllowed, vstring("Leads and lags"),
                             vstring("in output series list"));
            return nullptr;
        }
        (void)group->addOutputSeries(name, false);
    }
    if (errorPending())
        return nullptr;
    const int first = estimationSample->first();
    const int rows = observationCount();
    for (int i = 0; i < group->count(); ++i) {
        // The break test is made once per series, before it is touched. An error already pending
        // is kept and not replaced by the break code.
        if (pumpAndCheckBreak() != 0 || errorPending()) {
            if (!errorPending())
                setErrorCode(errUserBreak);
            return nullptr;
        }
        auto *target = dynamic_cast<series *>(group->getMember(i));
        if (!target)
            continue;
        double *values = target->elementAddress(0, 0);
        // The whole series is cleared first. An existing series may hold older values, and
        // observations outside the sample must read NA and not keep them.
        for (int obs = 0; obs < target->length(); ++obs)
            values[obs] = naValue;
        // Score t belongs to observation first + t: with first = 10, t = 2 goes to values[12].
        // Excluded observations keep NA, and the length test stops writes past the end of a
        // shorter series. The matrix is read at i + 1, so the coefficient with index 0 has its
        // scores at index 1.
        for (int t = 0; t < rows; ++t)
            if (first + t < target->length() && estimationSample->isIncluded(first + t))
                values[first + t] = *scoreMatrix->elementAddress(i + 1, t);
        // The values were written through a raw pointer, so the series has to be told of the
        // change.
        target->markModified();
    }
    return group;
}

// Computes the summed gradient, multiplies it by the coefficient covariance for the Newton
// direction, and prints sum, mean and direction for each coefficient. It works on the handler's
// current coefficients, so the caller sets up their scope.
std::unique_ptr<DenseTable> SSHandler::gradientSummaryTable()
{
    if (errorPending())
        return nullptr;
    const int k = coefficientCount;
    if (k == 0) {
        reportNoCoefficients(*space);
        return nullptr;
    }
    // Slot 0 holds the number of observations and must be set before gradientVector is called; it
    // also divides the sums later. The gradient of coefficient i is read from slot i + 1, hence
    // the size k + 1.
    Vector g(k + 1);
    g.storage()[0] = observationCount();
    gradientVector(g, true);
    if (errorPending())
        return nullptr;
    // The direction stays NA without a covariance of matching size; the size test also keeps the
    // loops inside the matrix.
    std::vector<double> newton(static_cast<std::size_t>(k), naValue);
    if (space->coefCov && space->coefCov->rowCount() == k)
        for (int i = 0; i < k; ++i) {
            // Column i of the covariance times the gradient. For the covariance rows (2, 1) and
            // (1, 3) and the gradient (1, -1), the direction is 2 - 1 = 1 for the first
            // coefficient and 1 - 3 = -2 for the second.
            double sum = 0.0;
            for (int j = 0; j < k; ++j)
                sum += *space->coefCov->elementAddress(j, i) * g.storage()[j + 1];
            newton[static_cast<std::size_t>(i)] = sum;
        }
    // Eight rows are fixed when the heading takes one line, and each coefficient adds one; the
    // remaining two are spare and are hidden at the end.
    auto table = std::make_unique<DenseTable>(4, k + 10, 110, false);
    table->setColumnWidth(0, 150);
    int row = 0;
    table->writeWrappedText(row,
                            vstring("Gradients of the objective function at ") +
                                (space->estimated == 1 ? "estimated parameters"
                                                       : "current parameters (invalid estimates)"));
    ++row;
    (void)table->setTextWithFlags(0, row++, objectTitle(*space), 0);
    (void)table->setCStringWithFlags(0, row++, "Method: Maximum likelihood", 0);
    (void)table->setTextWithFlags(0, row++,
                                  vstring("Computed using ") +
                                      (space->fastDerivatives == 1 ? "fast" : "accurate") +
                                      " numeric derivatives",
                                  0);
    table->addDoubleRule(row++);
    (void)table->setCStringWithFlags(0, row, "Coefficient", cellCentred);
    (void)table->setCStringWithFlags(1, row, "Sum  ", cellRightJustified);
    (void)table->setCStringWithFlags(2, row, "Mean  ", cellRightJustified);
    (void)table->setCStringWithFlags(3, row, "Newton Dir.", cellRightJustified);
    ++row;
    table->addDoubleRule(row++);
    const std::vector<vstring> names = outputWords(vstring(space->coefNames));
    for (int i = 0; i < k; ++i, ++row) {
        // The mean is the sum over slot 0: a sum of 5 over 50 observations is shown as 0.1.
        const double sum = g.storage()[i + 1];
        (void)table->setTextWithFlags(0, row,
                                      i < static_cast<int>(names.size())
                                          ? names[static_cast<std::size_t>(i)].upperCased()
                                          : vstring(),
                                      cellCentred);
        table->setNumberWithFlags(1, row, sum, -9.0, cellRightJustified);
        table->setNumberWithFlags(2, row, sum / g.storage()[0], -9.0, cellRightJustified);
        table->setNumberWithFlags(3, row, newton[static_cast<std::size_t>(i)], -9.0,
                                  cellRightJustified);
    }
    table->addDoubleRule(row++);
    table->hideRowsFrom(row);
    return table;
}

// Makes the gradients as temporary series and shows them either as a table with a row per
// observation or as a multiple graph. The series go with the local group on return; the caller
// owns the view.
viewObject *StateSpace::makeGradientsView(bool tableWanted)
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("Sspace"),
                         vstring(". Please initialize sspace estimates"));
        return nullptr;
    }
    if (coefCount == 0) {
        setErrorWithText(errNoCoefficients, vstring(), vstring("in state space"));
        return nullptr;
    }
    const vstring title("Gradients of the likelihood function");
    // The scope must be opened before the handler is made and last through the score computation,
    // so that both work at the estimates. Here it lasts until the function returns.
    EstimatedCoefficientScope bracket(*this);
    handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
    std::unique_ptr<series_list> group = handler->makeGradientSeries(vstring(coefNames), true);
    if (!group)
        return nullptr;
    // This refers to a sample inside the handler, so the handler must not be replaced or released
    // before the view is finished.
    const sample &estimation = *handler->estimationSample;
    const std::vector<vstring> names = outputWords(vstring(coefNames));
    const int k = group->count();
    if (tableWanted) {
        const int rows = estimation.included();
        auto table = std::make_unique<DenseTable>(k + 1, rows + 1, 110, false);
        table->setTitle(title);
        (void)table->setTextWithFlags(0, 0, vstring("obs"), 0);
        for (int i = 0; i < k; ++i)
            (void)table->setTextWithFlags(i + 1, 0, names[static_cast<std::size_t>(i)],
                                          cellRightJustified);
        for (int t = 0; t < rows; ++t) {
            const int obs = estimation.first() + t;
            (void)table->setTextWithFlags(0, t + 1, observationLabel(obs), 0);
            for (int i = 0; i < k; ++i)
                table->setNumberWithFlags(i + 1, t + 1, group->memberValue(i, obs), -9,
                                          cellRightJustified);
        }
        return table.release();
    }
    // The graph: the gradient series over the observations where none is NA.
    sample plotted(estimation);
    // The spans look straight into the storage of the series, so the group has to stay alive and
    // unchanged while missing observations are excluded.
    SeriesColumnVector columns;
    for (int i = 0; i < k; ++i)
        if (const auto *s = dynamic_cast<const series *>(group->getMember(i)))
            columns.add(std::span<const double>(s->elementAddress(0, 0),
                                                static_cast<std::size_t>(s->length())),
                        0);
    (void)plotted.excludeMissing(columns, nullptr, 0, 0, 9999);
    // These pointers are borrowed from the group, which is destroyed on return; finishGraph is
    // called before that.
    std::vector<const series *> members;
    for (int i = 0; i < k; ++i)
        members.push_back(dynamic_cast<const series *>(group->getMember(i)));
    // The parent is made first because the line graphs and the title are attached to it by its
    // number.
    GraphBuilder &builder = graphBuilder();
    const int parent = builder.makeMultipleGraph();
    (void)builder.makeLineGraph(members, names, plotted, parent);
    builder.addTextAt(parent, title, 0, 0, 24, 0, 0);
    return builder.finishGraph(parent).release();
}

// Objects whose estimates are not valid are accepted here: the heading of the table then says that
// the current parameters were used. A failure of the table comes back as null.
viewObject *StateSpace::makeGradientSummary()
{
    if (errorPending())
        return nullptr;
    if (coefCount == 0) {
        reportNoCoefficients(*this);
        return nullptr;
    }
    EstimatedCoefficientScope bracket(*this);
    handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
    return handler->gradientSummaryTable().release();
}

// Writes the gradients to named series and, with an N= option, puts them into the workfile as a
// group too.
void StateSpace::makeGradients(const vstring &names, std::span<const vstring> given)
{
    if (errorPending())
        return;
    if (coefCount == 0) {
        reportNoCoefficients(*this);
        return;
    }
    // The group is declared outside the block so that it survives the scope object, which ends
    // before the workfile window is redrawn.
    std::unique_ptr<series_list> group;
    {
        EstimatedCoefficientScope bracket(*this);
        handler = std::make_unique<SSHandler>(this, ssHandlerEstimationMode);
        group = handler->makeGradientSeries(names, false);
    }
    if (!group)
        return;
    group->markMembersModified();
    redrawWorkfileWindow();
    // The first N= option with a name after it decides, and later ones are not looked at. The
    // prefix is matched in either case, but the name is taken from the option as typed. Without
    // such an option the group object is dropped.
    for (const vstring &option : given) {
        const vstring upper = option.upperCased();
        if (upper.left(2) != "N=" || option.mid(3).trimmed().isEmpty())
            continue;
        if (!group->rename(option.mid(3).trimmed(), true, true)) {
            showErrorIfAny();
            return;
        }
        // The pointer is released only once the workfile has taken the group; if there is no
        // workfile or it refuses, the group is deleted here.
        if (currentWorkfile() && currentWorkfile()->addObject(group.get()))
            (void)group.release();
        return;
    }
}

} // namespace zolvin
