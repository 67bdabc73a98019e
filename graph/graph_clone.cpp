// graph_clone.cpp: copies of a graph's object tree into another graph, kind by kind: the graph
// itself (record, sample, series), its scales, legend, texts, lines and shades.
#include "graph/graph.h"

#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "graph/axis_scales.h"
#include "graph/date_axes.h"
#include "graph/line_shade.h"

#include <algorithm>
#include <cmath>

namespace zolvin {

// A kind that doesn't override this gives no copy, and copyTo then keeps a null in that child's
// slot. The overrides build the new object for the new parent and call copyTo on it, which clones
// the children in turn, so one call walks the whole tree below.
std::unique_ptr<GraphObject> GraphObject::cloneInto(GraphObject &) const
{
    return nullptr;
}

// Copies what the kinds share. A source without a font of its own leaves the target's font as it
// is.
void GraphObject::copyTo(GraphObject &target) const
{
    target.x = x;
    target.y = y;
    target.width = width;
    target.height = height;
    target.layer = layer;
    if (font_)
        target.setFontRecord(*font_);
    // Children the target already has go first; otherwise the copies would be appended after them.
    target.children().clear();
    for (const auto &child : children_) {
        // A missing child, or one that declines to be cloned, still takes a slot, so positions in
        // the copy match those in the source. Code that walks the children must expect nulls.
        std::unique_ptr<GraphObject> copy = child ? child->cloneInto(target) : nullptr;
        target.children().push_back(std::move(copy));
    }
}

std::unique_ptr<GraphObject> GrTextObject::cloneInto(GraphObject &newParent) const
{
    auto copy = std::make_unique<GrTextObject>(&newParent, false);
    // The fields below are set after copyTo, so recordFont ends as the source has it whatever
    // setting the font does.
    copyTo(*copy);
    copy->text = text;
    copy->left = left;
    copy->right = right;
    copy->centre = centre;
    copy->box = box;
    copy->top = top;
    copy->bottom = bottom;
    copy->leftRotated = leftRotated;
    copy->rightRotated = rightRotated;
    copy->user = user;
    copy->carried = carried;
    copy->fixedWidth = fixedWidth;
    copy->tabWidth = tabWidth;
    copy->recordFont = recordFont;
    return copy;
}

std::unique_ptr<GraphObject> Legend::cloneInto(GraphObject &newParent) const
{
    // The legend and the scales are built on a Graph, so under any other parent they give no copy.
    Graph *graph = newParent.asGraph();
    if (!graph)
        return nullptr;
    auto copy = std::make_unique<Legend>(*graph);
    copyTo(*copy);
    copy->rows = rows;
    copy->columns = columns;
    copy->sampleLength = sampleLength;
    return copy;
}

std::unique_ptr<GraphObject> DataScaleObject::cloneInto(GraphObject &newParent) const
{
    Graph *graph = newParent.asGraph();
    if (!graph)
        return nullptr;
    auto copy = std::make_unique<DataScaleObject>(*graph, axis_);
    copyTo(*copy);
    return copy;
}

std::unique_ptr<GraphObject> TimeScaleObject::cloneInto(GraphObject &newParent) const
{
    Graph *graph = newParent.asGraph();
    if (!graph)
        return nullptr;
    auto copy = std::make_unique<TimeScaleObject>(*graph);
    copyTo(*copy);
    return copy;
}

std::unique_ptr<GraphObject> UserScaleObject::cloneInto(GraphObject &newParent) const
{
    Graph *graph = newParent.asGraph();
    if (!graph)
        return nullptr;
    auto copy =
        std::make_unique<UserScaleObject>(*graph, startValue, binWidth, binCount, binOffset);
    copyTo(*copy);
    return copy;
}

namespace {

// The sample of a graph, or of its first sub-graph for a multiple graph.
const sample *datesOf(Graph *graph)
{
    if (!graph)
        return nullptr;
    // The graph's own sample wins, even for a multiple graph; a single graph without one gives
    // null.
    if (graph->graphSample() || !graph->isMultiple())
        return graph->graphSample();
    const std::vector<Graph *> subgraphs = graph->subgraphs();
    return subgraphs.empty() ? nullptr : subgraphs.front()->graphSample();
}

// The observation of the target with the date of the source's observation.
double carriedObservation(const sample &source, const sample &target, double obs)
{
    // The observation is rounded to a whole one first, with halves going away from zero: 4.4 is
    // looked up as 4 and 4.5 as 5.
    basedate from = source;
    int date[3] = {};
    const std::int32_t *found = from.obsToDate(static_cast<int>(std::lround(obs)));
    std::copy(found, found + 3, date);
    return target.dateToObs(date);
}

} // namespace

// On a time axis the ends are observation numbers of the source's sample, so they travel by date
// to the target's numbers. If either graph has no sample, the numbers are taken unchanged.
std::unique_ptr<GraphObject> DrawObj::cloneInto(GraphObject &newParent) const
{
    double first = from, second = to;
    if (timeAxis) {
        const sample *source = datesOf(parentGraph());
        const sample *target = datesOf(newParent.asGraph());
        if (source && target) {
            if (source->frequency != target->frequency)
                return nullptr;
            first = carriedObservation(*source, *target, from);
            second = carriedObservation(*source, *target, to);
            if (errorPending()) {
                // A date the target cannot hold: the copy is dropped.
                (void)dropRecoverableError();
                return nullptr;
            }
            const double lowest = target->first();
            // std::clamp needs its lower bound not to exceed its upper one, so a target whose last
            // observation lies before its first is treated as one point.
            const double highest = std::max(target->first(), target->last());
            // A shade wholly outside the target is dropped, and one that overlaps is cut at the
            // edge. With a target of 1 to 50, 40 to 60 becomes 40 to 50, while 55 to 60 gives no
            // copy. The test takes `from` as the lower end.
            if (second < lowest || first > highest)
                return nullptr;
            first = std::clamp(first, lowest, highest);
            second = std::clamp(second, lowest, highest);
        }
    }
    auto copy =
        std::make_unique<DrawObj>(&newParent, axis, first, second, line, -1, linePattern, -1.0);
    copy->timeAxis = timeAxis;
    copy->line = line;
    copy->from = first;
    copy->to = second;
    copy->shadeColour = shadeColour;
    copy->lineColour = lineColour;
    copy->widthIndex = widthIndex;
    copyTo(*copy);
    return copy;
}

std::unique_ptr<Graph> Graph::clone(GraphObject *newParent) const
{
    auto copy = std::make_unique<Graph>(attributes_->graphType, newParent, nullptr);
    if (sample_)
        copy->sample_ = std::make_unique<sample>(*sample_);
    // The records behind the first are unhooked while it is copied and hooked back by setNext.
    // Nothing may return in between, or the source would lose them.
    GrAttributes *chain = attributes_->cutChain();
    copy->attributes_ = std::make_unique<GrAttributes>();
    attributes_->copyTo(true, copy->attributes_.get());
    attributes_->setNext(chain);
    copy->attributes_->setSyncState(2);
    copy->seriesCount = seriesCount;
    copy->drawnSeriesCount = drawnSeriesCount;
    copy->observationCount = observationCount;
    std::copy(std::begin(arrangementValues), std::end(arrangementValues),
              std::begin(copy->arrangementValues));
    copy->resolution_ = resolution_;
    copy->laidOut = 0;
    copy->pictureName = pictureName;
    if (!isMultiple()) {
        copy->createSeriesEntries();
        // Only the source's list is checked against the index, so createSeriesEntries must have
        // made at least as many entries in the copy.
        for (int i = 0; i < seriesCount && i < static_cast<int>(series_.size()); ++i)
            copy->series_[static_cast<std::size_t>(i)]->copyFrom(*copy, *series_[i]);
    }
    // This comes after the sample is set, because a time-axis shade among the children reads the
    // new graph's sample to place itself.
    copyTo(*copy);
    return copy;
}

// Each series entry points into the record, so all are pointed at the new one. The record must not
// be null when there are series.
void Graph::takeAttributes(std::unique_ptr<GrAttributes> record)
{
    if (attributes_)
        attributes_->cutChain();
    attributes_ = std::move(record);
    for (int i = 0; i < static_cast<int>(series_.size()); ++i)
        series_[static_cast<std::size_t>(i)]->attributes = attributes_->seriesEntry(i, true);
}

// The entries hold a plain pointer to the sample owned here, which replacing it would leave
// dangling. A null sample clears it in every entry.
void Graph::setGraphSample(std::unique_ptr<sample> over)
{
    sample_ = std::move(over);
    for (auto &entry : series_)
        entry->graphSample = sample_.get();
}

} // namespace zolvin
