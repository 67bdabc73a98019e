// vec_estimation.cpp: the cointegration services of a VEC: the estimation of its cointegrating
// relations (normalized, or under the VAR's restriction text), its term lists as the regressors
// of the error-correction equations, and their installation at start-up.
#include "var/coint/johansen.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/table.h"
#include "output/text_object.h"
#include "series/series_list.h"
#include "var/johansen_spec.h"
#include "var/var_handler.h"
#include "var/var_object.h"
#include "var/vec_services.h"

#include <memory>
#include <string>

namespace zolvin {

namespace {

// Room of the VEC's own lists: the most endogenous variables a VAR takes.
constexpr int vecListRoom = 30;

// The cointegration layer's answers to the VEC branch of the VAR.
class CointegrationVecServices final : public VecServices {
public:
    bool estimateVECCointegration(VARhandler &handler) override
    {
        return handler.estimateCointegratingRelations();
    }
    bool buildVECLists(VARhandler &handler) override { return handler.buildVECLists(); }
    void writeCointegrationRestrictionSummary(VAR &var, Table &table, int &row) override
    {
        var.writeCointegrationRestrictionSummary(table, row);
    }
};

} // namespace

bool Johansen::estimateRestricted(const VarSpecification &spec, VecRelationEstimates &target)
{
    if (errorPending())
        return false;
    // 1. The restriction text into its free forms; a VAR without one imposes nothing.
    const bool restricted = restrict != 0 && restrictionText != nullptr;
    Matrix betaBasis, betaOffset, alphaBasis;
    if (restricted && !parseRestrictions(betaBasis, betaOffset, alphaBasis, restrictionText))
        return false;
    // 2. The eigen solution on the VEC's own data.
    Design design;
    if (!prepareData(spec, design) ||
        !computeEigenvalues(design.dependent, design.levels, design.shortRun, design.lagCount))
        return false;
    const int r = cointegratingCount;
    const int k = endogenousCount;
    const int s = augmentedCount;
    if (r < 1 || r >= k) {
        setErrorCode(errCointegrationCount);
        return false;
    }
    RestrictedOutcome outcome;
    if (restricted) {
        // 3. The restricted relations by switching.
        if (!estimateRestrictedVEC(betaBasis, betaOffset, alphaBasis, outcome))
            return false;
    } else {
        // 3. The normalized relations: identified, one step, never over-identified, so the LR
        // test has no degrees of freedom (0 with s = k, -r with s = k + 1).
        if (!estimateNormalizedRelations(r, outcome.logLikelihood))
            return false;
        outcome.converged = 1;
        outcome.identified = 1;
        outcome.iterations = 1;
        outcome.degreesOfFreedom = (k + s - r) * r - ((s - r) * r + r * s);
        outcome.lrStatistic = naValue;
    }
    // 4. The deterministic terms of the relations, then everything into the record.
    if (!fitRelationDeterministics(design.levels))
        return false;
    storeVECResults(target, outcome.converged, outcome.identified, outcome.iterations,
                    outcome.degreesOfFreedom, outcome.lrStatistic, outcome.logLikelihood);
    return !errorPending();
}

bool VARhandler::estimateCointegratingRelations()
{
    if (errorPending())
        return false;
    // The VAR's cointegration settings are read, never made or written here.
    const JohansenSpec defaults(&owner);
    Johansen johansen(spec.trendCase);
    johansen.allowRestrictions = 0;
    johansen.loadSpecification(owner.johansenSpec ? *owner.johansenSpec : defaults);
    // The relation settings given with the specification (EC's options) hold
    // over the VAR's.
    if (spec.vecSettings) {
        johansen.restrict = spec.vecSettings->restrict;
        johansen.maxIterations = spec.vecSettings->maxIterations;
        johansen.convergence = spec.vecSettings->convergence;
    }
    // The specification being estimated holds: the settings were copied from
    // the VEC's, but a loaded record keeps no exogenous text in them.
    johansen.trendCase = spec.trendCase;
    johansen.cointegratingCount = spec.cointCount;
    johansen.endogenousCount = endogenous.count();
    johansen.restrictionText = owner.cointRestrictionText.get();
    // A restriction text given with the specification is the one estimated.
    TextObject givenText;
    if (spec.vecSettings && spec.vecSettings->restrictionText) {
        (void)givenText.setText(*spec.vecSettings->restrictionText);
        johansen.restrictionText = &givenText;
    }
    johansen.lagText = std::string(spec.lagText.view());
    vstring exogenousNames(spec.exogenousText.view());
    removeConstantTerm(exogenousNames);
    johansen.exogenousText = std::string(exogenousNames.view());
    auto made = std::make_unique<VecRelationEstimates>();
    if (!johansen.estimateRestricted(spec, *made))
        return false;
    relations = std::move(made);
    return true;
}

vstring VARhandler::endogenousName(int i) const
{
    const nobject *member = endogenous.getMember(i);
    vstring name = member ? member->nameText() : vstring();
    name.upperCaseOutsideQuotes();
    return name;
}

bool VARhandler::buildVECLists()
{
    if (errorPending())
        return false;
    // The lists that point into the series of an earlier build go first.
    regressors.clear();
    levels.reset();
    ownedDependent.reset();
    dependent = &endogenous;
    buildCointegrationTerms();
    if (errorPending())
        return false;
    ownedDependent = std::make_unique<series_list>(vecListRoom);
    ownedDependent->appendMembers(*dependentList);
    levels = std::make_unique<series_list>(vecListRoom);
    levels->appendMembers(*levelList);
    regressors.appendMembers(shortRunList);
    if (errorPending())
        return false;
    // The lagged differences are named as the expressions they are,
    // D(NAME(-j)), so that every name reads as one word.
    for (std::size_t i = 0; i < differences.size(); ++i)
        for (int member = 0; member < regressors.count(); ++member) {
            if (regressors.getMember(member) != differences[i].get())
                continue;
            const int lag =
                endogenous.memberLag(static_cast<int>(i)) + regressors.memberLag(member);
            regressors.setMemberText(member,
                                     "D(" + endogenousName(static_cast<int>(i)) +
                                         (lag == 0 ? vstring() : "(" + formatInt(lag) + ")") + ")");
        }
    dependent = ownedDependent.get();
    n = endogenousCount;
    results.equationCount = n;
    k = regressors.count();
    results.coefficientCount = k;
    return true;
}

void installCointegrationVecServices()
{
    static CointegrationVecServices services;
    installVecServices(&services);
}

} // namespace zolvin
