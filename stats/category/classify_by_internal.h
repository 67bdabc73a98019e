// classify_by_internal.h: the classification of a series' observations by a list of classifier
// series into a labelled cell grid, shared by the procedures of statistics by classification.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <string>

namespace zolvin {

class LabeledMesh;
class Mesh;
class series;
class series_list;
struct ByStatTransfer;

// The classifier group: the list text upper-cased and read into a group,
// copied into one whose lagged members are series of their own. Null with
// the error set.
std::unique_ptr<series_list> classifierGroup(const std::string &listText);
// The data of a series over the grid's entries; empty (error 29 set) when the
// series is shorter than the workfile range.
std::span<const double> seriesData(const series &values, const Mesh &grid, const vstring &name);
// The grid of the classifiers over the grid's entries with the binning rules
// and NA rule of the record, the "by" text the classifiers joined by " and ",
// empty categories removed and a huge grid confirmed. False with the error
// set (29 when no observation lies in a cell, a break, a refusal).
bool classifyBy(LabeledMesh &grid, const series_list &group, const ByStatTransfer &record,
                vstring &byText);

} // namespace zolvin
