// direct_fetch.cpp: FETCH's short road for series records of the current workfile's frequency.
#include "database/direct_fetch.h"

#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "database/alias_maps.h"
#include "database/db_io_specification.h"
#include "platform/dbase/database_library.h"
#include "series/series.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/holding_workfile.h"
#include "workfile/store/matrix_records.h"
#include "workfile/store/memory_spec.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cstring>

namespace zolvin {

namespace {

DirectSeriesFetch *innermostDirectFetch = nullptr;

// Reads the values of a series record into the series; false with the error
// set, as building the series from the record would.
bool readSeriesValues(workIOFile &file, const ObjEntry &entry, series &values)
{
    if (!file.enterRecord())
        return false;
    bool read = false;
    {
        diskBuffer buffer;
        read =
            buffer.load(entry, file) && readMatrixRecord(buffer, MatrixShapeKind::vector, values);
    }
    file.leaveRecord();
    if (read && values.columnCount() != 1) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("a series record that is not one column"));
        return false;
    }
    return read && !errorPending();
}

} // namespace

DirectSeriesFetch::DirectSeriesFetch() : outer_(innermostDirectFetch)
{
    innermostDirectFetch = this;
}

DirectSeriesFetch::~DirectSeriesFetch()
{
    closeDatabases();
    innermostDirectFetch = outer_;
}

DirectSeriesFetch *DirectSeriesFetch::active()
{
    return innermostDirectFetch;
}

void DirectSeriesFetch::closeDatabases()
{
    for (auto &[name, stream] : databases_)
        if (stream->handle() >= 0)
            stream->close();
    databases_.clear();
}

DBIOSpecification *DirectSeriesFetch::openedDatabase(const vstring &database)
{
    std::unique_ptr<DBIOSpecification> &stream = databases_[database.toStdString()];
    if (stream && stream->handle() >= 0)
        return stream.get();
    stream = std::make_unique<DBIOSpecification>(database, -1);
    if (stream->entry().path.isEmpty() || stream->openDatabase(false) < 0) {
        databases_.erase(database.toStdString());
        return nullptr;
    }
    return stream.get();
}

DirectSeriesFetch::Outcome DirectSeriesFetch::fetch(const vstring &name, const vstring &database,
                                                    std::unique_ptr<HelperWF> &holding)
{
    holding.reset();
    workfile *current = currentWorkfile();
    if (errorPending() || current == nullptr || current->dates() == nullptr)
        return Outcome::notTried;
    // A name the workfile cannot take goes the general road, which asks for another.
    if (isUnusableObjectName(name) || checkObjectName(name, false) != 0)
        return Outcome::notTried;
    DBIOSpecification *opened = openedDatabase(database);
    if (opened == nullptr)
        return errorPending() ? Outcome::failed : Outcome::notTried;
    vstring recordName = name;
    translateObjectName(*opened, recordName);
    std::vector<std::uint8_t> image;
    bool whole = false;
    if (platform::databaseLibrary().read_record_image(opened->handle(), recordName.toStdString(),
                                                      image, whole) != 0) {
        (void)opened->checkLibraryError();
        return Outcome::failed;
    }
    // A large image is read in place by the general road, into its series
    // with no copy on the way.
    if (!whole)
        return Outcome::notTried;
    std::string type;
    if (platform::databaseLibrary().get_read_record_type(opened->handle(), type) != 0)
        platform::databaseLibrary().clear_error();
    auto stream = std::make_unique<MemorySpec>(std::move(image));
    stream->setFileName(opened->displayName());
    stream->setRecordTypeWord(type);
    std::unique_ptr<workIOFile> file = workIOFile::openOnStream(std::move(stream));
    basedate dates;
    // A record its columns call another object's goes the general road, which refuses it.
    bool fits = file && !errorPending() && file->header().isImage != 0 && file->usesImageLayout() &&
                file->header().objectType == typeSeries &&
                imageTypeMatchesWord(typeSeries, file->stream().recordTypeWord()) &&
                basedateFromRecord(file->header().rangeStart, dates) &&
                dates.frequency == current->dates()->frequency;
    NobEntry entry;
    if (fits) {
        entry = file->getEntry(file->header().rootIndex);
        fits = !errorPending() &&
               (entry.entry.recordType == seriesRecordDoubles ||
                entry.entry.recordType == seriesRecordSingle) &&
               entry.entry.attachedPosition == 0;
    }
    if (!fits) {
        holding = loadHelperFromOpenedImage(std::move(file), name, name);
        return Outcome::held;
    }
    if (!values_)
        values_ = std::make_unique<series>(true);
    series &values = *values_;
    vstring label;
    if (!readSeriesValues(*file, entry.entry, values) || !file->readLabelText(entry, label))
        return Outcome::failed;
    // As on the general road, bytes after the image's last record are the record's fault.
    if (file->streamSize() > file->furthestReached()) {
        const std::string detail = "- " +
                                   std::to_string(file->streamSize() - file->furthestReached()) +
                                   " bytes follow the end of the image";
        setErrorWithText(errNotDatabankFile, name, vstring(std::string_view(detail)));
        return Outcome::failed;
    }
    // The header as loading the record into a holding workfile leaves it:
    // named (which marks it modified) with the stored name, the stored
    // conversion word, label and time, then renamed when fetched under
    // another name.
    values.markModified();
    values.header().conversionWord = file->stream().adjustEntryWord(entry.conversionWord);
    values.copyLabelFrom(nullptr);
    if (!label.isEmpty())
        values.setLabelFromText(label);
    values.setModifiedTime(std::min(entry.timeStamp, values.modificationTime()));
    const std::string_view stored(entry.name, entryNameLength(entry.name, sizeof entry.name));
    if (name.view() != stored)
        values.markModified();
    ++placed_;
    (void)values.fetchFromRange(name, dates, std::max(file->header().obsCount, 1));
    return Outcome::placed;
}

} // namespace zolvin
