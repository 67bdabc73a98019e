// var_records.cpp: the VAR record (type 36) with its owned records, the cointegration settings
// (50), the impulse settings (51) and the structural VAR results (52), written and read through the record buffer.
#include "var/var_records.h"

#include "command/object_families.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/text_object.h"
#include "var/svar/svar_results.h"
#include "var/var_family.h"
#include "var/var_lists.h"
#include "var/var_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Sets error 47 with a detail that names what the record held.
void setRecordError(const std::string &detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
}

// A 32-bit field of the VAR stored in a 16-bit word (the low half).
std::int16_t word16(int value)
{
    return static_cast<std::int16_t>(value);
}

// Writes a sub-object that is no named object as a record of its own and
// appends its entry; an absent one appends an empty entry.
template <typename Kind> void putSubObject(diskBuffer &buffer, workIOFile &file, Kind *member)
{
    ObjEntry entry;
    if (member && !member->writeRecord(file, entry))
        return;
    buffer.putObjEntry(entry);
}

// A member object of the wanted kind; null for an empty entry and on error
// (47 for a member of another kind).
template <typename Kind> std::unique_ptr<Kind> getMember(diskBuffer &buffer, const char *what)
{
    std::unique_ptr<object> obj(buffer.getObject());
    if (!obj || errorPending())
        return nullptr;
    auto *member = dynamic_cast<Kind *>(obj.get());
    if (!member) {
        setRecordError(std::string("a VAR whose ") + what + " is of another kind");
        return nullptr;
    }
    (void)obj.release();
    return std::unique_ptr<Kind>(member);
}

// `VAR::writeSubObjects`: the fields from offset 408 on.
void writeSubObjects(VAR &var, diskBuffer &buffer, workIOFile &file)
{
    putSubObject(buffer, file, var.structuralResults.get());
    putSubObject(buffer, file, var.johansenSpec.get());
    putSubObject(buffer, file, var.impulseSettings.get());
    (void)buffer.putObject(var.svarRestrictionText.get(), false);
    (void)buffer.putObject(var.cointRestrictionText.get(), false);
    (void)buffer.putObject(var.adjustmentCoefficients.get(), false);
    (void)buffer.putObject(var.adjustmentStdErrors.get(), false);
    (void)buffer.putObject(var.inverseMoments.get(), false);
    buffer.putInt16(word16(var.lagCount));
    buffer.putInt16(word16(var.maxLag));
    buffer.putInt16(word16(var.correlogramLags));
}

bool writeVar(object &obj, workIOFile &file, ObjEntry &entry)
{
    VAR *var = asVAR(&obj);
    if (!var) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    if (errorPending())
        return false;
    var->syncSettingsFromSubObjects();
    diskBuffer buffer(file, recordVar, varRecordBytes);
    for (const command *text :
         {&var->endogenousText, &var->exogenousText, &var->sampleText, &var->lagText,
          &var->impulseTexts[0], &var->impulseTexts[1], &var->impulseTexts[2], &var->dependentNames,
          &var->regressorNames, &var->levelsNames})
        (void)buffer.putString(*text);
    (void)buffer.putObject(var->coefficients.get(), false);
    (void)buffer.putObject(var->equationSums.get(), false);
    (void)buffer.putObject(var->coefficientSE.get(), false);
    (void)buffer.putObject(var->residualCovariance.get(), false);
    (void)buffer.putObject(var->cointVectors.get(), false);
    (void)buffer.putObject(var->cointVectorSE.get(), false);
    for (const vstring &line : var->headerLines)
        (void)buffer.putString(line);
    for (int value :
         {var->kind, var->cointCount, var->trendCase, var->impulsePeriods, var->impulseAsTable,
          var->impulseAsMultipleGraphs, var->impulseIsResponse, var->coefficientCount,
          var->headerLineCount, var->equationCount, var->estimated})
        buffer.putInt16(word16(value));
    buffer.putInt32(static_cast<std::int32_t>(var->observationCount));
    buffer.putInt32(static_cast<std::int32_t>(fileTimeStamp(var->estimatedAt)));
    writeSubObjects(*var, buffer, file);
    if (errorPending())
        return false;
    return buffer.writeRecord(entry, nullptr, 0);
}

