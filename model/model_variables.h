// model_variables.h: the variables of a model: `seriesProxy`, a series that reads another, the
// name list `SeriesProxyList`, and `ModSeries` with its list `ModSerList`, which bind each model
// variable to the workfile series of its scenarios.
#pragma once

#include "core/objects/object_list.h"
#include "expr/expression_name_context.h"
#include "model/model_variable_context.h"
#include "series/series.h"

#include <array>
#include <memory>
#include <vector>

namespace zolvin {

class QuantileFilter;
class ModSerFilteredList;

class ModelEquationLink;
class ModelVariableContext;
class RPNequation;

// Series kinds: kind k is row k / 6 (0 active scenario, 1 alternate, 2
// deviations of active from alternate) and column k mod 6 (0 value, 1 mean,
// 2 standard deviation, 3 upper bound, 4 lower bound, 5 the override series);
// 18 the percent deviation, 19 the actual series.
inline constexpr int seriesKindCount = 20;
inline constexpr int seriesKindsPerRow = 6;
inline constexpr int percentDeviationKind = 18;
inline constexpr int actualSeriesKind = 19;

// Kinds of model variables (`ModSeries::variableKind`).
inline constexpr int endogenousVariable = 0;
inline constexpr int exogenousVariable = 1;
inline constexpr int addFactorVariable = 2;
inline constexpr int unusedVariable = 100;

// Bits of `ModSeries::overrideFlags`: the name is on the active scenario's
// override list, on the alternate's.
inline constexpr int overriddenInActive = 1;
inline constexpr int overriddenInAlternate = 2;

// The suffix of a variable's series of a kind: none for kinds 18 and 19; else
// the row's base (row 0 the active alias, row 1 the alternate alias, row 2
// active + "AC" when the alternate alias is missing or empty, "_AC" +
// alternate when the active alias is empty, else active + alternate)
// followed by the column's letter ("M", "S", "H", "L"); an empty base gives
// no suffix. alternateAlias null: no alternate scenario.
vstring solutionSeriesSuffix(int kind, const vstring &activeAlias, const vstring *alternateAlias);

// A series that has no values of its own and reads those of another. It holds
// a counted reference to the attached series (never a copy of its data
// pointer) and answers it as its underlying series, through which formulas
// and lists read it; detached, it reads as an empty series (no elements).
// The attached series belongs to the workfile or to its other holders.
class seriesProxy : public series {
public:
    // A detached proxy.
    seriesProxy();
    // Detaches, then the series part goes.
    ~seriesProxy() override;
    seriesProxy(const seriesProxy &) = delete;
    seriesProxy &operator=(const seriesProxy &) = delete;

    // Reads the series from now on, holding a reference to it; the series it
    // read before is released. Null detaches.
    void attach(series *target);
    // Releases the attached series (dropping the reference: a shared series
    // whose last holder this was goes); the proxy reads as empty again.
    void detach();
    // The attached series; null when detached.
    series *attachedSeries() const { return attached_; }

    // The attached series, or the proxy itself (empty) while detached.
    series *underlyingSeries() override;
    // The attached series' answer; false when detached.
    bool isLinkedSeries() const override;
    // The assignment goes to the attached series, which is answered; detached
    // it is the proxy's own (empty) assignment.
    BaseMatrix *assignFrom(const object *source) override;

private:
    series *attached_ = nullptr; // read through; one reference held while attached
};

// A list of proxies sorted by name, owning them (a name added twice is error
// 8). The name context of equations compiled for a model: every series name
// of such an equation becomes a member.
class SeriesProxyList : public objectList, public ExpressionNameContext {
public:
    SeriesProxyList();
    ~SeriesProxyList() override = default;

    // A new detached proxy of the name (a "DB::" prefix dropped), not yet
    // listed; null with error 17 for an illegal name.
    virtual seriesProxy *createByName(const vstring &name);
    // The proxy of that name; null when none (no error).
    seriesProxy *findProxy(const vstring &name) const;
    // Member i.
    seriesProxy *proxyAt(int i) const;

