// equation_records.cpp: the equation record (type 19) with its results (17) and summary
// statistics (18), written and read through the record buffer.
#include "equation/equation_records.h"

#include "command/object_families.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/equation_family.h"
#include "equation/equation_object.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "workfile/store/byte_order.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/optional_text.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <cstring>
#include <optional>
#include <vector>

namespace zolvin {

namespace {

// Main-part bytes of the fixed fields of the results record and of the
// equation record (before the option entries), and of its tail.
constexpr int resultsFixedBytes = 6 * objEntryBytes + 4 + 2;
constexpr int equationFixedBytes = 9 * objEntryBytes + 4 + 2 + 4;
constexpr int equationTailBytes = 2 * objEntryBytes;

// ---- Helpers ----------------------------------------------------------------------------------

// The trailing block of doubles of a loaded record; error 49 when it does not
// lie in the file.
std::optional<std::vector<double>> readTrailingDoubles(diskBuffer &buffer)
{
    const ObjEntry &entry = buffer.entry();
    workIOFile &file = *buffer.file();
    const std::int64_t position =
        static_cast<std::int64_t>(entry.filePosition) + entry.mainLength();
    const std::int64_t count = entry.trailingLength / 8;
    if (!file.checkRange(position, count * 8, "record values"))
        return std::nullopt;
    std::vector<double> values(static_cast<std::size_t>(count));
    if (count > 0 && !file.readAt(position, count * 8, values.data()))
        return std::nullopt;
    swapIfBigEndian(8, file.isBigEndian(), values.data(), values.size());
    return values;
}

// Loads the main part of a member record of the type; error 47 for another type.
bool loadMember(diskBuffer &record, workIOFile &file, const ObjEntry &entry, int type)
{
    if (entry.recordType != type) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("an equation member record of the wrong type"));
        return false;
    }
    return record.load(entry, file);
}

// ---- Summary statistics (type 18) ---------------------------------------------------------------

// Writes the record; NA is stored as the file's 1e-37.
ObjEntry writeSummary(workIOFile &file, const summary_stat &stats)
{
    ObjEntry entry;
    diskBuffer buffer(file, recordSummaryStat,
                      static_cast<std::int64_t>(stats.extraCount()) * objEntryBytes);
    for (int i = 0; i < stats.extraCount(); ++i)
        (void)buffer.putString(stats.label(i));
    std::vector<double> values = stats.values();
    for (double &value : values)
        if (isNA(value))
            value = naInFile;
    if (!errorPending())
        (void)buffer.writeRecord(entry, values.data(),
                                 static_cast<std::int64_t>(values.size()) * 8);
    return entry;
}

// Reads the record; every stored 1e-37 becomes NA. Null for an empty entry
// (no error) and on error.
std::unique_ptr<summary_stat> readSummary(workIOFile &file, const ObjEntry &entry)
{
    diskBuffer record;
    if (entry.recordType == recordNone || !loadMember(record, file, entry, recordSummaryStat))
        return nullptr;
    std::optional<std::vector<double>> values = readTrailingDoubles(record);
    if (!values)
        return nullptr;
    for (double &value : *values)
        if (value == naInFile)
            value = naValue;
    const int extras = std::max(static_cast<int>(values->size()) - summaryFixedCount, 0);
    if (record.capacity() < static_cast<std::int64_t>(extras) * objEntryBytes) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("a summary record with fewer labels than extra values"));
        return nullptr;
    }
    std::vector<vstring> labels;
    for (int i = 0; i < extras && !errorPending(); ++i)
        labels.push_back(record.getString());
    if (errorPending())
        return nullptr;
    auto stats = std::make_unique<summary_stat>();
    stats->assignFromRecord(std::move(*values), std::move(labels));
    return stats;
}

// ---- PDL standard errors (type 16): no main part, the values trailing ---------------------------

ObjEntry writeDoubles(workIOFile &file, const std::vector<double> &values)
{
    ObjEntry entry;
    diskBuffer buffer(file, recordDblArray, 0);
    (void)buffer.writeRecord(entry, values.data(), static_cast<std::int64_t>(values.size()) * 8);
    return entry;
}

std::unique_ptr<std::vector<double>> readDoubles(workIOFile &file, const ObjEntry &entry)
{
    diskBuffer record;
    if (entry.recordType == recordNone || !loadMember(record, file, entry, recordDblArray))
        return nullptr;
    std::optional<std::vector<double>> values = readTrailingDoubles(record);
    return values ? std::make_unique<std::vector<double>>(std::move(*values)) : nullptr;
}

// ---- Results (type 17)
// ----------------------------------------------------------------------------

