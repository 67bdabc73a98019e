// series_list_transfer.cpp: the group's side of READ and WRITE: its members as the columns of a
// foreign file and the transfer sample's included observations as its rows.
#include "series/series_list.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "foreign/transfer/transfer_info.h"
#include "platform/memory/virtual_memory.h"
#include "series/series.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <new>

namespace zolvin {

namespace {

// The detail every member error of a transfer carries.
constexpr const char *transferDetail = "in file read or write";

// Members named between two calls of the busy pump.
constexpr int membersPerPump = 500;

// Whether the text is an optional sign and digits only.
bool isCountText(const vstring &text)
{
    // An empty text or a lone sign fails here, because no digit is left at the starting position.
    // "+12" passes, while "1.5" and "3 X" fail at their first character that is no digit.
    const std::string_view view = text.view();
    std::size_t at = (!view.empty() && (view[0] == '+' || view[0] == '-')) ? 1 : 0;
    if (at >= view.size())
        return false;
    for (; at < view.size(); ++at)
        if (view[at] < '0' || view[at] > '9')
            return false;
    return true;
}

// The text in upper case.
vstring transferUpperCased(const vstring &text)
{
    vstring upper;
    upper.assignUpperCase(text.c_str());
    return upper;
}

// The first included observation before which the names line stands.
std::int64_t namesLineObservation(const sample &smpl)
{
    // The result lies below the sample's first observation, so isIncludedObservation rejects it
    // and the names line cannot be mistaken for data. A sample that starts at 5 gives 4. The
    // subtraction is done in 64 bits so it cannot overflow.
    return std::int64_t{smpl.first()} - 1;
}

// Whether obs is an included observation of the sample.
bool isIncludedObservation(const sample &smpl, std::int64_t obs)
{
    // The range tests come before the cast, so a 64-bit number outside the sample is never cut
    // down to an int that happens to be included.
    return obs >= smpl.first() && obs <= smpl.last() && smpl.isIncluded(static_cast<int>(obs));
}

// The series a read from a count makes: the count, checked before any series
// is made against what the file and the memory can hold. Every series needs
// an item of the file of its own, and every item but the last ends at a
// delimiter byte, so a file of b bytes fills at most b + 1 series; each
// series holds the workfile's observations. 0 with the error set: 3 for a
// count below 1 or beyond the file, 4 beyond the machine's memory.
int seriesCountToRead(const vstring &text, const FileInfo &info)
{
    // strtoll reports overflow through errno and does not reset it on success, so an old ERANGE
    // would otherwise refuse a good count.
    errno = 0;
    const long long n = std::strtoll(text.c_str(), nullptr, 10);
    if (n < 1) {
        setErrorWithText(errIllegalVariableList, text, vstring(transferDetail));
        return 0;
    }
    // A negative fileBytes gives no bound from the file, and INT_MAX alone applies. A file of 9
    // bytes allows 10 series. Since the limit never exceeds INT_MAX, the cast in the final return
    // keeps the count.
    const long long fileLimit =
        info.fileBytes >= 0 ? std::min<long long>(info.fileBytes + 1, INT_MAX) : INT_MAX;
    if (errno == ERANGE || n > fileLimit) {
        setErrorWithText(errIllegalVariableList, vstring(),
                         text + " series asked for, the file " + info.fileName + " holds at most " +
                             formatLong(fileLimit));
        return 0;
    }
    const std::uint64_t observations = currentWorkfile() ? currentWorkfile()->obsCount() : 0;
    const std::uint64_t perSeries = sizeof(series) + sizeof(ListMember) + 8 * observations;
    // Dividing the memory by the cost of one series avoids the product n * perSeries, which could
    // wrap and let a huge count through. With 1,000 observations each series costs 8,000 bytes of
    // values plus its object and list entry.
    if (static_cast<std::uint64_t>(n) > platform::physicalMemoryBytes() / perSeries) {
        setErrorWithText(errOutOfMemory, vstring(),
                         text + " series of " +
                             formatLong(static_cast<std::int64_t>(observations)) +
                             " observations need more than the machine's memory");
        return 0;
    }
    return static_cast<int>(n);
}

} // namespace

// Turns info.seriesText into members, then caches one column per member. A blank text stands for
// the workfile's series, a count on a read makes new series, and anything else is taken as a list
// of names. Every failure leaves an error pending or returns early with transferColumns_ empty.
void series_list::prepareTransfer(FileInfo &info)
{
    transferColumns_.clear();
    unsetSeries_.clear();
    if (errorPending())
        return;
    info.seriesText = transferUpperCased(info.seriesText.trimmed());
    vstring names = info.seriesText;
    if (names.length() == 0 && currentWorkfile()) {
        objectList *objects = currentWorkfile()->objects();
        // The type code is tested besides the cast, so an object that derives from series but
        // carries another code is left out of the list.
        for (int i = 0; objects && i < objects->count(); ++i)
            if (auto *s = dynamic_cast<series *>(objects->at(i)); s && s->typeCode() == typeSeries)
                names += s->nameText() + " ";
    }
    if (pumpAndCheckBreak() != 0)
        return;
    // Only a read treats digits as a count. On a write the same text goes on to addNameList as a
    // name.
    if (!info.isWrite && isCountText(names)) {
        const int n = seriesCountToRead(names, info);
        if (n < 1)
            return;
        info.namesFromFile = true;
        // Left unset: the read writes each value once (prepareRead and the read).
        appendNewSeries(n, true);
        refreshTransferColumns();
        return;
    }
    addNameList(names, !info.isWrite, false, 0, info.isWrite, false);
    if (errorCode() == errIllegalName) {
        // The subject is copied before forceError replaces the pending error, so the offending
        // name survives while the detail becomes the transfer's.
        const vstring subject = errorSubject();
        forceError(errIllegalName, subject, vstring(transferDetail));
    }
    if (errorPending())
        return;
    if (count() == 0) {
        setErrorWithText(errIllegalVariableList, vstring(), vstring(transferDetail));
        return;
    }
    // The checks cover the whole group, not just the names added above, since each member becomes
    // a column.
    for (int i = 0; i < count(); ++i) {
        if (getMemberText(i) == "C") {
            setErrorCode(errCannotOverwriteC);
            return;
        }
        if (memberLag(i) != 0) {
            setErrorWithText(errLagsNotAllowed, vstring(),
                             "in file reading or writing for series " + getMemberText(i));
            return;
        }
    }
    refreshTransferColumns();
}

void series_list::prepareRead(const TransferFile &file)
{
    settleUnsetSeries(file.transferSample());
}

// Fills with NA what the read will not write. With a sample, that is every observation outside it,
// and the included ones stay unset for the read. With a null sample, the whole series is filled.
// The list is emptied at the end, so a second call changes nothing.
void series_list::settleUnsetSeries(const sample *smpl)
{
    // Looked up in order of address: a read from a count can make 100,000 series, which a
    // search of the list for each member would compare pairwise.
    std::sort(unsetSeries_.begin(), unsetSeries_.end(), std::less<const nobject *>());
    for (int i = 0; i < count() && !unsetSeries_.empty(); ++i) {
        nobject *member = getMember(i);
        // The search must use the same ordering as the sort. std::less gives a total order over
        // pointers to unrelated objects, which the plain < operator does not promise. Entries of
        // unsetSeries_ are only compared, and the values are reached through the member.
        if (!member || !std::binary_search(unsetSeries_.begin(), unsetSeries_.end(),
                                           static_cast<const nobject *>(member),
                                           std::less<const nobject *>()))
            continue;
        auto &made = static_cast<series &>(*member);
        double *values = made.storage();
        const int length = made.length();
        if (!values || length <= 0)
            continue;
        if (!smpl) {
            std::fill(values, values + length, naValue);
            continue;
        }
        // The bounds form a half-open range inside the storage. With length 10 and a sample from 2
        // to 6, first is 2 and last is 7, so 0 to 1 and 7 to 9 become NA. A sample wholly outside
        // the storage gives first equal to last, and the two fills then cover everything.
        const int first = std::clamp(smpl->first(), 0, length);
        const int last = std::clamp(smpl->last() + 1, first, length);
        std::fill(values, values + first, naValue);
        std::fill(values + last, values + length, naValue);
        // When the included count equals the width of the range there are no gaps, and the scan is
        // skipped.
        if (smpl->included() != last - first)
            for (int obs = first; obs < last; ++obs)
                if (!smpl->isIncluded(obs))
                    values[obs] = naValue;
    }
    unsetSeries_.clear();
}

// Entry i of transferColumns_ belongs to member i, so a change of members calls for a new refresh,
// or for an update of the one entry as in setNameFromFile. If the memory runs out, the table is
// left empty and the error is pending.
void series_list::refreshTransferColumns()
{
    if (errorPending())
        return;
    try {
        transferColumns_.resize(static_cast<std::size_t>(count()));
    } catch (const std::bad_alloc &) {
        transferColumns_.clear();
        setErrorCode(errOutOfMemory);
        return;
    }
    for (int i = 0; i < count(); ++i)
        transferColumns_[static_cast<std::size_t>(i)] = memberColumn(i);
}

// Takes the cached column when there is one, otherwise asks elementAddress. The bounds are tested
// in 64 bits before the casts to int. The result may be null, so callers test it before use.
double *series_list::transferAddress(std::int64_t member, std::int64_t observation) const
{
    if (member >= 0 && static_cast<std::uint64_t>(member) < transferColumns_.size())
        return transferColumns_[static_cast<std::size_t>(member)].at(observation);
    if (member < 0 || member >= count() || observation < INT_MIN || observation > INT_MAX)
        return nullptr;
    return elementAddress(static_cast<int>(member), static_cast<int>(observation));
}

// Ends a transfer by giving the new series their names. With an error pending it stops after
// dropping the columns, so the new series stay unnamed, which is the mark discardUnreadSeries
// looks for.
void series_list::finishTransfer()
{
    transferColumns_.clear();
    if (errorPending() || !currentWorkfile())
        return;
    // A read that never started leaves no value of its series unset.
    settleUnsetSeries(nullptr);
    int counter = 1;
    for (int i = 0; i < count() && !errorPending(); ++i) {
        // The busy pump between blocks of members: a break leaves the members
        // named so far, and the driver releases the others.
        if (i % membersPerPump == membersPerPump - 1 && pumpAndCheckBreak() != 0)
            return;
        nobject *member = getMember(i);
        // A member that already has a name is an existing object and keeps it.
        if (!member || member->name()[0] != '\0')
            continue;
        vstring name = getMemberText(i);
        // The member's text holds the name that setNameFromFile took from the file. It is looked
        // up again here, and a blank or occupied name is replaced by a generated one starting with
        // SER.
        if (name.length() == 0 || currentWorkfile()->findObject(name, 0, false)) {
            name = currentWorkfile()->makeUniqueName("SER", &counter);
            ++counter;
        }
        member->clearSharing();
        if (!member->rename(name, true, true))
            return;
        setMemberText(i, name);
    }
    markMembersModified();
}

void series_list::discardUnreadSeries()
{
    // Runs after a failed read too: the failure stays pending meanwhile.
    GlobalErrorHolder failure;
    transferColumns_.clear();
    unsetSeries_.clear();
    // Going from the end keeps the indices still to be visited valid while members are removed.
    for (int i = count() - 1; i >= 0; --i) {
        nobject *member = getMember(i);
        if (member && member->name()[0] == '\0')
            removeMember(i);
    }
}

// The inherited check runs first. A read must then say which series it wants, while a write may
// leave the text blank, which prepareTransfer takes as the workfile's series. The flag show
// affects only the message, not the result.
bool series_list::checkTransferArguments(FileInfo &info, bool show) const
{
    if (!nvMatrix::checkTransferArguments(info, show))
        return false;
    const char *problem = nullptr;
    if (!info.isWrite && info.seriesText.trimmed().length() == 0)
        problem = "Procedure requires a list of series or a number";
    else if (info.isWrite && isNumberText(info.seriesText.view()))
        problem = "Procedure requires explicit series names";
    if (!problem)
        return true;
    if (show)
        showStatusText(problem);
    return false;
}

// Excluded observations inside the span keep their values, and elements without an address are
// skipped.
void series_list::fillTransferRange(double value, const TransferFile &file)
{
    const sample *smpl = file.transferSample();
    if (errorPending() || !smpl)
        return;
    for (int member = 0; member < count(); ++member)
        for (int obs = smpl->first(); obs <= smpl->last(); ++obs)
            if (smpl->isIncluded(obs))
                if (double *address = transferAddress(member, obs))
                    *address = value;
}

// The count must agree with the numbering in cellForIndex. Three members with identifiers and 10
// included observations with a names line give 4 * 11 = 44 cells.
std::int64_t series_list::countWriteCells(const TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    if (errorPending() || !smpl)
        return 0;
    const FileInfo &info = file.info();
    const std::int64_t columns = count() + (info.writeIdentifiers ? 1 : 0);
    const std::int64_t rows = std::int64_t{smpl->included()} + (info.namesOffset != 0 ? 1 : 0);
    return columns * rows;
}

// Turns a zero-based row among the included observations into an observation number. If 3, 5 and 8
// are included, row 1 becomes 5, and row 3, past the end, becomes 2, which isDataCell rejects.
// Negative rows stay as they are, because isNameCell compares them with the names offset.
void series_list::mapReadCell(TransferCell &cell, const TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    if (!smpl || cell.observation < 0)
        return;
    if (cell.observation >= smpl->included()) {
        cell.observation = namesLineObservation(*smpl);
        return;
    }
    cell.observation = smpl->includedObs(static_cast<int>(cell.observation));
}

// Splits the running number k into row and column. Take 3 members with identifiers, 10 included
// observations and a names line. By observation a row has 4 cells, so k = 6 is row 1, column 2:
// the first observation of member 1. By series a column has 11 cells, so k = 12 is column 1, row
// 1: the first observation of member 0.
void series_list::cellForIndex(std::int64_t k, TransferCell &cell, const TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    if (!smpl)
        return;
    const FileInfo &info = file.info();
    const bool namesLine = info.namesOffset != 0;
    const std::int64_t identifier = info.writeIdentifiers ? 1 : 0;
    std::int64_t position = 0;
    if (info.byObservation) {
        const std::int64_t perRow = count() + identifier;
        // The divisor is held at 1 or more, so a layout without cells does not divide by zero.
        position = k / std::max<std::int64_t>(perRow, 1);
        cell.member = k % std::max<std::int64_t>(perRow, 1);
    } else {
        const std::int64_t perSeries = std::int64_t{smpl->included()} + (namesLine ? 1 : 0);
        position = k % std::max<std::int64_t>(perSeries, 1);
        cell.member = k / std::max<std::int64_t>(perSeries, 1);
    }
    // The names line and the identifier column come first in the layout. After these shifts row -1
    // means the names line and member -1 the identifiers.
    position -= namesLine ? 1 : 0;
    cell.member -= identifier;
    cell.observation =
        position < 0 ? namesLineObservation(*smpl) : smpl->includedObs(static_cast<int>(position));
}

bool series_list::isDataCell(const TransferCell &cell, const TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    return smpl && cell.member >= 0 && cell.member < count() &&
           isIncludedObservation(*smpl, cell.observation);
}

// A names line at offset 2 is recognised by observation -2, the form in which mapReadCell passes
// it through.
bool series_list::isNameCell(const TransferCell &cell, const TransferFile &file) const
{
    const FileInfo &info = file.info();
    return !info.isWrite && info.namesOffset != 0 && cell.observation == -info.namesOffset &&
           cell.member >= 0 && cell.member < count();
}

bool series_list::isHeaderCell(const TransferCell &cell, const TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    if (!smpl)
        return false;
    const FileInfo &info = file.info();
    // Starting at -1 takes in the corner cell, where the names line meets the identifier column.
    const std::int64_t firstMember = info.writeIdentifiers ? -1 : 0;
    if (info.namesOffset != 0 && cell.observation == namesLineObservation(*smpl))
        return cell.member >= firstMember && cell.member < count();
    return info.writeIdentifiers && cell.member == -1 &&
           isIncludedObservation(*smpl, cell.observation);
}

void series_list::storeCellValue(double value, const TransferCell &cell)
{
    if (errorPending())
        return;
    // A value whose cell has no address is dropped without an error, and the read goes on.
    if (double *address = transferAddress(cell.member, cell.observation))
        *address = value;
}

// Settles what column i of the file is called. A refused name shows a message but sets no error,
// so the member keeps its former text. A free name is only noted as text, and a name of an
// existing series makes that series the member.
void series_list::setNameFromFile(const vstring &name, const TransferCell &cell,
                                  const TransferFile &)
{
    if (errorPending() || cell.member < 0 || cell.member >= count())
        return;
    const int i = static_cast<int>(cell.member);
    const vstring legal = transferUpperCased(name.trimmed().left(24));
    const auto refuse = [&legal] {
        showStatusMessage("The name " + legal + " is invalid or object already exists.  " +
                          "Read continuing.");
    };
    // A name another member already answers to stays with that member.
    if (legal.length() == 0 || findMemberText(legal) >= 0 || isUnusableObjectName(legal)) {
        refuse();
        return;
    }
    object *existing = currentWorkfile() ? currentWorkfile()->findObject(legal, 0, false) : nullptr;
    if (!existing) {
        // Named when the read ends (finishTransfer), so a failed read leaves no series.
        setMemberText(i, legal);
        return;
    }
    auto *named = dynamic_cast<series *>(existing);
    // A series that is already a member is refused, otherwise two columns of the file would write
    // to the same values.
    if (!named || named->typeCode() != typeSeries || containsMember(named, 0)) {
        refuse();
        return;
    }
    setMemberObject(i, named);
    setMemberText(i, legal);
    // transferAddress looks in the cached columns first, so without this update the values would
    // still go to the series just replaced.
    if (static_cast<std::size_t>(i) < transferColumns_.size())
        transferColumns_[static_cast<std::size_t>(i)] = memberColumn(i);
}

// Handles the names line first, then the identifier column, then values. The names line's
// observation lies before the sample, so it must be dealt with before positionOfObs is asked for a
// row.
void series_list::writeTargetCell(const TransferCell &cell, TransferFile &file) const
{
    const sample *smpl = file.transferSample();
    if (errorPending() || !smpl)
        return;
    if (cell.observation == namesLineObservation(*smpl)) {
        if (file.info().namesOffset == 0)
            return;
        file.writeLabel(cell.member < 0 ? vstring("OBS")
                                        : getMemberText(static_cast<int>(cell.member)),
                        TransferCell{-1, cell.member, 0});
        return;
    }
    // This reverses the mapping of cellForIndex: the file gets the row among the included
    // observations, not the observation number. If 3, 5 and 8 are included, observation 5 goes to
    // row 1.
    const TransferCell written{smpl->positionOfObs(static_cast<int>(cell.observation)), cell.member,
                               0};
    if (cell.member < 0) {
        file.writeDate(cell.observation, written);
        return;
    }
    const double *address = transferAddress(cell.member, cell.observation);
    // A member without storage at this observation still fills its cell, with NA, so the later
    // columns stay in place.
    file.writeNumber(address ? *address : naValue, written);
}

} // namespace zolvin