// The old-file defaults of `VAR::readSubObjects` (version 800429 or below):
// lags from the lag text, residual-test defaults, a VEC unestimated and fresh
// cointegration settings.
bool setOldFileDefaults(VAR &var)
{
    std::vector<int> lags;
    if (!expandLagPairs(var.lagText, lags))
        return false;
    var.lagCount = static_cast<int>(lags.size());
    var.maxLag = lags.empty() ? 0 : lags.back();
    var.normalityFactorization = 0;
    var.correlogramLags = 12;
    var.correlogramLayout = 2;
    var.portmanteauLags = 12;
    var.lmTestLags = 12;
    var.lagLengthMaxLag = 0;
    if (var.kind == 1)
        var.estimated = 0;
    var.johansenSpec = std::make_unique<JohansenSpec>(&var);
    return true;
}

// `VAR::readSubObjects`: the fields from offset 408 on, by file version.
bool readSubObjects(VAR &var, diskBuffer &buffer, int version)
{
    if (version <= versionVarWithSubObjects)
        return setOldFileDefaults(var);
    var.structuralResults = getMember<SVARresults>(buffer, "structural VAR results");
    if (errorPending())
        return false;
    var.johansenSpec = getMember<JohansenSpec>(buffer, "cointegration settings");
    var.impulseSettings = getMember<ImpRsp>(buffer, "impulse settings");
    var.svarRestrictionText = getMember<TextObject>(buffer, "structural restriction text");
    var.cointRestrictionText = getMember<TextObject>(buffer, "cointegration restriction text");
    var.adjustmentCoefficients = getMember<Matrix>(buffer, "adjustment coefficients");
    var.adjustmentStdErrors = getMember<Matrix>(buffer, "adjustment standard errors");
    if (version > versionVarWithoutInverseMoments)
        var.inverseMoments = getMember<TriangularMatrix>(buffer, "inverse moment matrix");
    else
        (void)buffer.getObjEntry();
    var.lagCount = buffer.getInt16();
    var.maxLag = buffer.getInt16();
    var.correlogramLags = buffer.getInt16();
    return !errorPending();
}

// The fields of offsets 0 to 407.
bool readMainFields(VAR &var, diskBuffer &buffer)
{
    for (command *text : {&var.endogenousText, &var.exogenousText, &var.sampleText, &var.lagText,
                          &var.impulseTexts[0], &var.impulseTexts[1], &var.impulseTexts[2],
                          &var.dependentNames, &var.regressorNames, &var.levelsNames})
        *text = buffer.getString();
    var.coefficients = getMember<Matrix>(buffer, "coefficient matrix");
    var.equationSums = getMember<Matrix>(buffer, "equation statistics");
    var.coefficientSE = getMember<Matrix>(buffer, "coefficient standard errors");
    var.residualCovariance = getMember<TriangularMatrix>(buffer, "residual covariance");
    var.cointVectors = getMember<Matrix>(buffer, "cointegrating vectors");
    var.cointVectorSE = getMember<Matrix>(buffer, "cointegrating vector standard errors");
    for (vstring &line : var.headerLines)
        line = buffer.getString();
    for (int *value :
         {&var.kind, &var.cointCount, &var.trendCase, &var.impulsePeriods, &var.impulseAsTable,
          &var.impulseAsMultipleGraphs, &var.impulseIsResponse, &var.coefficientCount,
          &var.headerLineCount, &var.equationCount, &var.estimated})
        *value = buffer.getInt16();
    var.observationCount = buffer.getInt32();
    var.estimatedAt = buffer.getTime();
    return !errorPending();
}

// The names in a names text; -1 when the text does not split into names
// (an unbalanced parenthesis), the tokenizer's error dropped (a user break
// or out of memory stays pending).
int nameCount(const command &text)
{
    command names(static_cast<const vstring &>(text));
    const int count = names.countTokens();
    if (errorPending()) {
        (void)dropRecoverableError();
        return -1;
    }
    return count;
}