    // A reference text of a formula compiled with this list as its name
    // context: a "DB::" prefix dropped, the text upper-cased, a trailing
    // parenthesised group of at most two items (more: error 216) whose first
    // item, when not empty, is the lag (an integer expression: a lag that
    // cannot be evaluated is its error, GDP(A) without A error 6). The
    // variable of the name is found or made (`createByName`) and listed, then
    // entered in the formula once per lag with the text as written. 0 with the
    // error pending on failure.
    int resolveReference(RPNequation &equation, const vstring &text) override;
};

// A model variable: a series that reads one of its held series at a time.
// For each series kind it may hold one series (a workfile series, or an
// unnamed working series that lives while held), each slot keeping one
// reference. Binding (before a solve, a search, a residual check) fills the
// slots, `useSeriesKind` picks the one to read, `releaseSeries` gives every
// slot back. The model is only pointed to and answers through
// `ModelVariableContext`. Operations return at once while an error is pending.
class ModSeries : public seriesProxy {
public:
    // Kind 100 with nothing held.
    explicit ModSeries(ModelVariableContext *model);
    // Releases the held series and the dependents list (not its members).
    ~ModSeries() override;

    ModelVariableContext *model() const { return model_; }
    ModelEquationLink *equationLink() const { return equationLink_; }
    void setEquationLink(ModelEquationLink *link) { equationLink_ = link; }
    // 0 endogenous, 1 exogenous, 2 add factor, 100 not in use.
    int variableKind() const { return variableKind_; }
    void setVariableKind(int kind) { variableKind_ = kind; }
    // The most negative lag and the largest lead with which an equation reads
    // the variable on its right-hand side; 0 when none. (Not vmatrix::smallestLag,
    // the lag of a column, which is 0 for a series.)
    int smallestEquationLag() const { return smallestLag_; }
    int largestLead() const { return largestLead_; }
    void setLagSpan(int smallestLag, int largestLead);
    // Bits overriddenInActive and overriddenInAlternate.
    int overrideFlags() const { return overrideFlags_; }
    void setOverrideFlags(int flags) { overrideFlags_ = flags; }
    // An exogenous variable's forecast standard error in a stochastic solve
    // (a number or a series name); empty: not stochastic.
    const vstring &uncertaintyText() const { return uncertaintyText_; }
    void setUncertaintyText(const vstring &text) { uncertaintyText_ = text; }
    // The endogenous variables whose equations read this one, sorted by name.
    const objectList &dependents() const { return dependents_; }
    // Adds one unless listed already.
    void addDependent(ModSeries *variable);
    // Counts one reading equation for `reserveDependents`.
    void countReader() { ++countedReaders_; }
    // Room for the readers counted since the last call, when the list is
    // empty and has less (the list of a variable read by a few equations is
    // made to their number, not to the room a first addition would give it);
    // the count starts again at 0.
    void reserveDependents();

    // --- Names ---
    // The name of the series of a kind: the plain name for kinds 18 and 19,
    // and for kind 0 (6) of a variable that is not endogenous unless the
    // active (alternate) scenario overrides it; otherwise the name with
    // `solutionSeriesSuffix`. Empty for a kind outside 0 .. 19.
    vstring seriesName(int kind) const;
    // The same; with onlyExisting empty when the binding workfile has no
    // series of that name.
    vstring existingSeriesName(int kind, bool onlyExisting) const;

    // --- Held series ---
    // The series held for a kind; null when none.
    series *heldSeries(int kind) const;
    // How many slots hold a series.
    int heldSeriesCount() const;
    // The series of a kind, found in the workfile and held: missing, with
    // required and without create, error 6 with its name; with create a new
    // named NA series. A source's values are copied in over the current
    // sample, then the series is labelled (`labelSeries`). Null when missing
    // or on error.
    series *getSeries(int kind, bool required, bool create, const series *source);
    // Holds the series for the kind (the slot's former series released); answers it.
    series *storeSeries(int kind, series *held);
    // Holds a new unnamed working series for the kind: NA over the workfile
    // range, the source's values over the current sample when given; it goes
    // with its last holder. Null on error.
    series *makeWorkingSeries(int kind, const series *source);
    // `getSeries` (kind, not required, no creation), else `makeWorkingSeries`.
    series *getOrMakeSeries(int kind, const series *source);
    // The variable reads and writes the series held for the kind; error 500
    // when the slot is empty.
    bool useSeriesKind(int kind);
    // Releases every slot and detaches.
    void releaseSeries();
    // The kind holding the variable's result: 0 (6 for the alternate), or 1
    // (7) for an endogenous variable in a stochastic solve.
    int mainSeriesKind(bool alternate) const;
    // Labels a series made for a kind after the source (null: the actual
    // series held for kind 19): its label, conversion method and a display
    // name "source display name (T)" with T the scenario's name (Deviation
    // for kinds 12 and up), and for an endogenous variable " Mean", " S.D.",
    // " Upper" or " Lower" for the statistic columns. Nothing when either is
    // missing, they are the same series, or the series has a display name.
    void labelSeries(int kind, series *target, const series *source);

