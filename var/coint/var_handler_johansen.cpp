// var_handler_johansen.cpp: the Johansen reduced-rank regression on the VAR handler: the term
// lists of a trend case (also the regressors of a VEC), the moment sums over the estimation
// sample, the eigenproblem and the log determinant of the residual covariance by rank.
#include "core/dates/sample.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "var/coint/johansen.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The member's lag as a term suffix: "" for 0, else "(lag)".
std::string handlerLagSuffix(int lag)
{
    return lag == 0 ? std::string() : "(" + std::to_string(lag) + ")";
}

// The T x columns matrix of the first `columns` members of the list over the
// sample's included observations.
Matrix handlerSampleData(const series_list &list, int columns, const sample &smpl)
{
    const int rows = smpl.included();
    // An empty list is a normal case here: trend cases A and B without lags or exogenous names
    // leave no short-run terms.
    if (columns <= 0 || rows <= 0)
        return Matrix();
    Matrix data(columns, rows);
    for (int col = 0; col < columns; ++col) {
        const var_list::MemberColumn column = list.memberColumn(col);
        int row = 0;
        // Excluded observations are skipped, so the matrix rows are consecutive even where the
        // sample has gaps; the bound on row keeps the writes inside the matrix.
        for (int obs = smpl.first(); obs <= smpl.last() && row < rows; ++obs) {
            if (!smpl.isIncluded(obs))
                continue;
            const double *value = column.at(obs);
            *data.elementAddress(col, row++) = value ? *value : naValue;
        }
    }
    return data;
}

} // namespace

// Counts the leading terms of levelList that enter the eigenproblem: k in cases A, C and E, k + 1
// in B and D, where the constant or the trend is restricted to the relations.
int VARhandler::cointegrationOrder() const
{
    return johansenAugmentedCount(spec.trendCase, endogenous.count());
}