ObjEntry writeResults(workIOFile &file, EqEstimates &results)
{
    ObjEntry entry;
    const int notes = std::clamp(results.noteCount, 0, maxNoteLines);
    diskBuffer buffer(file, recordEqEstimates,
                      resultsFixedBytes + static_cast<std::int64_t>(notes) * objEntryBytes);
    (void)buffer.putString(results.sampleText);
    buffer.putObjEntry(writeSummary(file, *results.statistics));
    (void)buffer.putObject(results.covariance.get(), false);
    buffer.putObjEntry(results.unweightedStatistics
                           ? writeSummary(file, *results.unweightedStatistics)
                           : ObjEntry{});
    buffer.putObjEntry(results.pdlStandardErrors ? writeDoubles(file, *results.pdlStandardErrors)
                                                 : ObjEntry{});
    (void)buffer.putObject(results.extraMatrix.get(), false);
    buffer.putInt32(static_cast<std::int32_t>(static_cast<std::uint32_t>(results.timeStamp)));
    buffer.putInt16(static_cast<std::int16_t>(notes));
    for (int i = 0; i < notes; ++i)
        (void)buffer.putString(results.notes[static_cast<std::size_t>(i)]);
    if (!errorPending())
        (void)buffer.writeRecord(entry, results.values().data(),
                                 static_cast<std::int64_t>(results.values().size()) * 8);
    return entry;
}

// A member object of the wanted kind, or error 47.
template <typename Kind> std::unique_ptr<Kind> getMember(diskBuffer &buffer, const char *what)
{
    std::unique_ptr<object> obj(buffer.getObject());
    if (!obj || errorPending())
        return nullptr;
    auto *kind = dynamic_cast<Kind *>(obj.get());
    if (!kind) {
        setErrorWithText(errReadingFile, vstring(), vstring(what));
        return nullptr;
    }
    (void)obj.release();
    return std::unique_ptr<Kind>(kind);
}

// The results of an equation from their entry; null for an empty entry (no
// error) and on error. A note count outside 0 to 10, notes beyond the
// record, or a covariance of higher order than the coefficient values, is
// error 47.
std::unique_ptr<EqEstimates> readResults(workIOFile &file, const ObjEntry &entry)
{
    diskBuffer record;
    if (entry.recordType == recordNone || !loadMember(record, file, entry, recordEqEstimates))
        return nullptr;
    auto results = std::make_unique<EqEstimates>(nullptr, 0, 0);
    results->sampleText = record.getString();
    std::unique_ptr<summary_stat> statistics = readSummary(file, record.getObjEntry());
    std::unique_ptr<TriangularMatrix> covariance =
        getMember<TriangularMatrix>(record, "results whose covariance is not a symmetric matrix");
    results->unweightedStatistics = readSummary(file, record.getObjEntry());
    results->pdlStandardErrors = readDoubles(file, record.getObjEntry());
    results->extraMatrix = getMember<Matrix>(record, "results whose extra member is not a matrix");
    results->timeStamp = record.getTime();
    const int notes = record.getInt16();
    if (errorPending())
        return nullptr;
    if (notes < 0 || notes > maxNoteLines ||
        record.remaining() < static_cast<std::int64_t>(notes) * objEntryBytes) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("results with a note count outside 0 to 10 or beyond the record"));
        return nullptr;
    }
    results->noteCount = notes;
    for (int i = 0; i < notes; ++i)
        results->notes[static_cast<std::size_t>(i)] = record.getString();
    std::optional<std::vector<double>> values = readTrailingDoubles(record);
    if (!values || errorPending())
        return nullptr;
    // Each row of the covariance belongs to a coefficient value (the values
    // may go on with the lag coefficients of PDL terms).
    if (covariance && static_cast<std::size_t>(covariance->order()) > values->size()) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("results with a covariance of order " +
                                 formatInt(covariance->order()) + " for " +
                                 formatInt(static_cast<int>(values->size())) + " coefficients"));
        return nullptr;
    }
    results->values() = std::move(*values);
    if (statistics)
        results->statistics = std::move(statistics);
    if (covariance)
        results->covariance = std::move(covariance);
    return results;
}

// ---- Equation (type 19)
// -----------------------------------------------------------------------------

// The number of leading non-empty options.
int leadingOptionCount(const Equation &equation)
{
    int n = 0;
    while (n < equationOptionCount && !equation.options[static_cast<std::size_t>(n)].isEmpty())
        ++n;
    return n;
}

bool writeEquation(object &obj, workIOFile &file, ObjEntry &entry)
{
    Equation *equation = asEquation(&obj);
    if (!equation) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    diskBuffer buffer(file, recordEquation, equationRecordPartBytes(*equation) + equationTailBytes);
    putEquationRecordPart(buffer, file, *equation, equation->methodCode());
    putOptionalText(buffer, equation->varianceLabels);
    putOptionalText(buffer, equation->varianceRegressors);
    if (errorPending())
        return false;
    return buffer.writeRecord(entry, nullptr, 0);
}

// Files before the backcast option was written into the forecasting
// equation: a bracketed MA part gets ",BACKCAST=" and the first observation
// of the results' sample.
void addBackcastOption(Equation &equation)
{
    const vstring *forecasting = equation.forecastingEquation();
    if (!forecasting || !equation.results())
        return;
    const int bracket = forecasting->findChar('[');
    if (bracket == 0 || forecasting->mid(bracket).find("MA") == 0)
        return;
    command sampleScan(equation.results()->sampleText);
    const vstring first = sampleScan.nextToken();
    vstring text = forecasting->left(forecasting->length() - 1);
    text += ",BACKCAST=";
    text += first;
    text += "]";
    equation.setForecastingEquation(&text);
}