    // --- Binding for a solve ---
    // Exogenous and add-factor variables: the input of the active scenario
    // (kind 0: the actual series, or the override series) and, when the
    // tracking grid asks for the alternate or the deviations, of the
    // alternate (kind 6); a missing one is error 6. In a stochastic solve an
    // exogenous variable with an uncertainty text reads a working copy of
    // each input, with the input as the mean and the uncertainty series as
    // the standard error. False on error (the caller releases).
    bool bindInputs();
    // Endogenous variables: the actual series (required when read with a lag
    // or lead), and per tracked row the result series (tracked: found or
    // created; untracked: found or a working series), the statistics series
    // of a stochastic solve, and the result's starting values from the actual
    // series (outside the exclusion sample only, unless
    // initExcludedFromActuals). False on error (the caller releases).
    bool bindOutputs();
    // Endogenous variables: deletes the workfile's result series of rows the
    // solve will not write (untracked, or statistics not asked for).
    void discardUnusedOutputs();
    // Endogenous variables, for the residual check of a control search: a
    // working series as kind 0 with the actual values (outside the active
    // exclusion sample only, unless initExcludedFromActuals). False on error.
    bool bindForResidualCheck();

    // --- Stochastic solve ---
    // The quantile filter of a result row (0 active, 1 alternate, 2
    // deviations); null when none. Set by the stochastic set-up.
    QuantileFilter *quantileFilter(int row) const
    {
        return filters_[static_cast<std::size_t>(row)].get();
    }
    void setQuantileFilter(int row, std::unique_ptr<QuantileFilter> filter);
    // Per row, the first successful repetition's values over the solve
    // sample: the sums of a row are kept relative to them.
    std::vector<double> &statisticShift(int row) { return shifts_[static_cast<std::size_t>(row)]; }
    // The start of a repetition over first .. last: an endogenous variable's
    // working values from its actuals over the sample and its lags (outside
    // the exclusion sample unless
    // "Initialize from Actuals"; the alternate's whole series with
    // alternate), an exogenous one with a standard-error series shocked
    // around its base values (the same shock in the alternate). Nothing for
    // an add factor or while an error is pending.
    void resetForRepetition(int first, int last, bool alternate);
    // Whether resetForRepetition has anything to do with the series held now:
    // an endogenous variable with its actuals, an exogenous one with a
    // standard-error series beside distinct working and base series.
    bool resetsForRepetition() const;
    // When resetForRepetition(first, last, alternate) only copies the actual
    // values over the window (an endogenous variable without exclusions, or
    // one that has nothing to reset), appends those copies, straight from
    // the actual series, and answers true; otherwise appends nothing and
    // answers false. Valid while the series held stay as they are.
    bool planRepetitionCopies(int first, int last, bool alternate,
                              std::vector<RepetitionCopy> &copies) const;

    // Kind 100, no link, lags 0, no override flags, no dependents, nothing
    // held, no filters.
    void reset();
    // Takes the label of the series (or, without one, of the workfile's series
    // of the variable's name when that changed since the variable last did)
    // and stamps the variable. True when a label was taken.
    bool refreshLabel(series *source);
    // Not endogenous and overridden in the active scenario.
    bool isOverridden() const;
    // Endogenous with a tracked equation.
    bool isTracked() const;
    // The number of its equation; -1 without one.
    int equationNumber() const;