// Fills the three term lists and narrows the estimation sample to match, for the test and for
// buildVECLists alike. A failure leaves the error pending and the lists possibly half filled, so
// callers check errorPending() before using them.
void VARhandler::buildCointegrationTerms()
{
    if (errorPending())
        return;
    if (!dependentList)
        dependentList = std::make_unique<series_list>(30);
    else
        dependentList->clear();
    if (!levelList)
        levelList = std::make_unique<series_list>(30);
    else
        levelList->clear();
    // The lists hold plain pointers to the difference series, so they are emptied before the
    // series themselves are destroyed.
    shortRunList.clear();
    differences.clear();
    // The VAR's sample first: no lag may reach beyond its last observation,
    // which also keeps the lagged terms in proportion to the data.
    if (!assignSampleText())
        return;
    // Observations count from 0, so last() + 1 is the number of observations up to the sample's
    // end. With last() at 54, lag 55 still passes here and 56 is refused; a lag that passes but
    // leaves too little data meets the count check in solveReducedRank.
    if (!lagPairs.empty() && lagPairs.back() > estimationSample->last() + 1) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring(std::string_view("lag " + std::to_string(lagPairs.back()) +
                                                  " leaves no observation")));
        return;
    }
    const int trendCase = spec.trendCase;
    const int kCount = endogenous.count();
    for (int i = 0; i < kCount && !errorPending(); ++i) {
        const int lag = endogenous.memberLag(i);
        auto *level = dynamic_cast<series *>(endogenous.getMember(i));
        if (!level) {
            setErrorWithText(errBadEndogenousList, vstring(), vstring());
            return;
        }
        std::string name(level->nameText().view());
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (char &c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // D(y) at the member's lag: y(t + lag) - y(t + lag - 1).
        auto difference = std::make_unique<series>();
        if (errorPending())
            return;
        const var_list::MemberColumn column = endogenous.memberColumn(i);
        double *target = difference->storage();
        const int length = difference->rowCount();
        for (int obs = 0; obs < length; ++obs) {
            const double *now = column.at(obs);
            // At observation 0 this asks for index -1; a null pointer or an NA on either side
            // makes the difference NA.
            const double *before = column.at(obs - 1);
            target[obs] = now && before && !isNA(*now) && !isNA(*before) ? *now - *before : naValue;
        }
        const vstring differenceText(std::string_view("D(" + name + handlerLagSuffix(lag) + ")"));
        (void)dependentList->insertMember(difference.get(), 0, false, -1, true, &differenceText);
        // The level enters one period before the member: Y at lag 0 becomes Y(-1), and Y(-1)
        // becomes Y(-2). The difference went in at lag 0 because its values already carry the
        // member's lag.
        const vstring levelText(std::string_view(name + handlerLagSuffix(lag - 1)));
        (void)levelList->insertMember(level, lag - 1, false, -1, true, &levelText);
        // The pairs are inclusive ranges: 1 2 4 4 gives the lags 1, 2 and 4.
        for (std::size_t pair = 0; pair + 1 < lagPairs.size() && !errorPending(); pair += 2)
            for (int j = lagPairs[pair]; j <= lagPairs[pair + 1] && !errorPending(); ++j) {
                const vstring text(std::string_view(std::string(differenceText.view()) + "(" +
                                                    std::to_string(-j) + ")"));
                (void)shortRunList.insertMember(difference.get(), -j, false, -1, true, &text);
            }
        // The move keeps the series at the same address, so the list entries stay valid. Entry i
        // belongs to endogenous member i, which buildVECLists relies on when it renames the lagged
        // differences.
        differences.push_back(std::move(difference));
    }
    if (errorPending())
        return;
    const vstring constant("C");
    const vstring trendText("@TREND");
    // The comparison takes in cases C, D and E, which have an unrestricted constant; A and B have
    // none.
    if (trendCase <= johansenCaseE) {
        (void)shortRunList.addSeriesByName(constant, false, true, -1, true, 0, false, false, false,
                                           false);
        if ((trendCase == johansenCaseD || trendCase == johansenCaseE) && !trendSeries) {
            trendSeries.reset(makeTrendSeries());
            if (!trendSeries)
                return;
        }
        if (trendCase == johansenCaseE)
            (void)shortRunList.insertMember(trendSeries.get(), 0, false, -1, true, &trendText);
        if (trendCase == johansenCaseD || trendCase == johansenCaseE)
            (void)levelList->insertMember(trendSeries.get(), 0, false, -1, true, &trendText);
    }
    // The constant must come last: solveReducedRank reads only the first s level terms. In B it is
    // term k + 1 and takes part; in C, D and E it falls beyond s and is left out of the
    // eigenproblem.
    if (trendCase != johansenCaseA)
        (void)levelList->addSeriesByName(constant, false, true, -1, true, 0, false, false, false,
                                         false);
    if (errorPending())
        return;
    vstring exogenousNames(spec.exogenousText.view());
    // The trend case alone decides on the constant, so one among the exogenous names must not
    // enter the list a second time.
    removeConstantTerm(exogenousNames);
    if (!exogenousNames.isEmpty())
        shortRunList.addNameList(exogenousNames, false, true, 1, false, false);
    endogenousCount = kCount;
    shortRunCount = shortRunList.count();
    if (errorPending())
        return;
    // The estimation sample less every observation where a difference or a
    // short-run term is missing (the ends move in).
    (void)estimationSample->excludeMissing(membersAsColumns(shortRunList), nullptr, 0, 0, 9999);
    (void)estimationSample->excludeMissing(membersAsColumns(*dependentList), nullptr, 0, 0, 9999);
    // Counted after both exclusions. With 55 observations and lags 1 1, the difference lacks
    // observation 0 and its lag 0 and 1, so 2 to 54 remain, 53 in all. The endogenous levels need
    // no pass, as a difference at t already requires the value at t - 1.
    results.observationCount = estimationSample->included();
}

