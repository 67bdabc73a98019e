// pool_sheet.cpp: the stacked sheet of a pool: its two orders of rows, cells read from the cross
// sections' series and typed values written back.
#include "system/pool_sheet.h"

#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/dependency_spec.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/cell.h"
#include "series/series.h"
#include "system/pool_list.h"
#include "system/pool_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

namespace {

constexpr int poolSheetKindCode = 8;
constexpr int poolSheetColumnWidth = 120;
// The label column is as wide as the dates plus ten tenths per character of
// the longest identifier.
constexpr int labelWidthPerCharacter = 10;
// Date texts of the labels.
constexpr int labelDateStyle = 0;

// No workfile counts as no observations, which leaves the sheet with its heading row alone.
int observationsOf(const workfile *wf)
{
    return wf ? wf->obsCount() : 0;
}

// The length of the longest word of the identifiers, at least 1.
int longestIdentifier(const vstring &identifiers)
{
    int longest = 1;
    for (const vstring &word : poolWords(identifiers))
        longest = std::max(longest, word.length());
    return longest;
}

} // namespace

// One column and one row are added to the list's own for the row labels and the names. The sheet
// keeps a reference to the list, which must therefore outlive it.
PanelSpreadSheet::PanelSpreadSheet(PanelList &list, workfile *wf)
    : SpreadSheet(&list, list.nameCount + 1, list.rowCount() + 1, wf, true, poolSheetColumnWidth),
      list_(list)
{
    if (errorPending())
        return;
    setKindCode(poolSheetKindCode);
    if (dependencySpec *spec = attachViewToGroup(*this, list))
        (void)spec->rebuildSources();
    // The count has to be set before showAllRows, which takes the number of rows from it.
    observationCount_ = observationsOf(boundWorkfile());
    observationsShown_ = observationCount_;
    observationMap_.reserve(static_cast<std::size_t>(observationCount_));
    if (sampleRowsOnly())
        hideRowsOutsideSample();
    else
        showAllRows();
    setRuleAfterRow(0);
    // If the longest identifier has 4 characters, the width is 10 * 4 = 40 tenths.
    setDateColumnWidth(labelWidthPerCharacter * longestIdentifier(list.owner().identifiers));
    // Both ways of filling the rows set the modified flag, so it is cleared last; opening a sheet
    // does not count as a change.
    setModifiedFlag(0);
}

PanelSpreadSheet::~PanelSpreadSheet() = default;

// Each shown observation has a row for every cross section: 20 observations of 3 cross sections
// give 61 rows with the heading. Callers set observationsShown_ first.
void PanelSpreadSheet::applyRowCount()
{
    resize(list_.nameCount + 1, observationsShown_ * list_.crossSectionCount + 1,
           poolSheetColumnWidth);
}

// The map turns a shown position into an observation number. A sample from 5 to 9 without 7 gives
// 5, 6, 8, 9, so position 2 stands for observation 8. With no sample, or one whose first is
// negative, the map stays empty and only the heading row remains.
void PanelSpreadSheet::hideRowsOutsideSample()
{
    const workfile *wf = boundWorkfile();
    const sample *current = wf ? wf->currentSample() : nullptr;
    observationMap_.clear();
    if (current && current->first() >= 0)
        for (int obs = current->first(); obs <= current->last(); ++obs)
            if (current->isIncluded(obs))
                observationMap_.push_back(obs);
    observationsShown_ = static_cast<int>(observationMap_.size());
    applyRowCount();
    setSampleRowsOnly(true);
    setModifiedFlag(1);
}

void PanelSpreadSheet::showAllRows()
{
    const workfile *wf = boundWorkfile();
    const sample *current = wf ? wf->currentSample() : nullptr;
    const int n = current ? current->nobs() : 0;
    // A negative count is raised to 0, since as a size_t it would ask for an enormous vector.
    observationMap_.resize(static_cast<std::size_t>(std::max(n, 0)));
    // The map is the identity here, so rowPosition can look up both kinds of sheet in the same
    // way.
    for (int q = 0; q < n; ++q)
        observationMap_[static_cast<std::size_t>(q)] = q;
    observationsShown_ = observationCount_;
    applyRowCount();
    setSampleRowsOnly(false);
    setModifiedFlag(1);
}