object *readEquation(diskBuffer &buffer)
{
    auto equation = std::make_unique<Equation>();
    if (!readEquationRecord(buffer, *equation, false))
        return nullptr;
    return equation.release();
}

} // namespace

std::int64_t equationRecordPartBytes(const Equation &equation)
{
    return equationFixedBytes +
           static_cast<std::int64_t>(leadingOptionCount(equation)) * objEntryBytes;
}

void putEquationRecordPart(diskBuffer &buffer, workIOFile &file, Equation &equation, int methodCode)
{
    const int optionCount = leadingOptionCount(equation);
    (void)buffer.putString(equation.specification);
    (void)buffer.putString(equation.sampleText);
    putOptionalText(buffer, equation.instruments);
    putOptionalText(buffer, equation.coefficientNames);
    putOptionalText(buffer, equation.coefficientLabels);
    putOptionalText(buffer, equation.dependentText);
    const bool ownEstimation = equation.estimationSharing() == Equation::TextSharing::own;
    const bool ownForecasting = equation.forecastingSharing() == Equation::TextSharing::own;
    putOptionalText(buffer,
                    ownEstimation ? std::optional(*equation.estimationEquation()) : std::nullopt);
    putOptionalText(buffer,
                    ownForecasting ? std::optional(*equation.forecastingEquation()) : std::nullopt);
    EqEstimates *results = equation.results();
    buffer.putObjEntry(results ? writeResults(file, *results) : ObjEntry{});
    buffer.putInt32(methodCode);
    buffer.putInt16(static_cast<std::int16_t>(equation.hasEstimates() ? 1 : 0));
    buffer.putInt32(optionCount);
    for (int i = 0; i < optionCount; ++i)
        (void)buffer.putString(equation.options[static_cast<std::size_t>(i)]);
}

bool readEquationRecord(diskBuffer &buffer, Equation &equation, bool pool, int *poolMethod)
{
    workIOFile &file = *buffer.file();
    const int version = file.version();
    // 1. The texts and the results.
    equation.specification = buffer.getString();
    equation.sampleText = buffer.getString();
    equation.instruments = getOptionalText(buffer);
    equation.coefficientNames = getOptionalText(buffer);
    equation.coefficientLabels = getOptionalText(buffer);
    equation.dependentText = getOptionalText(buffer);
    const std::optional<vstring> estimation = getOptionalText(buffer);
    const std::optional<vstring> forecasting = getOptionalText(buffer);
    equation.setEstimationEquation(estimation ? &*estimation : nullptr);
    equation.setForecastingEquation(forecasting ? &*forecasting : nullptr);
    const ObjEntry resultsEntry = buffer.getObjEntry();
    std::unique_ptr<EqEstimates> results = readResults(file, resultsEntry);
    // 2. Method and estimates. Without valid estimates only the results go:
    // a specified binary, ordered or count equation keeps its method. A
    // method code no equation holds is a damaged record.
    const int methodCode = buffer.getInt32();
    const bool hasEstimates = buffer.getInt16() != 0;
    if (errorPending())
        return false;
    // A pool keeps its own estimator codes 7 to 10; its equation part is
    // least squares.
    const bool poolCode = pool && methodCode >= 7 && methodCode <= 10;
    if (poolMethod)
        *poolMethod = poolCode ? methodCode : 0;
    if (!poolCode && !methodToEstimatorType(methodCode)) {
        setErrorWithText(
            errReadingFile, vstring(),
            vstring("an equation of the unknown method code " + formatInt(methodCode)));
        return false;
    }
    equation.setMethod(poolCode ? methodLeastSquares : methodCode);
    if (hasEstimates)
        (void)equation.acceptEstimation(EstimationOutcome{std::move(results)});
    // 3. Old files: the backcast of MA terms.
    if (version < versionBackcastInText)
        addBackcastOption(equation);
    // 4. The options, up to 20.
    const int optionCount = buffer.getInt32();
    if (errorPending())
        return false;
    if (optionCount < 0 ||
        buffer.remaining() < static_cast<std::int64_t>(optionCount) * objEntryBytes) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("an equation with an option count beyond its record"));
        return false;
    }
    for (int i = 0; i < optionCount; ++i) {
        const vstring option = buffer.getString();
        if (i < equationOptionCount)
            equation.options[static_cast<std::size_t>(i)] = option;
    }
    // 5-6. The variance-equation texts, by version and kind.
    const bool hasLabels =
        version >= versionVarianceLabels && !(pool && version > versionPoolVarianceLabels);
    if (hasLabels)
        equation.varianceLabels = getOptionalText(buffer);
    if (version >= versionVarianceRegressors && !pool)
        equation.varianceRegressors = getOptionalText(buffer);
    return !errorPending();
}

object *readEquationObject(diskBuffer &buffer)
{
    return readEquation(buffer);
}

bool writeEquationObject(object &obj, workIOFile &file, ObjEntry &entry)
{
    return writeEquation(obj, file, entry);
}

void installEquationRecords()
{
    registerObjectFamily(equationFamily());
}

} // namespace zolvin
