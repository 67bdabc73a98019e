// group_records.cpp: the group's record in workfile files (type 30, and type 31 holding its
// member series) and the records of its report settings (types 40 and 41).
#include "series/series_list.h"

#include "series/series.h"

#include "core/dates/basedate.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/optional_text.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace zolvin {

namespace {

// Main-part bytes of a table specification and of a row specification.
constexpr int tableSpecBytes = 136;
constexpr int rowSpecBytes = 72;
// Row slots and column blocks the records always hold.
constexpr int rowSlots = 2;
// Files from this version on carry the report settings of groups.
constexpr int reportSettingsVersion = 800014;

// The two rows of a row specification, in the layout both records share.
void putRows(diskBuffer &buffer, const ReportEntrySpec &spec)
{
    buffer.putInt16(rowSlots);
    for (int row = 0; row < rowSlots; ++row) {
        buffer.putInt32(spec.rowCode[row]);
        buffer.putInt32(spec.rowFormat[row]);
        putOptionalText(buffer, spec.rowLabel[row]);
    }
}

// The rows back; error 47 when the slot count is not 2.
void getRows(diskBuffer &buffer, ReportEntrySpec &spec)
{
    if (buffer.getInt16() != rowSlots && !errorPending()) {
        setErrorWithText(errReadingFile, vstring(), vstring("a report record without two rows"));
        return;
    }
    for (int row = 0; row < rowSlots; ++row) {
        spec.rowCode[row] = buffer.getInt32();
        spec.rowFormat[row] = buffer.getInt32();
        spec.rowLabel[row] = getOptionalText(buffer);
    }
}

// Writes a row specification (type 41) and answers its entry.
ObjEntry writeRowSpec(workIOFile &file, const ReportEntrySpec &spec)
{
    ObjEntry entry;
    diskBuffer buffer(file, recordReportEntrySpec, rowSpecBytes);
    putRows(buffer, spec);
    putOptionalText(buffer, spec.headerText);
    (void)buffer.writeRecord(entry, nullptr, 0);
    return entry;
}

// Writes a table specification (type 40) and answers its entry.
ObjEntry writeTableSpec(workIOFile &file, const GrpReportSpec &spec)
{
    ObjEntry entry;
    diskBuffer buffer(file, recordGrpReportSpec, tableSpecBytes);
    putRows(buffer, spec);
    buffer.putInt16(rowSlots);
    buffer.putInt16(static_cast<std::int16_t>(spec.blockFrequency[0]));
    buffer.putInt16(static_cast<std::int16_t>(spec.blockFrequency[1]));
    buffer.putInt16(static_cast<std::int16_t>(spec.layoutMode));
    buffer.putInt16(static_cast<std::int16_t>(spec.yearsPerRow));
    buffer.putInt16(static_cast<std::int16_t>(spec.periodColumns));
    buffer.putInt16(static_cast<std::int16_t>(spec.useDisplayNames));
    buffer.putBytes(spec.font.data(), reportFontBytes);
    (void)buffer.putString(spec.naText);
    (void)buffer.writeRecord(entry, nullptr, 0);
    return entry;
}

// Loads the main part of a report record of the type and size; false with
// error 47 for another type or size.
bool loadReportRecord(diskBuffer &record, workIOFile &file, const ObjEntry &entry, int type,
                      int bytes)
{
    if (entry.recordType != type || entry.mainLength() != bytes) {
        setErrorWithText(errReadingFile, vstring(), vstring("a report record of the wrong kind"));
        return false;
    }
    return record.load(entry, file);
}

// A row specification from its entry; null for an empty entry or on error.
std::unique_ptr<ReportEntrySpec> readRowSpec(workIOFile &file, const ObjEntry &entry)
{
    diskBuffer record;
    if (entry.recordType == 0 ||
        !loadReportRecord(record, file, entry, recordReportEntrySpec, rowSpecBytes))
        return nullptr;
    auto spec = std::make_unique<ReportEntrySpec>();
    getRows(record, *spec);
    spec->headerText = getOptionalText(record);
    return errorPending() ? nullptr : std::move(spec);
}

// A table specification from its entry; null on error.
std::unique_ptr<GrpReportSpec> readTableSpec(workIOFile &file, const ObjEntry &entry)
{
    diskBuffer record;
    if (!loadReportRecord(record, file, entry, recordGrpReportSpec, tableSpecBytes))
        return nullptr;
    auto spec = std::make_unique<GrpReportSpec>();
    getRows(record, *spec);
    (void)record.getInt16(); // the column blocks, always two
    spec->blockFrequency[0] = record.getInt16();
    spec->blockFrequency[1] = record.getInt16();
    spec->layoutMode = record.getInt16();
    spec->yearsPerRow = record.getInt16();
    spec->periodColumns = record.getInt16();
    spec->useDisplayNames = record.getInt16();
    record.getBytes(spec->font.data(), reportFontBytes);
    spec->naText = getOptionalText(record).value_or(vstring());
    return errorPending() ? nullptr : std::move(spec);
}

int groupsHoldingMembers = 0;

// Bytes a held member takes in a type 31 record: the entries of its series
// record, its name and its label.
constexpr std::int64_t heldMemberBytes = 3 * objEntryBytes;

// The members of the group that are named series, each once.
std::vector<series *> heldMembers(series_list &group)
{
    std::vector<series *> held;
    for (int i = 0; i < group.count(); ++i) {
        auto *member = dynamic_cast<series *>(group.getMember(i));
        if (member && member->header().name[0] != '\0' &&
            std::find(held.begin(), held.end(), member) == held.end())
            held.push_back(member);
    }
    return held;
}

bool writeGroup(object &obj, workIOFile &file, ObjEntry &entry)
{
    auto *group = dynamic_cast<series_list *>(&obj);
    if (!group) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    const int members = group->count();
    const GrpReportSpec *report = group->reportSpec();
    const int reportEntries = report ? members : -1;
    const bool holding = groupsHoldingMembers > 0;
    const std::vector<series *> held = holding ? heldMembers(*group) : std::vector<series *>();
    const std::int64_t heldBytes =
        holding ? 2 + heldMemberBytes * static_cast<std::int64_t>(held.size()) : 0;
    diskBuffer buffer(file, holding ? recordGroupSpecWithMembers : recordSeriesList,
                      heldBytes + groupRecordBytes(reportEntries, -1));
    // The member series come first, so that a reader has them before the
    // definition names them.
    if (holding) {
        buffer.putInt16(static_cast<std::int16_t>(held.size()));
        for (series *member : held) {
            (void)buffer.putObject(member, true);
            (void)buffer.putString(vstring(member->header().name));
            (void)buffer.putString(member->descriptionText());
        }
    }
    (void)buffer.putString(group->getNamesText(true, false));
    buffer.putInt16(static_cast<std::int16_t>(reportEntries));
    if (report) {
        buffer.putObjEntry(writeTableSpec(file, *report));
        for (int i = 0; i < members && !errorPending(); ++i) {
            const ReportEntrySpec *row = group->reportEntryOf(i);
            buffer.putObjEntry(writeRowSpec(file, row ? *row : ReportEntrySpec()));
        }
    }
    buffer.putInt16(static_cast<std::int16_t>(members));
    (void)buffer.putString(group->referencedNames(false));
    if (errorPending())
        return false;
    return buffer.writeRecord(entry, nullptr, 0);
}

// The report settings after the member names: the table specification and
// one row specification per member named in the record.
void readReportSettings(diskBuffer &buffer, series_list &group)
{
    const int reportEntries = buffer.getInt16();
    if (errorPending() || reportEntries < 0)
        return;
    std::unique_ptr<GrpReportSpec> table = readTableSpec(*buffer.file(), buffer.getObjEntry());
    if (!table)
        return;
    group.setReportSpec(std::move(table));
    for (int i = 0; i < reportEntries && !errorPending(); ++i) {
        const ObjEntry entry = buffer.getObjEntry();
        std::unique_ptr<ReportEntrySpec> row = readRowSpec(*buffer.file(), entry);
        if (i < group.count())
            group.setReportEntry(i, std::move(row));
    }
}

// A group from its record: the member texts go through the name-list rules,
// so expressions become auto series again and names the workfile no longer
// holds stand for its scratch series. An expression over a series deleted
// before the save is kept as it was then: its auto series waits for the
// series, NA meanwhile. Any other error is shown and the load goes on.
object *readGroup(diskBuffer &buffer)
{
    if (buffer.entry().recordType == recordGroupSpecWithMembers) {
        // The member series enter the workfile being loaded under their names.
        const int held = buffer.getInt16();
        if (!errorPending() && (held < 0 || held * heldMemberBytes > buffer.remaining())) {
            setErrorWithText(errReadingFile, vstring(), vstring("a bad count of group members"));
            return nullptr;
        }
        for (int i = 0; i < held && !errorPending(); ++i) {
            std::unique_ptr<object> loaded(buffer.getObject());
            const vstring name = buffer.getString();
            const vstring label = buffer.getString();
            auto *member = dynamic_cast<series *>(loaded.get());
            if (errorPending())
                return nullptr;
            if (!member) {
                setErrorWithText(errReadingFile, vstring(),
                                 vstring("a group member that is no series"));
                return nullptr;
            }
            if (!member->rename(name, true, true)) {
                if (!errorPending())
                    setErrorWithText(errReadingFile, name, vstring("a group member's name"));
                return nullptr;
            }
            (void)loaded.release(); // the workfile holds it now
            if (!label.isEmpty())
                member->setLabelFromText(label);
        }
    }
    auto group = std::make_unique<series_list>(defaultGroupRoom);
    const vstring names = buffer.getString();
    if (errorPending())
        return nullptr;
    {
        MissingSeriesWait keepWaitingMembers;
        group->addNameList(names, false, true, 1, false, true);
    }
    if (errorPending()) {
        showPendingError();
    } else if (buffer.file()->version() >= reportSettingsVersion) {
        readReportSettings(buffer, *group);
        if (errorPending())
            return nullptr;
    }
    group->shrinkToFit();
    return group.release();
}

} // namespace

GrpReportSpec::GrpReportSpec()
{
    rowCode = {0x1002, 0x1001};
    rowFormat = {-999, -999};
    const workfile *wf = currentWorkfile();
    const basedate *dates = wf ? wf->dates() : nullptr;
    const int periods = dates ? dates->periods : 1;
    periodColumns = periods > 0 ? periods : 1;
    yearsPerRow = wf && wf->frequency() == 0 ? 5 : 1;
}

void installGroupRecords()
{
    registerRecordWriter(typeGroup, writeGroup);
    registerRecordReader(recordSeriesList, readGroup);
    registerRecordReader(recordGroupSpecWithMembers, readGroup);
}

GroupRecordsHoldMembers::GroupRecordsHoldMembers()
{
    ++groupsHoldingMembers;
}

GroupRecordsHoldMembers::~GroupRecordsHoldMembers()
{
    --groupsHoldingMembers;
}

bool GroupRecordsHoldMembers::active()
{
    return groupsHoldingMembers > 0;
}

} // namespace zolvin