// Besides the base class's own saving, the list's option byte 0 is copied to the owning pool; the
// flags returned are the base class's, unchanged.
int PanelSpreadSheet::saveDisplaySettings()
{
    const int flags = SpreadSheet::saveDisplaySettings();
    list_.owner().setOptionByte(0, list_.optionByte(0));
    return flags;
}

bool PanelSpreadSheet::isLive() const
{
    return sampleRowsOnly();
}

// Row 0 is the heading, so data rows count from c = 0. With 3 cross sections and 4 observations,
// row 6 has c = 5: stacked by cross section that is cross section 1, position 1; transposed, it is
// cross section 2, position 1. When the result is false the outputs are not to be used, as
// crossSection may already have been set.
bool PanelSpreadSheet::rowPosition(int row, int &crossSection, int &observation) const
{
    const int k = list_.crossSectionCount;
    const int n = observationsShown_;
    const int c = row - 1;
    // The tests for k and n also keep the divisions below from dividing by zero.
    if (row < 1 || k <= 0 || n <= 0 || c >= k * n)
        return false;
    crossSection = isTransposed() ? c % k : c / n;
    const int q = isTransposed() ? c / k : c % n;
    if (q >= static_cast<int>(observationMap_.size()))
        return false;
    observation = observationMap_[static_cast<std::size_t>(q)];
    return true;
}

// The cell returned is one of the sheet's prototypes, refilled on each call, so the caller does
// not own it and should use it before asking for another.
cell *PanelSpreadSheet::getCell(int col, int row)
{
    if (!checkIndex(col, row, false))
        return nullptr;
    strRefCell &text = textPrototype();
    text.setFlags(cellCentred | cellReadOnly);
    if (col == 0 && row == 0) {
        text.setText("obs");
        return &text;
    }
    if (row == 0) {
        text.setText(list_.nameAt(col - 1));
        // The names drop the read-only flag that the corner and the row labels keep.
        text.setFlags(cellCentred);
        return &text;
    }
    int crossSection = 0;
    int observation = 0;
    const bool data = rowPosition(row, crossSection, observation);
    if (col == 0) {
        const workfile *wf = boundWorkfile();
        const sample *dates = wf ? wf->currentSample() : nullptr;
        const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
        text.setText(data && dates ? list_.identifier(crossSection) + "-" +
                                         dates->obsToText(observation, labelDateStyle, 0, dayFirst)
                                   : vstring());
        return &text;
    }
    valCell &number = numberPrototype();
    number.setFlags(cellCentred);
    number.setWidthAndDecimals(columnFormat(col));
    // A row without an observation, or a name without a value address, shows as NA and is not an
    // error.
    const double *value = data ? list_.valueAddress(col - 1, crossSection, observation) : nullptr;
    number.setNumber(value ? *value : naValue, 0);
    return &number;
}

// False means only that the index is out of range. Text typed into a heading, a label or a cell
// with no value behind it is ignored and still answers true.
bool PanelSpreadSheet::setCString(int col, int row, const char *text)
{
    if (!checkIndex(col, row, false))
        return false;
    int crossSection = 0;
    int observation = 0;
    if (col < 1 || !rowPosition(row, crossSection, observation))
        return true;
    const int name = col - 1;
    double *target = list_.valueAddress(name, crossSection, observation);
    if (!target)
        return true;
    *target = toNumberLenient(text ? text : "");
    // The stored value reaches every view of the series and of what depends on it.
    const int member = crossSection * list_.nameCount + name;
    // Members are numbered cross section by cross section: with 4 names, name 1 of cross section 2
    // is member 2 * 4 + 1 = 9.
    if (auto *values = dynamic_cast<series *>(list_.getMember(member))) {
        values->markModified();
        // The lag turns the row's observation into the series' own: with a lag of -1, a value
        // typed at observation 10 is announced as 9.
        values->notifyDependents(observation + list_.memberLag(member), 0);
    }
    markModified();
    return true;
}

bool PanelSpreadSheet::setText(int col, int row, const vstring &text)
{
    // The temporary string lives until the call returns, which is long enough because setCString
    // converts the text and keeps no pointer to it.
    return setCString(col, row, text.toStdString().c_str());
}

} // namespace zolvin
