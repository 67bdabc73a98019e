// model_results.h: a model's result series gathered into a group (a dated table with headings
// and labels) or into graphs with confidence bands, from a selection record, and the command
// forms MAKEGROUP and MAKEGRAPH.
#pragma once

#include "core/text/vstring.h"

#include <memory>
#include <span>
#include <vector>

namespace zolvin {

class Model;
class ModSeries;
class series;
class series_list;
class viewObject;
struct ModSerSelectSpec;

// The transformation's label: "" for levels, " (dif)", " (year dif)",
// " (% ch.)", " (% ch. a.r.)", " (year % ch.)".
vstring transformLabel(const ModSerSelectSpec &record);
// The display code of a group table for the record's transformation:
// 0x1000 | 2, 64, 128, 4, 16 or 8.
int transformDisplayCode(const ModSerSelectSpec &record);
// " ± 2 S.E." with the plus-minus sign of the program's character set (177).
vstring plusMinusTwoSE();

// Fills the group (null: only checks the series and makes the deviation
// auto series) from a normalised record. False with the error pending.
bool fillSeriesGroup(Model &m, ModSerSelectSpec &record, series_list *group,
                     const std::vector<ModSeries *> *variables);
// A new unnamed group of the record's series; null with the error pending.
std::unique_ptr<series_list> buildSeriesGroup(Model &m, ModSerSelectSpec &record,
                                              const std::vector<ModSeries *> *variables);
// The graph view of the record's series through the graph builder; null
// when the builder shows none or on error (pending).
std::unique_ptr<viewObject> buildSeriesGraph(Model &m, ModSerSelectSpec &record);

// MAKEGROUP and MAKEGRAPH of a model: the record from the arguments and
// options, normalised; the object made, named with the first word and
// added to the current workfile (replacing nothing: an existing object of
// the name is the rename's error).
void makeGroupCommand(Model &m, const vstring &arguments, std::span<const vstring> options);
void makeGraphCommand(Model &m, const vstring &arguments, std::span<const vstring> options);

} // namespace zolvin
