// pool_list.cpp: `PanelList`: the expansion of a pool's name list and its stacked view for the
// foreign-data reader and writer.
#include "system/pool_list.h"

#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "foreign/transfer/transfer_info.h"
#include "series/series.h"
#include "system/pool_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>

namespace zolvin {

// Expands a list of name patterns into one series per pattern and cross section identifier, and
// lets a transfer address those series as one stacked pool. The members are added cross section by
// cross section, so name k of cross section j is member j * nameCount + k, and both address
// lookups rest on that order. The expansion, direct or through prepareTransfer, has to come before
// the cell methods, which use the counts it sets. A read maps a file cell to a series and
// observation and then stores; a write passes a running cell index, and the value callbacks work
// only while writeTargetCell has lent them the sample.
PanelList::PanelList(Panel &owner) : series_list(defaultGroupRoom), owner_(owner)
{
    setOptionByte(0, owner.optionByte(0));
}

int PanelList::typeCode() const
{
    return typePool;
}

int PanelList::columnCount() const
{
    return nameCount;
}

// Counts the workfile's observations for each cross section, not those of a transfer sample: 3
// cross sections over 20 observations give 60 rows.
int PanelList::rowCount() const
{
    return crossSectionCount * observationsPerCrossSection;
}

// Rebuilds the list from scratch. A bad AR or MA term fails after the old members are gone, with
// crossSectionCount at 0, so the address lookups then return null.
bool PanelList::expand(const vstring &text, bool create)
{
    if (errorPending())
        return false;
    workfile *wf = currentWorkfile();
    observationsPerCrossSection = wf ? wf->obsCount() : 0;
    vstring names = text;
    names.upperCaseOutsideQuotes();
    // The old members have to go first, since the lookups compute positions from the start of the
    // list.
    while (count() > 0)
        removeMember(count() - 1);
    crossSectionCount = 0;
    arCount = 0;
    identifiers_ = poolWords(owner_.identifiers);
    std::vector<vstring> words;
    for (const vstring &word : poolWords(names)) {
        // Positions count from 1 and 0 means no parenthesis: for "AR(2)" open is 3, the head is
        // left(2) and the order starts at mid(4). A bare AR is therefore kept as an ordinary
        // series word.
        const int open = word.findChar('(');
        const vstring head = open == 0 ? word : word.left(open - 1);
        if (open != 0 && (head == "MA" || head == "SAR" || head == "SMA")) {
            setErrorCode(errArmaNotInSystems);
            return false;
        }
        if (open != 0 && head == "AR") {
            vstring inside = word.mid(open + 1);
            if (!inside.isEmpty() && inside.view().back() == ')')
                inside = inside.left(inside.length() - 1);
            const double order = toNumberLenient(inside.trimmed().view());
            if (isNA(order) || order <= 0) {
                setErrorCode(errNonPositiveArmaLag);
                return false;
            }
            // The room is checked before the store, which keeps the index inside arLags.
            if (arCount >= static_cast<int>(arLags.size())) {
                setErrorCode(errTooManyArmaTerms);
                return false;
            }
            arLags[static_cast<std::size_t>(arCount++)] = static_cast<int>(order);
            continue;
        }
        words.push_back(word);
    }
    // Only the series words are kept, without the AR terms, so nameAt(k) agrees with the name
    // index used in member positions.
    namesText = vstring();
    for (const vstring &word : words)
        namesText += word + " ";
    nameCount = static_cast<int>(words.size());
    // With 2 words and 3 identifiers, name 1 of cross section 2 lands at 2 * 2 + 1 = 5. A cross
    // section is counted only after its names were added without error.
    for (const vstring &id : identifiers_) {
        vstring expanded;
        for (const vstring &word : words)
            expanded += substituteIdentifier(word, id) + " ";
        addNameList(expanded, create, true, 0, false, false);
        if (errorPending())
            return false;
        ++crossSectionCount;
    }
    return !errorPending();
}

vstring PanelList::nameAt(int k) const
{
    const std::vector<vstring> words = poolWords(namesText);
    return k >= 0 && k < static_cast<int>(words.size()) ? words[static_cast<std::size_t>(k)]
                                                        : vstring();
}

// The observation is not checked here, unlike in address; the caller has to pass a valid one.
double *PanelList::valueAddress(int name, int crossSection, int observation) const
{
    if (crossSection < 0 || crossSection >= crossSectionCount || name < 0 || name >= nameCount)
        return nullptr;
    return memberColumn(crossSection * nameCount + name).at(observation);
}

double *PanelList::address(std::int64_t crossSection, std::int64_t name, std::int64_t obs) const
{
    if (crossSection < 0 || crossSection >= crossSectionCount || name < 0 || name >= nameCount)
        return nullptr;
    // A member that is not a series gives null, just as an index out of range does.
    auto *s = dynamic_cast<series *>(getMember(static_cast<int>(crossSection * nameCount + name)));
    if (!s || obs < 0 || obs >= s->length())
        return nullptr;
    return s->storage() + obs;
}

PoolLayout PanelList::layoutFor(const TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    return poolLayoutOf(file.info(), nameCount, crossSectionCount, smpl ? smpl->included() : 0);
}

// Series may be created for a read only; a write expands with create false.
void PanelList::prepareTransfer(FileInfo &info)
{
    if (errorPending())
        return;
    (void)expand(info.seriesText.trimmed(), !info.isWrite);
    // A list holding nothing but AR terms also ends here, as those do not count as names.
    if (!errorPending() && nameCount == 0)
        setErrorWithText(errIllegalVariableList, vstring(), vstring("in file read or write"));
}

void PanelList::finishTransfer()
{
    if (!errorPending())
        markMembersModified();
}

void PanelList::discardUnreadSeries() {}

void PanelList::fillTransferRange(double value, const TransferFile &file)
{
    const sample *smpl = file.transferSample();
    if (errorPending() || !smpl)
        return;
    for (int j = 0; j < crossSectionCount; ++j)
        for (int k = 0; k < nameCount; ++k)
            for (int obs = smpl->first(); obs <= smpl->last(); ++obs)
                if (smpl->isIncluded(obs))
                    if (double *at = address(j, k, obs))
                        *at = value;
}

std::int64_t PanelList::countWriteCells(const TransferFile &file) const
{
    return errorPending() ? 0 : poolWriteCellCount(layoutFor(file));
}

// For a write, observation carries the running cell index, not a workfile observation; isDataCell
// reads it that way too.
void PanelList::cellForIndex(std::int64_t k, TransferCell &cell, const TransferFile &) const
{
    // The write's cells are handed back to writeTargetCell by their index.
    cell.observation = k;
    cell.member = 0;
    cell.crossSection = 0;
}

// On entry observation and member are the cell's place in the file; on return they are a workfile
// observation and a name index. A cell without data gets member -1, which isDataCell then rejects.
void PanelList::mapReadCell(TransferCell &cell, const TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    const PoolCell at = poolReadCell(layoutFor(file), cell.observation, cell.member);
    if (!smpl || !poolIsDataCell(layoutFor(file), at)) {
        cell.member = -1;
        return;
    }
    // The position counts included observations only, from 0: if the sample includes 5, 6 and 9,
    // position 2 is observation 9.
    cell.observation = smpl->includedObs(static_cast<int>(at.position));
    cell.member = at.series;
    cell.crossSection = at.crossSection;
}

bool PanelList::isDataCell(const TransferCell &cell, const TransferFile &file) const
{
    if (file.info().isWrite)
        return poolCellKind(layoutFor(file), poolCellForIndex(layoutFor(file), cell.observation)) !=
               PoolCellKind::none;
    const sample *smpl = file.transferSample();
    return smpl && cell.member >= 0 && cell.member < nameCount && cell.crossSection >= 0 &&
           cell.crossSection < crossSectionCount && cell.observation >= smpl->first() &&
           cell.observation <= smpl->last() && smpl->isIncluded(static_cast<int>(cell.observation));
}

bool PanelList::isNameCell(const TransferCell &, const TransferFile &) const
{
    return false; // the names come from the list
}

bool PanelList::isHeaderCell(const TransferCell &, const TransferFile &) const
{
    return false; // isDataCell answers for every cell of a write
}

// A cell that maps to no series or observation is dropped silently, because address returns null
// for it.
void PanelList::storeCellValue(double value, const TransferCell &cell)
{
    if (errorPending())
        return;
    if (double *at = address(cell.crossSection, cell.member, cell.observation))
        *at = value;
}

void PanelList::setNameFromFile(const vstring &, const TransferCell &, const TransferFile &) {}

void PanelList::writeTargetCell(const TransferCell &cell, TransferFile &file) const
{
    if (errorPending())
        return;
    // writePoolCell reads back through value and observationAt, which take no file argument, so
    // the sample is lent through a member for this one call.
    auto &self = const_cast<PanelList &>(*this);
    self.transferSample_ = file.transferSample();
    writePoolCell(*this, layoutFor(file), cell.observation, file);
    self.transferSample_ = nullptr;
}

vstring PanelList::seriesWord(std::int64_t series) const
{
    return nameAt(static_cast<int>(series));
}

vstring PanelList::identifier(std::int64_t crossSection) const
{
    return crossSection >= 0 && crossSection < static_cast<std::int64_t>(identifiers_.size())
               ? identifiers_[static_cast<std::size_t>(crossSection)]
               : vstring();
}

// Anything that cannot be found is written as NA rather than raising an error.
double PanelList::value(std::int64_t crossSection, std::int64_t series, std::int64_t position) const
{
    const std::int64_t obs = observationAt(position);
    const double *at = obs < 0 ? nullptr : address(crossSection, series, obs);
    return at ? *at : naValue;
}

// Gives -1 outside writeTargetCell, when no sample is lent.
std::int64_t PanelList::observationAt(std::int64_t position) const
{
    if (!transferSample_ || position < 0 || position >= transferSample_->included())
        return -1;
    return transferSample_->includedObs(static_cast<int>(position));
}

} // namespace zolvin