void VARhandler::solveReducedRank(Matrix &s01)
{
    if (errorPending())
        return;
    const int kCount = endogenousCount;
    const int s = cointegrationOrder();
    const int t = results.observationCount;
    // With four variables and countLags() at 1 the minimum is 4 * 3 + 3 = 15 observations.
    if (t < kCount * (countLags() + 2) + 3) {
        const std::string detail = "the test has " + std::to_string(t) +
                                   " observations, needs at least " +
                                   std::to_string(kCount * (countLags() + 2) + 3);
        setErrorWithText(errInsufficientObservations, vstring(), vstring(std::string_view(detail)));
        return;
    }
    const sample &smpl = *estimationSample;
    const Matrix dependentData = handlerSampleData(*dependentList, kCount, smpl);
    const Matrix levelData = handlerSampleData(*levelList, s, smpl);
    const Matrix shortRunData = handlerSampleData(shortRunList, shortRunCount, smpl);
    // Needed only during the solution; S01 goes back to the caller, while S00, the eigenvalues,
    // beta and alpha stay in the handler for later steps.
    Matrix s11;
    (void)johansenReducedRank(dependentData, levelData, s, shortRunData, 1.0, s00, s11, s01,
                              eigenvalues, beta, alpha);
}

void VARhandler::computeLogDetByRank(const Matrix &s01)
{
    if (errorPending())
        return;
    const int kCount = endogenousCount;
    const double lnT = std::log(static_cast<double>(results.observationCount));
    // Indexed by rank, hence k + 1 entries; the loop starts at 1, so entry 0 keeps 0.0.
    logDetByRank.assign(static_cast<std::size_t>(kCount + 1), 0.0);
    const int s = s01.columnCount();
    Matrix omega(kCount, kCount);
    std::vector<double> alphaR;
    for (int r = 1; r <= kCount; ++r) {
        // alpha_r = S01 beta_r, beta_r the first r columns of beta (k x r, row-major here).
        alphaR.assign(static_cast<std::size_t>(kCount * r), 0.0);
        for (int row = 0; row < kCount; ++row)
            for (int j = 0; j < r; ++j) {
                double sum = 0.0;
                for (int h = 0; h < s; ++h)
                    sum += *s01.elementAddress(h, row) * *beta.elementAddress(j, h);
                alphaR[static_cast<std::size_t>(row * r + j)] = sum;
            }
        // Omega = S00 - alpha_r alpha_r'.
        for (int row = 0; row < kCount; ++row)
            for (int col = 0; col < kCount; ++col) {
                // Subtracting alpha_r alpha_r' without an inverse between the factors requires
                // beta scaled so that beta' S11 beta is the identity.
                double explained = 0.0;
                for (int j = 0; j < r; ++j)
                    explained += alphaR[static_cast<std::size_t>(row * r + j)] *
                                 alphaR[static_cast<std::size_t>(col * r + j)];
                *omega.elementAddress(col, row) = *s00.elementAddress(col, row) - explained;
            }
        const double det = omega.determinant();
        // Dividing a k x k matrix by T divides its determinant by T^k, so subtracting k ln T gives
        // the log determinant of Omega / T. A determinant that is NA or not positive has no usable
        // logarithm and yields NA.
        logDetByRank[static_cast<std::size_t>(r)] =
            !isNA(det) && det > 0.0 ? std::log(det) - kCount * lnT : naValue;
    }
}

void VARhandler::estimateJohansen()
{
    if (errorPending())
        return;
    logDetByRank.clear();
    // The owner's earlier results go before anything is built, so a failure below does not bring
    // them back.
    owner.clearResults();
    buildCointegrationTerms();
    if (errorPending())
        return;
    // The test's scratch VAR reports the observations it used.
    owner.observationCount = results.observationCount;
    Matrix s01;
    // If this fails, s01 may be empty; computeLogDetByRank then returns at its own error check
    // before reading it.
    solveReducedRank(s01);
    computeLogDetByRank(s01);
}

} // namespace zolvin
