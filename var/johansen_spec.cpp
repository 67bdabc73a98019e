// johansen_spec.cpp: the cointegration settings and record type 50.
#include "var/johansen_spec.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "var/var_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/wf_format.h"

#include <algorithm>
#include <cstdint>

namespace zolvin {

namespace {

// A double as record 50 holds it: NA as the file's 1e-37.
double toFileDouble(double value)
{
    return isNA(value) ? naInFile : value;
}

// Undoes toFileDouble. The exact comparison works because an NA is written as the constant
// naInFile itself; a real value equal to that constant would also come back as NA.
double fromFileDouble(double value)
{
    return value == naInFile ? naValue : value;
}

} // namespace

// The two estimation limits are read from the settings at construction, so later changes to the
// settings do not reach an existing spec.
JohansenSpec::JohansenSpec(const VAR *owner)
    : lagText(owner ? owner->lagText.view() : std::string_view("1 1")),
      maxIterations(zolvinIni().maxIterations), convergence(zolvinIni().convergenceTolerance),
      restrictionTestLR(naValue), restrictedLogLikelihood(naValue)
{
}

JohansenSpec::~JohansenSpec() = default;

// Copying is by hand because the copy operations are deleted: a field added to the class must be
// added here too, or the copy silently keeps its old value.
void JohansenSpec::copyFrom(const JohansenSpec &other)
{
    if (&other == this)
        return;
    trendCase = other.trendCase;
    exogenousText = other.exogenousText;
    lagText = other.lagText;
    saveName = other.saveName;
    restrict = other.restrict;
    maxIterations = other.maxIterations;
    convergence = other.convergence;
    cointegratingCount = other.cointegratingCount;
    estimationConverged = other.estimationConverged;
    restrictionsIdentify = other.restrictionsIdentify;
    iterationCount = other.iterationCount;
    restrictionTestDF = other.restrictionTestDF;
    restrictionTestLR = other.restrictionTestLR;
    restrictedLogLikelihood = other.restrictedLogLikelihood;
}

bool JohansenSpec::writeRecord(workIOFile &file, ObjEntry &entry)
{
    if (errorPending())
        return false;
    // The put calls fix the layout of the record. readRecord takes the values back by position, so
    // a change of order or width here must be matched there.
    diskBuffer buffer(file, recordJohansenSpec, johansenRecordBytes);
    (void)buffer.putString(lagText);
    buffer.putDouble(toFileDouble(convergence));
    buffer.putDouble(toFileDouble(restrictionTestLR));
    buffer.putDouble(toFileDouble(restrictedLogLikelihood));
    buffer.putInt16(static_cast<std::int16_t>(trendCase));
    buffer.putInt16(static_cast<std::int16_t>(restrict));
    // An iteration limit of 40000 is stored as 32767; cast directly to 16 bits it would become
    // -25536.
    buffer.putInt16(
        static_cast<std::int16_t>(std::min(maxIterations, johansenStoredIterationLimit)));
    buffer.putInt16(static_cast<std::int16_t>(cointegratingCount));
    buffer.putInt16(static_cast<std::int16_t>(estimationConverged));
    buffer.putInt16(static_cast<std::int16_t>(restrictionsIdentify));
    buffer.putInt16(static_cast<std::int16_t>(iterationCount));
    buffer.putInt16(static_cast<std::int16_t>(restrictionTestDF));
    // The put calls above are not checked one by one, so an error from them is caught here, before
    // the record is written.
    if (errorPending())
        return false;
    return buffer.writeRecord(entry, nullptr, 0);
}

bool JohansenSpec::readRecord(diskBuffer &buffer)
{
    // Values are assigned as they are read and the error state is tested at the end, so after a
    // false return this object may hold a mixture of read and unusable fields.
    lagText = buffer.getString();
    convergence = fromFileDouble(buffer.getDouble());
    restrictionTestLR = fromFileDouble(buffer.getDouble());
    restrictedLogLikelihood = fromFileDouble(buffer.getDouble());
    trendCase = buffer.getInt16();
    restrict = buffer.getInt16();
    maxIterations = buffer.getInt16();
    cointegratingCount = buffer.getInt16();
    estimationConverged = buffer.getInt16();
    restrictionsIdentify = buffer.getInt16();
    iterationCount = buffer.getInt16();
    restrictionTestDF = buffer.getInt16();
    // These two texts are not in the record; clearing them keeps a reused object from carrying
    // over texts of its previous contents.
    exogenousText = vstring();
    saveName = vstring();
    return !errorPending();
}

} // namespace zolvin
