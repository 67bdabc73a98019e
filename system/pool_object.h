// pool_object.h: `Panel`, the pool: an equation estimated over the cross sections named by its
// identifiers, with "?" in a series name standing for each identifier.
#pragma once

#include "core/text/vstring.h"
#include "equation/equation_object.h"
#include "system/pool_codes.h"

#include <string>
#include <vector>

namespace zolvin {

// Effects of a pooled estimation (`Panel::effects`).
inline constexpr int poolEffectsNone = 0;
inline constexpr int poolEffectsCommon = 1;
inline constexpr int poolEffectsFixed = 2;
inline constexpr int poolEffectsRandom = 3;
// Weighting kinds (`Panel::weighting`, low bits) and the iterate bit.
inline constexpr int poolWeightingNone = 0;
inline constexpr int poolWeightingCrossSection = 1;
inline constexpr int poolWeightingSur = 2;
inline constexpr int poolWeightingIterate = 0x10;
// The pool's estimator codes (its method line).
inline constexpr int poolMethodRandom = 7;
inline constexpr int poolMethodSur = 8;
inline constexpr int poolMethodWeighted = 9;
inline constexpr int poolMethodLeastSquares = 10;

// The words of a text separated by blanks, in order.
std::vector<vstring> poolWords(const vstring &text);
// The word with every "?" replaced by the identifier.
vstring substituteIdentifier(const vstring &word, const vstring &identifier);

// The pool (type code 12): the equation part keeps specification, sample,
// options and results; the pool adds its identifier lists, the effects and
// weighting of its last or next estimation and a few results of its own.
// Results become valid only through the estimation (pool_estimation.cpp), so
// a failed LS keeps the earlier ones.
class Panel : public Equation {
public:
    // A pool with no identifiers.
    Panel();
    // A pool of the identifiers (upper-cased into both lists), common
    // intercept, no weighting, nothing estimated.
    explicit Panel(const vstring &identifierText);
    ~Panel() override;

    int typeCode() const override; // 12
    ObjectRef evaluateDataMember(const vstring &member) override;
    const KeywordEntry *dataMemberTable() const override;
    NobAttr &getAttributes() override;
    int viewMenuIndex() const override;
    int procMenuIndex() const override;
    nobject *copy(const vstring &newName) override;
    viewObject *runCommand(int &code, std::span<const vstring> options,
                           const vstring &arguments) override;
    // 1 the estimation output, 4 the coefficient covariance, 0 the
    // identifiers as a text; without estimates 635 "Pool" for 1 and 4.
    viewObject *makeView(int viewCode, int flag) override;

    // identifiers := text (upper-cased), marked modified.
    void setIdentifiers(const vstring &text);
    // ADD: the words appended to the identifiers.
    void addIdentifiers(const vstring &text);
    // DROP: every occurrence of each word goes.
    void dropIdentifiers(const vstring &text);
    // The text with each word holding "?" written once per identifier ("?"
    // replaced), the others once; every word followed by a blank. Empty
    // with no identifiers.
    vstring expandSeriesList(const vstring &text) const;
    // The LS procedure: effects and weighting from the option letters (F,
    // N, R; W, S, I), B, C=, H and M= kept as options, the specification
    // estimated over the current sample. A failure puts the earlier results
    // back and leaves the error pending.
    bool estimateFromCommand(const vstring &specification, std::span<const vstring> options);
    // Estimates the pool as it is specified, retrying once without the
    // cross sections that have no observations. False with the error set.
    bool estimatePool();
    // The estimation output table, new, owned by the caller; null with the
    // error set (635 without estimates).
    viewObject *outputTable();
    // The coefficient covariance as a table labelled by the coefficients.
    viewObject *covarianceTable();
    // Copies the pool fields (effects, weighting, identifiers, observation
    // counts) into the target.
    void copyPoolFieldsTo(Panel &target) const;
    // The pool's method code for the output (7 to 10).
    int poolMethod() const { return poolMethod_; }
    void setPoolMethod(int code) { poolMethod_ = code; }

    vstring identifiers;             // cross-section identifiers, blank-separated, upper case
    vstring estimatedIdentifiers;    // those of the last estimation that had observations
    vstring lastSeriesList;          // the list last given to a pool procedure
    int weighting = 0;               // 0, 1 or 2, with bit 0x10: iterate
    int effects = poolEffectsCommon; // 0 none, 1 common, 2 fixed, 3 random
    int regressionObservations = -1; // periods of the last estimation; -1 unknown
    int balancedFlag = 0;            // 1 when every cross section had the same sample

private:
    int poolMethod_ = poolMethodLeastSquares; // the estimator code of the results
};

// The pool a named object is, or null.
Panel *asPanel(object *obj);
// The pool's keyword table.
const KeywordEntry *poolKeywordTable();

} // namespace zolvin
