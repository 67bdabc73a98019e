// svar_results.cpp: the structural VAR results: construction, copy and record type 52.
#include "var/svar/svar_results.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/wf_format.h"

#include <algorithm>
#include <cstdint>

namespace zolvin {

namespace {

// NA has a different value in memory and in the file, so doubles of the record pass through this
// on writing and through svarFromFileDouble on reading.
double svarToFileDouble(double value)
{
    return isNA(value) ? naInFile : value;
}

double svarFromFileDouble(double value)
{
    // The comparison is exact: a double turns into NA only when it equals naInFile.
    return value == naInFile ? naValue : value;
}

template <typename Kind> std::unique_ptr<Kind> svarCopyOf(const std::unique_ptr<Kind> &source)
{
    return source ? std::make_unique<Kind>(*source) : nullptr;
}

// A 16-bit word of the record; counts above 32767 are written as 32767.
std::int16_t svarWord16(int value)
{
    // Clamping comes before the cast, since a plain cast would wrap: 40000 would be stored as
    // -25536.
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// A member of the wanted kind; null for an empty entry; error 47 for another kind.
template <typename Kind> std::unique_ptr<Kind> svarGetMember(diskBuffer &buffer)
{
    // The object is held by obj until the cast has succeeded, so one of the wrong kind, or one
    // that arrives with an error pending, is freed on return. The release then hands it over, so
    // that two pointers do not own the same member.
    std::unique_ptr<object> obj(buffer.getObject());
    if (!obj || errorPending())
        return nullptr;
    auto *member = dynamic_cast<Kind *>(obj.get());
    if (!member) {
        setErrorWithText(errReadingFile, vstring(),
                         vstring("structural VAR results with a member of another kind"));
        return nullptr;
    }
    (void)obj.release();
    return std::unique_ptr<Kind>(member);
}

} // namespace

// The iteration limit and tolerance are taken from the settings at the moment of construction. The
// two statistics are set to NA here because the class gives them no initial value.
SVARresults::SVARresults(const VAR *ownerVar)
    : owner(ownerVar), maxIterations(zolvinIni().maxIterations),
      convergence(zolvinIni().convergenceTolerance), logLikelihood(naValue), lrStatistic(naValue)
{
}

// The unique_ptr members rule out a generated copy, so the fields are listed by hand. A field
// added to the class must be added here too, or copies silently get its default and
// VAR::estimateStructural loses it on the next run. The base is default-constructed, not copied.
SVARresults::SVARresults(const SVARresults &other)
    : object(), owner(other.owner), convergenceStatus(other.convergenceStatus),
      restrictionType(other.restrictionType), aFixed(other.aFixed), bFixed(other.bFixed),
      bHasNoFreeElement(other.bHasNoFreeElement), iterations(other.iterations),
      aName(other.aName), bName(other.bName), lrName(other.lrName), aText(other.aText),
      bText(other.bText), lrText(other.lrText), startKind(other.startKind),
      maxIterations(other.maxIterations), convergence(other.convergence),
      signNormalization(other.signNormalization), trace(other.trace),
      coefficientNames(other.coefficientNames), coefficients(svarCopyOf(other.coefficients)),
      estimatedA(svarCopyOf(other.estimatedA)), estimatedB(svarCopyOf(other.estimatedB)),
      coefficientCovariance(svarCopyOf(other.coefficientCovariance)),
      covarianceAB(svarCopyOf(other.covarianceAB)), derivativeBracket(svarCopyOf(other.derivativeBracket)),
      logLikelihood(other.logLikelihood), impactMatrix(svarCopyOf(other.impactMatrix)),
      overIdentificationDF(other.overIdentificationDF), lrStatistic(other.lrStatistic)
{
}

// Defined here because the header only declares the matrix classes, and destroying the unique_ptr
// members needs their full definitions.
SVARresults::~SVARresults() = default;

// The items carry no tags of their own here, so the order of the put calls is the format:
// readRecord must take them in the same order, and a change to one needs the same change in the
// other.
bool SVARresults::writeRecord(workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    diskBuffer buffer(file, recordSvarResults, svarRecordBytes);
    for (const vstring *name : {&aName, &bName, &lrName})
        (void)buffer.putString(*name);
    for (const command *text : {&aText, &bText, &lrText, &coefficientNames})
        (void)buffer.putString(*text);
    (void)buffer.putObject(coefficients.get(), false);
    (void)buffer.putObject(estimatedA.get(), false);
    (void)buffer.putObject(estimatedB.get(), false);
    (void)buffer.putObject(coefficientCovariance.get(), false);
    (void)buffer.putObject(covarianceAB.get(), false);
    (void)buffer.putObject(derivativeBracket.get(), false);
    (void)buffer.putObject(impactMatrix.get(), false);
    buffer.putDouble(svarToFileDouble(convergence));
    buffer.putDouble(svarToFileDouble(logLikelihood));
    buffer.putDouble(svarToFileDouble(lrStatistic));
    for (int value : {convergenceStatus, restrictionType, aFixed, bFixed, bHasNoFreeElement,
                      std::min(iterations, svarStoredIterationLimit), startKind,
                      std::min(maxIterations, svarStoredIterationLimit), signNormalization, trace,
                      overIdentificationDF})
        buffer.putInt16(svarWord16(value));
    // The results of the put calls above were dropped; this test catches their errors before the
    // main record is written.
    if (errorPending())
        return false;
    return buffer.writeRecord(entry, nullptr, 0);
}

// Fills the fields in place, so after false the object may hold a mix of read and empty fields and
// should not be used. The owner is not part of the record and keeps the value it had.
bool SVARresults::readRecord(diskBuffer &buffer)
{
    for (vstring *name : {&aName, &bName, &lrName})
        *name = buffer.getString();
    for (command *text : {&aText, &bText, &lrText, &coefficientNames})
        *text = command(buffer.getString());
    coefficients = svarGetMember<Vector>(buffer);
    estimatedA = svarGetMember<Matrix>(buffer);
    estimatedB = svarGetMember<Matrix>(buffer);
    coefficientCovariance = svarGetMember<TriangularMatrix>(buffer);
    covarianceAB = svarGetMember<TriangularMatrix>(buffer);
    derivativeBracket = svarGetMember<Matrix>(buffer);
    impactMatrix = svarGetMember<Matrix>(buffer);
    convergence = svarFromFileDouble(buffer.getDouble());
    logLikelihood = svarFromFileDouble(buffer.getDouble());
    lrStatistic = svarFromFileDouble(buffer.getDouble());
    for (int *value : {&convergenceStatus, &restrictionType, &aFixed, &bFixed,
                       &bHasNoFreeElement, &iterations, &startKind, &maxIterations,
                       &signNormalization, &trace, &overIdentificationDF})
        *value = buffer.getInt16();
    return !errorPending();
}

} // namespace zolvin
