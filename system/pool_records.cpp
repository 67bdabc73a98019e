// pool_records.cpp: the pool record (type 38) written and read through the record buffer, the
// pool's object family and its declaration.
#include "system/pool_records.h"

#include "command/command_interpreter.h"
#include "command/object_declarations.h"
#include "command/object_families.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "equation/equation_records.h"
#include "system/pool_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"
#include "workfile/store/workfile.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace zolvin {

namespace {

// The pool's bytes after the equation part: three entries and four words.
constexpr int poolTailBytes = 3 * objEntryBytes + 4 * 2;

// A null from the cast, meaning the object is no pool, counts as having no estimates, so the
// family can ask this of whatever nobject it holds.
bool poolHasEstimates(const nobject &object)
{
    const auto *pool = dynamic_cast<const Panel *>(&object);
    return pool && pool->hasEstimates();
}

constexpr FamilyMenuItem poolViewItems[] = {
    {poolViewIdentifiers, false},
    {poolViewRepresentations},
    {poolViewOutput},
    {poolViewResidualTable},
    {poolViewResidualGraphs},
    {poolViewResidualCovariance},
    {poolViewResidualCorrelation},
    {poolViewCoefficientCovariance},
    {poolViewWald},
    {poolViewDescriptiveStatistics, false},
    {poolViewSpreadsheet, false},
    {poolViewLabel, false},
};

// The window's Estimate: the pooled estimation dialog and the estimation.
bool estimatePoolInteractively(nobject &object)
{
    // For an object that is not a pool the result is false and no dialog opens.
    auto *pool = dynamic_cast<Panel *>(&object);
    return pool && pool->estimateFromDialog();
}

} // namespace

// The fields carry no tags, so the order of the puts must match the gets of readPoolRecord
// exactly. Every field is written whatever the file's version, while the reader skips those its
// version lacks; the two agree only for a file of at least versionPoolWithEstimatedIdentifiers.
bool writePoolRecord(object &obj, workIOFile &file, ObjEntry &entry)
{
    Panel *pool = asPanel(&obj);
    if (!pool) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    if (errorPending())
        return false;
    // The size has to cover the whole record: poolTailBytes counts the three strings and four
    // 16-bit words put below, so a field added here needs its bytes added there too.
    diskBuffer buffer(file, recordPanel, equationRecordPartBytes(*pool) + poolTailBytes);
    // The estimation method travels with the equation part; readEquationRecord hands it back
    // through its last argument.
    putEquationRecordPart(buffer, file, *pool, pool->poolMethod());
    (void)buffer.putString(pool->identifiers);
    buffer.putInt16(static_cast<std::int16_t>(pool->effects));
    buffer.putInt16(static_cast<std::int16_t>(pool->weighting));
    (void)buffer.putString(pool->lastSeriesList);
    // A count the 16-bit word cannot hold is written as unknown.
    const int observations = pool->regressionObservations;
    // A count of 1200 goes out unchanged. 40000 is above 32767 and becomes -1; narrowed without
    // this test it would come back as -25536.
    const bool fits = observations >= std::numeric_limits<std::int16_t>::min() &&
                      observations <= std::numeric_limits<std::int16_t>::max();
    buffer.putInt16(static_cast<std::int16_t>(fits ? observations : -1));
    buffer.putInt16(static_cast<std::int16_t>(pool->balancedFlag));
    (void)buffer.putString(pool->estimatedIdentifiers);
    // The results of the puts are dropped, so the shared error state is asked once here, before
    // the record is written.
    if (errorPending())
        return false;
    return buffer.writeRecord(entry, nullptr, 0);
}

object *readPoolRecord(diskBuffer &buffer)
{
    // The unique_ptr frees the half-read pool on each early return.
    auto pool = std::make_unique<Panel>();
    int method = 0;
    if (!readEquationRecord(buffer, *pool, true, &method))
        return nullptr;
    // A method of 0 leaves the pool's method as it stands.
    if (method != 0)
        pool->setPoolMethod(method);
    // The gets run in sequence, so reading a field the file's version lacks would shift all that
    // follow. At 800100, for example, the series list and both words are read, but the estimated
    // identifiers are copied.
    const int version = buffer.file()->version();
    pool->identifiers = buffer.getString();
    pool->effects = buffer.getInt16();
    pool->weighting = buffer.getInt16();
    // Unlike the two tests below, this one is strict: a file of exactly 800014 has no series list,
    // one of 800015 has it.
    if (version > versionPoolWithSeriesList)
        pool->lastSeriesList = buffer.getString();
    pool->regressionObservations = -1;
    pool->balancedFlag = 0;
    if (version >= versionPoolWithObservations) {
        pool->regressionObservations = buffer.getInt16();
        pool->balancedFlag = buffer.getInt16();
    }
    pool->estimatedIdentifiers =
        version >= versionPoolWithEstimatedIdentifiers ? buffer.getString() : pool->identifiers;
    // Asked before the texts are checked, so a failed read returns before the validation can set
    // errReadingFile.
    if (errorPending())
        return nullptr;
    // An identifier that is not a name fragment would change the texts the
    // procedures build from it.
    if (!validIdentifierText(pool->identifiers, false) ||
        !validIdentifierText(pool->estimatedIdentifiers, false)) {
        setErrorCode(errReadingFile);
        return nullptr;
    }
    if (pool->hasEstimates())
        pool->setCurrentView(poolViewOutput);
    return pool.release();
}

void declarePoolCommand(CommandInterpreter &interpreter, const vstring &name, bool shown)
{
    // Built once, on the first call, and reused. The functions capture nothing, so no interpreter
    // or name from one command lingers into the next.
    static const FamilyDeclaration declaration{
        [](object *found) -> nobject * { return asPanel(found); }, poolKeywordTable(),
        [](const vstring &identifiers) -> std::unique_ptr<nobject> {
            if (!validIdentifierText(identifiers, true))
                return nullptr;
            return std::make_unique<Panel>(identifiers);
        },
        [](nobject &existing, const vstring &identifiers) {
            // The cast is unchecked: the object passed in must already be a Panel, as the first
            // function establishes with asPanel.
            static_cast<Panel &>(existing).setIdentifiers(identifiers);
        }};
    declareFamilyObject(interpreter, name, shown, declaration);
}

const ObjectFamily &poolFamily()
{
    // Built on the first call and the same object ever after, so the reference can be kept and
    // does not depend on the order in which static objects are initialised.
    static const ObjectFamily family = [] {
        ObjectFamily made;
        made.typeCode = typePool;
        made.declaration = DeclarationKind::pool;
        made.keywords = poolKeywordTable();
        made.viewItems = poolViewItems;
        made.declare = declarePoolCommand;
        // The same code that writePoolRecord gives its diskBuffer; the two must stay equal for a
        // written pool to find its reader again.
        made.recordType = recordPanel;
        made.readRecord = readPoolRecord;
        made.writeRecord = writePoolRecord;
        made.hasEstimates = poolHasEstimates;
        made.estimateInteractively = estimatePoolInteractively;
        return made;
    }();
    return family;
}

void installPoolRecords()
{
    registerObjectFamily(poolFamily());
}

} // namespace zolvin