    // --- The variables view's rows ---
    // The name; kind out 65 endogenous, 66 exogenous, 67 add factor, 45 any
    // other; with a detail, "Eq" + (equation number + 1) or "Exog", two
    // blanks, the column step (bytes 1 and 8) and the description (the
    // display name when it has none), the label first refreshed from a newer
    // workfile series of the name; cut to detailSize - 1 characters.
    void listRow(vstring &name, int &kindOut, vstring *detail, int detailSize);
    // Blue for a tracked endogenous variable, red for one overridden in the
    // active scenario, else the window-text colour (0x00BBGGRR).
    std::uint32_t textColour() const;
    void describeForList(vstring &nameOut, int &typeOut, vstring *text,
                         int textLength) const override;
    std::uint32_t listColour() const override { return textColour(); }

private:
    // Slot operations: release, hold with a new reference, find or make by name.
    void releaseSeriesSlot(int kind);
    void storeSeriesSlot(int kind, series *held);
    series *bindSeriesSlot(int kind, const vstring &name, bool required, bool create);
    // The workfile the series are bound in; error 20 when there is none.
    workfile *bindingWorkfile() const;
    // Copies the actual values into v: over the current sample, or at the
    // range's observations that the exclusion sample leaves out.
    void takeStartingValues(series &v, series &actual, const sample *exclusion) const;
    // The output rows a solve binds: 0, 1 and in a stochastic solve 2.
    int outputRowCount() const;

    ModelVariableContext *model_;                 // the owning model; not owned
    ModelEquationLink *equationLink_ = nullptr;   // not owned; null for none
    int smallestLag_ = 0;                         // <= 0
    int largestLead_ = 0;                         // >= 0
    // The dependents' list, which a variable may size before it is filled.
    class DependentList : public objectList {
    public:
        DependentList() : objectList(0, true) {}
        // Room for exactly n (an empty list only); false with error 4 pending.
        [[nodiscard]] bool makeRoom(int n) { return resizeTo(n); }
    };

    DependentList dependents_;                    // sorted by name, not owning
    int countedReaders_ = 0;                      // >= 0; see countReader
    int variableKind_ = unusedVariable;           // 0, 1, 2 or 100
    int overrideFlags_ = 0;                       // overriddenInActive | overriddenInAlternate
    std::array<series *, seriesKindCount> slots_; // each non-null one holds a reference
    vstring uncertaintyText_;                     // empty: not stochastic
    std::array<std::unique_ptr<QuantileFilter>, 3> filters_; // per result row; null when none
    std::array<std::vector<double>, 3> shifts_; // per result row; empty before a success
};

// A model's variable list: its `ModSeries` sorted by name, owned, with the
// counts of each kind and the variables view's settings.
class ModSerList : public SeriesProxyList {
public:
    explicit ModSerList(ModelVariableContext *model);

    // A new variable of this list's model, not yet listed: error 17 for an
    // illegal name, 8 for a name listed already; it takes the label of the
    // workfile's series of the name when there is one.
    seriesProxy *createByName(const vstring &name) override;
    // Member i; the variable of a name (null when none).
    ModSeries *variable(int i) const;
    ModSeries *findVariable(const vstring &name) const;

    // Counts the endogenous, exogenous and add-factor variables.
    void countKinds();
    // The counts 0 and every variable reset; stops at an error.
    void resetAll();

    ModelVariableContext *model() const { return model_; }
    int endogenousCount() const { return endogenousCount_; }
    int exogenousCount() const { return exogenousCount_; }
    int addFactorCount() const { return addFactorCount_; }

    // Set by the compile: the model's smallest lag, largest lead, and largest
    // lead of an endogenous variable.
    int smallestLag = 0;
    int largestLead = 0;
    int largestEndogenousLead = 0;
    // A new list of the variables the variables view shows, by the settings
    // below (a missing reference turns the view mode to 0).
    std::unique_ptr<ModSerFilteredList> makeFilteredList();
    // The variables view's settings.
    int sortWord = 16;
    vstring filterPattern = vstring("*");
    int viewMode = 0;
    vstring referenceName;

private:
    ModelVariableContext *model_; // not owned
    int endogenousCount_ = 0;
    int exogenousCount_ = 0;
    int addFactorCount_ = 0;
};

} // namespace zolvin