// A matrix of the estimates with a value for each equation (column) and
// each of rows rows.
bool hasShape(const Matrix *matrix, int columns, int rows)
{
    return matrix && matrix->columnCount() == columns && matrix->rowCount() == rows;
}

// The estimates of an estimated VAR as its views read them: one dependent
// name per equation, one regressor name per coefficient, and a coefficient,
// a standard error and the three sums for each.
bool checkRecordEstimates(const VAR &var)
{
    const int q = var.equationCount;
    const int k = var.coefficientCount;
    const int dependents = nameCount(var.dependentNames);
    const int regressors = nameCount(var.regressorNames);
    if (errorPending())
        return false;
    if (dependents != q || regressors != k) {
        const auto counted = [](int count) {
            return count < 0 ? std::string("unreadable") : std::to_string(count) + " names";
        };
        setRecordError("a VAR of " + std::to_string(q) + " equations and " + std::to_string(k) +
                       " coefficients whose names texts hold " + counted(dependents) + " and " +
                       counted(regressors));
        return false;
    }
    if (!hasShape(var.coefficients.get(), q, k) || !hasShape(var.coefficientSE.get(), q, k) ||
        !hasShape(var.equationSums.get(), q, 3)) {
        setRecordError("a VAR whose estimates do not match its " + std::to_string(q) +
                       " equations and " + std::to_string(k) + " coefficients");
        return false;
    }
    return true;
}

// Counts that the rest of the VAR relies on: the impulse settings name one
// variable per equation; the header-line count fits its slots.
bool checkCounts(const VAR &var)
{
    if (var.headerLineCount < 0 || var.headerLineCount > varHeaderLineSlots) {
        setRecordError("a VAR with " + std::to_string(var.headerLineCount) +
                       " header lines, expected 0 to 5");
        return false;
    }
    if (var.equationCount < 0 || var.coefficientCount < 0) {
        setRecordError("a VAR with negative equation or coefficient counts");
        return false;
    }
    if (var.estimated != 0 && !checkRecordEstimates(var))
        return false;
    if (var.impulseSettings &&
        static_cast<int>(var.impulseSettings->variableNames.size()) != var.equationCount) {
        setRecordError(
            "impulse settings naming " + std::to_string(var.impulseSettings->variableNames.size()) +
            " variables for a VAR of " + std::to_string(var.equationCount) + " equations");
        return false;
    }
    return true;
}

object *readVar(diskBuffer &buffer)
{
    auto var = std::make_unique<VAR>();
    var->impulseStdErrorKind = 1;
    var->impulseRepetitions = 100;
    if (!readMainFields(*var, buffer) || !readSubObjects(*var, buffer, buffer.file()->version()))
        return nullptr;
    if (!checkCounts(*var))
        return nullptr;
    if (var->impulseSettings)
        var->impulseSettings->owner = var.get();
    if (var->structuralResults)
        var->structuralResults->owner = var.get();
    if (var->estimated == 0)
        var->setCurrentView(0);
    return var.release();
}

object *readJohansenSpec(diskBuffer &buffer)
{
    auto spec = std::make_unique<JohansenSpec>(nullptr);
    if (!spec->readRecord(buffer))
        return nullptr;
    return spec.release();
}

object *readSvarResults(diskBuffer &buffer)
{
    auto results = std::make_unique<SVARresults>(nullptr);
    if (!results->readRecord(buffer))
        return nullptr;
    return results.release();
}

object *readImpRsp(diskBuffer &buffer)
{
    auto settings = std::make_unique<ImpRsp>();
    if (!settings->readRecord(buffer))
        return nullptr;
    return settings.release();
}

} // namespace

object *readVarRecord(diskBuffer &buffer)
{
    return readVar(buffer);
}

bool writeVarRecord(object &obj, workIOFile &file, ObjEntry &entry)
{
    return writeVar(obj, file, entry);
}

void installVarRecords()
{
    registerObjectFamily(varFamily());
    registerRecordReader(recordJohansenSpec, readJohansenSpec);
    registerRecordReader(recordImpRsp, readImpRsp);
    registerRecordReader(recordSvarResults, readSvarResults);
}

} // namespace zolvin
