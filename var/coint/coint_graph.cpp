// coint_graph.cpp: the cointegrating relations of a VAR as series over the estimation sample:
// the COINTGRAPH view (one line graph per relation) and the MAKECOINT procedure (named series
// COINTEQ01, ... in a group).
#include "var/coint/johansen.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/views/graph_builder.h"
#include "numeric/matrix/matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "var/johansen_spec.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Graph option 13: the legend shown.
constexpr int legendOption = 13;
// Title points of the relation graph: one relation, and two or more.
constexpr double singleTitlePoints = 16;
constexpr double multipleTitlePoints = 18;
// Below this many relations the panels stand side by side, 100 apart each way.
constexpr int sideBySideLimit = 4;
constexpr int panelSpacing = 100;

// The relation series of a VAR (`makeCointegratingRelationSeries`): the
// stored relations (a VEC's) applied to the members of their term list, over
// the estimation sample of the relations. A VAR tested with COINT stores no
// relations: its test is run again from the settings it kept, and the
// test's eigenvectors serve, held here.
class RelationSeriesMaker {
public:
    explicit RelationSeriesMaker(VAR &var) : var_(var), johansen_(var.trendCase) {}

    // The test's data of the VAR's cointegration settings; false with the error pending.
    [[nodiscard]] bool prepare()
    {
        if (errorPending())
            return false;
        johansen_.allowRestrictions = 1;
        johansen_.loadSpecification(*var_.johansenSpec);
        // A VEC's relations stand on its own specification (a loaded
        // record keeps no exogenous text in its settings).
        if (var_.kind == 1) {
            johansen_.trendCase = var_.trendCase;
            johansen_.lagText = std::string(var_.lagText.view());
            vstring exogenousNames(var_.exogenousText.view());
            removeConstantTerm(exogenousNames);
            johansen_.exogenousText = std::string(exogenousNames.view());
        }
        if (!johansen_.prepareData(var_, design_))
            return false;
        if (var_.cointVectors && var_.cointVectors->columnCount() > 0) {
            relations_ = var_.cointVectors.get();
            return true;
        }
        return testRelations();
    }
    // The number of relations there are series for.
    int relationCount() const { return relations_ ? relations_->columnCount() : 0; }
    // Relation i at each observation of the sample into target (other
    // observations keep their values).
    void fill(int relation, series &target) const
    {
        const Matrix &b = *relations_;
        const int terms = std::min(b.rowCount(), design_.levels.columnCount());
        double *values = target.storage();
        const int length = target.rowCount();
        for (std::size_t row = 0; row < design_.observations.size(); ++row) {
            const int obs = design_.observations[row];
            if (obs < 0 || obs >= length)
                continue;
            double sum = 0.0;
            for (int d = 0; d < terms; ++d)
                sum += *design_.levels.elementAddress(d, static_cast<int>(row)) *
                       *b.elementAddress(relation, d);
            values[obs] = sum;
        }
    }
    const sample &estimationSample() const { return *design_.estimationSample; }

private:
    // The eigenvectors of the test of the kept settings, the first k of
    // them with their s rows, as the COINT view shows them; false with the
    // error pending.
    [[nodiscard]] bool testRelations()
    {
        if (!johansen_.computeEigenvalues(design_.dependent, design_.levels, design_.shortRun,
                                          design_.lagCount))
            return false;
        const int k = johansen_.endogenousCount;
        const int s = johansen_.beta.rowCount();
        ownRelations_ = std::make_unique<Matrix>(k, s);
        for (int col = 0; col < k; ++col)
            for (int row = 0; row < s; ++row)
                *ownRelations_->elementAddress(col, row) =
                    *johansen_.beta.elementAddress(col, row);
        relations_ = ownRelations_.get();
        return !errorPending();
    }

    VAR &var_;
    Johansen johansen_;
    Johansen::Design design_;
    const Matrix *relations_ = nullptr;    // the VAR's stored relations, or ownRelations_
    std::unique_ptr<Matrix> ownRelations_; // a tested VAR's: the test's eigenvectors
};

} // namespace

viewObject *VAR::makeCointegrationGraph()
{
    if (errorPending())
        return nullptr;
    if (estimated == 0) {
        setErrorWithText(errEstimatesInvalid, vstring("VAR/VEC"), vstring());
        return nullptr;
    }
    const bool hasRelations = cointVectors && cointVectors->columnCount() > 0;
    if (!johansenSpec || (kind == 1 && !hasRelations)) {
        setErrorWithText(errMessageInSubject,
                         vstring("This view is available only if you tested for cointegration "
                                 "or estimated a VEC."),
                         vstring());
        return nullptr;
    }
    RelationSeriesMaker maker(*this);
    if (!maker.prepare())
        return nullptr;
    const int n = maker.relationCount();
    std::vector<std::unique_ptr<series>> relations;
    for (int i = 0; i < n; ++i) {
        auto relation = std::make_unique<series>();
        if (errorPending())
            return nullptr;
        maker.fill(i, *relation);
        relations.push_back(std::move(relation));
    }
    const sample smpl(maker.estimationSample());
    GraphBuilder &builder = graphBuilder();
    const int parent = builder.makeMultipleGraph();
    for (int i = 0; i < n; ++i) {
        const series *members[] = {relations[static_cast<std::size_t>(i)].get()};
        const vstring legend = "Cointegrating relation " + formatInt(i + 1);
        const vstring names[] = {legend};
        const int graph = builder.makeLineGraph(members, names, smpl, parent);
        builder.setLegendText(graph, 0, legend);
        builder.setOption(graph, legendOption, 1);
        builder.setAxisZeroLine(graph, 0, true);
    }
    builder.addTitle(parent, vstring(), n >= 2 ? multipleTitlePoints : singleTitlePoints);
    if (n < sideBySideLimit)
        builder.alignSubgraphs(parent, n, panelSpacing, panelSpacing);
    return builder.finishGraph(parent).release();
}

void VAR::makeCointegrationSeries(const vstring &name)
{
    if (errorPending())
        return;
    if (estimated == 0 || kind != 1 || !johansenSpec || !cointVectors) {
        setErrorWithText(errEstimatesInvalid, vstring("VEC"), vstring());
        return;
    }
    RelationSeriesMaker maker(*this);
    if (!maker.prepare())
        return;
    workfile *wf = currentWorkfile();
    const int r = std::min(cointCount, cointVectors->columnCount());
    auto group = std::make_unique<series_list>(std::max(r, 1));
    int counter = 1;
    for (int i = 0; i < r && !errorPending(); ++i) {
        const vstring seriesName = wf->makeUniqueName(vstring("COINTEQ"), &counter);
        auto made = std::make_unique<series>(seriesName, true, true);
        if (errorPending())
            return;
        maker.fill(i, *made);
        (void)group->insertMember(made.release(), 0, false, -1, true);
    }
    if (errorPending())
        return;
    group->setOptionByte(0, 1);
    group->markMembersModified();
    const bool inProgram = programState().programRunning;
    if (!name.trimmed().isEmpty()) {
        vstring upper = name.trimmed();
        upper.upperCaseOutsideQuotes();
        if (!group->rename(upper, true, true))
            return;
        series_list *named = group.release(); // the workfile holds it by its name
        if (!inProgram)
            (void)named->show(nullptr, 0);
        return;
    }
    // An unnamed group is shown outside a program and otherwise goes; its
    // series stay in the workfile.
    if (!inProgram && group->show(nullptr, 0))
        (void)group.release(); // its window holds it
}

} // namespace zolvin
