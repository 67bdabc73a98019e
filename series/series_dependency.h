// series_dependency.h: the dependency specifications of series (formula and link definitions) and
// of groups (their members as sources).
#pragma once

#include "core/objects/dependency_spec.h"

#include <memory>

namespace zolvin {

class CompiledFormula;
class series;
class series_list;

// Kinds of series definitions.
inline constexpr int definitionNone = 0;        // only a source for others
inline constexpr int definitionLink = 1;        // a link to a database object
inline constexpr int definitionFormula = 2;     // a formula
inline constexpr int definitionDecide = 3;      // formula or link, decided from the text
inline constexpr int definitionDecideExtra = 4; // as 3, compiled with the extra option
// The first observation of a link: nothing is ever recomputed.
inline constexpr int linkFirstObservation = 4000000;

// The specification of a series: a formula series recomputes from its
// compiled formula whenever a source changes; a linked series is filled once
// from its database through the database layer (without a database registry
// a link is error 477). Owned by the series' header; owns the compiled formula.
class seriesDependencySpec : public dependencySpec {
public:
    seriesDependencySpec(series &owner, const vstring &definition, int kind);
    ~seriesDependencySpec() override;

    // Activation (at construction with a kind other than 0, and when a
    // missing source comes back): kind 3 and 4 are decided (a formula when
    // the name part is not a legal name or the database part holds an
    // expression delimiter, else a link); a formula is compiled anew, its
    // references become the sources, the first and last observations take
    // its lags and leads into account, the definition becomes the compiler's
    // text and the data are computed. A link (first observation 4000000) is
    // made through the database registry: with a database part at once, that
    // part resolved to a registered database (a path that is no registered
    // database is error 182 and nothing is opened); without one by the
    // registry's search (`linkBySearch`). Without a registry the link goes to
    // the database hook as written (a name alone to the default database),
    // whose default answers error 950 "Databases is not available in this
    // version". False with the error pending.
    [[nodiscard]] bool activate();

    // Releases the sources; when active and compiled the formula's
    // references become the sources. Answers the active flag.
    bool rebuildSources() override;
    // Recomputes the whole series (nothing while an error is pending or
    // without a formula). A notice older than the owner is ignored, which
    // stops cycles. Inactive: the series becomes NA. Otherwise the formula is
    // evaluated from the first to the last observation; the owner is stamped
    // with the notice and the notice goes on to the dependents.
    void sourceChanged(const ModificationStamp &stamp, int flag) override;
    // The source is going away: the specification becomes inactive, the
    // source leaves, a placeholder of its name becomes a source, every
    // reference to it points at the scratch series, the series becomes NA and
    // the notice goes on to the dependents.
    int sourceRemoved(nobject &source) override;
    // An object took a missing source's name: it replaces the placeholder;
    // when no placeholder is left the formula is compiled again and the
    // series recomputed (an error there is cleared and the specification
    // stays inactive, answer 0).
    int phantomResolved(phantomDep &placeholder, nobject &obj) override;
    bool isEmpty() const override; // also kind 0
    // The source changed at one observation: every observation computed from
    // it there (its reference shifts taken into account) inside the first and
    // last observations is recomputed, the series stamped and its dependents
    // told of each such observation; the notice then goes on to the
    // dependents. A source older than the series is ignored (0). Answers
    // whether anything was recomputed.
    int sourceObservationChanged(nobject &source, int observation, int flag) override;
    // The source took a new name: every reference to it is rebuilt from the
    // new name and its shift, each old reference text in the definition is
    // replaced by the new one as a whole word (Y*2 becomes Z*2, YY stays),
    // and the series is stamped and its window redrawn; the notice goes on to
    // the dependents. A source older than the series is ignored (0, nothing
    // passed on). Answers whether the definition changed.
    int sourceRenamed(nobject &source) override;

    int kind() const { return kind_; }
    CompiledFormula *formula() const { return formula_.get(); }
    int firstObservation() const { return first_; }
    int lastObservation() const { return last_; }
    // Recomputes with a fresh stamp (`sourceChanged` on the owner itself).
    void recompute();
    // After a range change to obsCount observations: the last observation
    // follows the new range, then the series is recomputed.
    void takeRange(int obsCount);

private:
    series &owningSeries() const;
    // A link: with a database part, through that registered database;
    // otherwise by the registry's search. False with the error pending.
    [[nodiscard]] bool activateLink();
    // A link without a database part: the default database and the search
    // list tried in the registry's order, the first try that finds the name
    // becoming the definition. Error 182 with the definition as subject when
    // nothing is found (detail "after database search" when databases were
    // searched); any other error of a try ends the search with it pending.
    [[nodiscard]] bool linkBySearch(const vstring &name);
    // One try of a link text through the database layer; on success the
    // definition becomes the text.
    [[nodiscard]] bool tryLink(const vstring &text);
    // Recomputes one observation (its error cleared); false when the
    // evaluation could not run (a user break, out of memory).
    [[nodiscard]] bool recomputeObservation(int obs);

    std::unique_ptr<CompiledFormula> formula_; // null for other kinds and until compiled
    int first_ = -1;                           // first observation computed; -1 until compiled
    int last_ = -1;                            // last observation computed; -1 until compiled
    int kind_ = definitionNone;                // one of the definition kinds
    bool extraOption_ = false;                 // kind 4: compiled with the extra option
};

// The specification of a group: its members are its sources; a change of a
// member stamps the group and passes the notice on; a member that goes away
// is pointed at the scratch series and waits for a series of its name.
class groupDependencySpec : public dependencySpec {
public:
    explicit groupDependencySpec(series_list &owner);

    // With a current workfile: releases the sources and makes the members
    // the sources (a scratch member waits for its name); true. False without
    // a workfile.
    bool rebuildSources() override;
    // Stamps the group with the notice and passes it on.
    void sourceChanged(const ModificationStamp &stamp, int flag) override;
    // The member series goes away: it waits for a replacement, every member
    // holding it points at the scratch series; the notice goes on.
    int sourceRemoved(nobject &source) override;
    // Every member whose text (without its "(...)") is the object's name
    // takes the object; the group is stamped; the notice goes on; 1.
    int phantomResolved(phantomDep &placeholder, nobject &obj) override;
    // When the source is newer than the group: the group is stamped, its
    // window marked for repainting and the notice passed on. 1.
    int sourceObservationChanged(nobject &source, int observation, int flag) override;
    // Unless the group depends on the source (directly or through its
    // members' sources) nothing happens (0, nothing passed on). Otherwise the
    // members are rewritten from the last: a member that is the source takes
    // its new name with the member's shift (Y(-1) becomes Z(-1)); an auto
    // series depending on it (rewriting its own formula first when it has not
    // heard of the rename yet) takes its definition as member text (LOG(Y)
    // becomes LOG(Z)). The group is stamped for every member rewritten and its
    // window redrawn; the notice goes on. Answers whether any member changed.
    int sourceRenamed(nobject &source) override;

private:
    series_list &group() const;
};

} // namespace zolvin
