// model_record.cpp: writing and reading the model record (type 35).
#include "model/model_record.h"

#include "core/text/error_state.h"
#include "model/message_log.h"
#include "model/model_object.h"
#include "output/text_object.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/work_io_file.h"

#include <memory>
#include <string>

namespace zolvin {

namespace {

// Roles of a scenario in the record.
constexpr int roleNone = 0;
constexpr int roleActive = 1;
constexpr int roleAlternate = 2;

void recordError(const std::string &detail)
{
    setErrorWithText(errReadingFile, vstring(), vstring(std::string_view(detail)));
}

// Whether n more bytes of the main part are there; else error 47 naming what.
bool need(const diskBuffer &buffer, std::int64_t n, const char *what)
{
    // An error already pending answers false without a new message, so a string of reads and
    // checks keeps the first failure and the readers below can test the length and earlier errors
    // in one call.
    if (errorPending())
        return false;
    if (n < 0 || buffer.remaining() < n) {
        recordError(std::string("a model record too short for its ") + what);
        return false;
    }
    return true;
}

// SolveSpec and Scenario hold flags and small counts as int, the record as 16-bit words; the cast
// keeps the low 16 bits, so values put through here have to fit a signed word.
std::int16_t word16(int value)
{
    return static_cast<std::int16_t>(value);
}

} // namespace

bool writeModelRecord(object &obj, workIOFile &file, ObjEntry &entry)
{
    auto *model = dynamic_cast<Model *>(&obj);
    if (!model) {
        setErrorCode(errNoRecordWriter);
        return false;
    }
    if (errorPending())
        return false;
    const std::string text = model->specificationText();
    const SolveSpec &spec = model->solveSpec();
    const ScenarioList &scenarios = model->scenarios();
    const int n = scenarios.count();
    // The main part is sized before anything is put: 200 bytes plus 76 per scenario, so three
    // scenarios take 428. A field added to the puts below has to be added to these constants and
    // to the reader's checks as well.
    diskBuffer buffer(file, recordModel,
                      modelRecordFixedBytes +
                          static_cast<std::int64_t>(modelRecordScenarioBytes) * n);
    buffer.putInt16(0);
    // The length leaves out the closing zero that the trailing part carries: "Y = 2*X" is stored
    // as 7 while 8 bytes follow the main part.
    buffer.putInt32(static_cast<std::int32_t>(text.size()));
    (void)buffer.putObject(&model->messages(), false);
    // The record has no field tags, so the order of the puts is the format. This list and the ones
    // after it must stay in step with readOptions, which takes the same fields by position.
    for (const int value : {spec.stochastic, spec.stopOnMissing, spec.dynamic, spec.extendedSearch,
                            spec.interactions, spec.ignoreArma, spec.solverCode})
        buffer.putInt16(word16(value));
    // The count goes in front of the grid so that a reader can step over a grid of another width
    // and still find the fields behind it.
    buffer.putInt16(modelRecordGridCount);
    for (const int flag : spec.trackGrid)
        buffer.putInt16(word16(flag));
    buffer.putInt16(word16(spec.trackAll));
    buffer.putInt32(spec.maxIterations);
    buffer.putDouble(spec.convergence);
    (void)buffer.putString(spec.sampleText);
    (void)buffer.putString(spec.tracedList);
    (void)buffer.putString(spec.trackedList);
    (void)buffer.putString(spec.innovationSampleText);
    buffer.putDouble(spec.tailProbability);
    buffer.putDouble(spec.failureFraction);
    buffer.putDouble(spec.covarianceMultiplier);
    for (const int value : {spec.boundsFromAllDraws, spec.diagonalCovariance, spec.scaleVariances,
                            spec.coefficientUncertainty})
        buffer.putInt16(word16(value));
    buffer.putInt32(spec.repetitions);
    for (const int value : {spec.roundResults, spec.roundDigits, spec.zeroSmall})
        buffer.putInt16(word16(value));
    buffer.putDouble(spec.zeroThreshold);
    buffer.putInt16(word16(n));
    // Every record names an active scenario (readers refuse one without):
    // the first when the list has lost its choice.
    const Scenario *active = scenarios.active() ? scenarios.active() : scenarios.at(0);
    for (int i = 0; i < n; ++i) {
        const Scenario &scenario = *scenarios.at(i);
        (void)buffer.putString(scenario.name);
        (void)buffer.putString(scenario.alias);
        (void)buffer.putString(scenario.overrideList);
        (void)buffer.putString(scenario.excludeList);
        buffer.putInt16(word16(scenario.protection));
        // A scenario has room for one role, and active wins. When one scenario is both active and
        // alternate, only the active role is written, and readScenarios restores the pair by
        // falling back to the active scenario.
        const int role = active == &scenario                  ? roleActive
                         : scenarios.alternate() == &scenario ? roleAlternate
                                                              : roleNone;
        buffer.putInt16(word16(role));
    }
    buffer.putInt16(word16(spec.detailedMessages));
    buffer.putInt16(word16(spec.initExcludedFromActuals));
    // The puts above are not checked one by one; an error raised by any of them is caught here,
    // before the record is written.
    if (errorPending())
        return false;
    std::string trailing = text;
    trailing += '\0';
    return buffer.writeRecord(entry, trailing.data(), static_cast<std::int64_t>(trailing.size()));
}

namespace {

// The message log's record: its text joins the model's log.
bool readMessageLog(Model &model, diskBuffer &buffer)
{
    // getObject hands over a new object, freed on return because only its text is used. No object
    // and no error means the model was saved without a log, which is accepted.
    std::unique_ptr<object> loaded(buffer.getObject());
    if (errorPending())
        return false;
    if (!loaded)
        return true;
    const auto *text = dynamic_cast<const TextObject *>(loaded.get());
    if (!text) {
        recordError("a model whose message log is of another kind");
        return false;
    }
    model.messages().appendText(text);
    return !errorPending();
}

bool readOptions(SolveSpec &spec, diskBuffer &buffer, int version)
{
    // Seven option words and the grid count, 16 bytes, are checked first, since the size of the
    // rest depends on that count.
    if (!need(buffer, 7 * 2 + 2, "solve options"))
        return false;
    for (int *value : {&spec.stochastic, &spec.stopOnMissing, &spec.dynamic, &spec.extendedSearch,
                       &spec.interactions, &spec.ignoreArma, &spec.solverCode})
        *value = buffer.getInt16();
    const int gridCount = buffer.getInt16();
    if (gridCount < 0) {
        recordError("a model record with a negative tracking-grid count");
        return false;
    }
    // After the grid: the fixed fields up to the scenario count (136 bytes).
    if (!need(buffer, 2 * static_cast<std::int64_t>(gridCount) + 136, "tracking grid"))
        return false;
    // The 136 bytes checked above are 64 of plain numbers and four strings of 18 each. Values past
    // the ninth are read and dropped so that the position stays right; a grid shorter than nine
    // leaves the remaining entries as the model was built with.
    for (int i = 0; i < gridCount; ++i) {
        const int flag = buffer.getInt16();
        if (i < modelRecordGridCount)
            spec.trackGrid[static_cast<std::size_t>(i)] = flag;
    }
    spec.trackAll = buffer.getInt16();
    spec.maxIterations = buffer.getInt32();
    spec.convergence = buffer.getDouble();
    spec.sampleText = buffer.getString();
    spec.tracedList = buffer.getString();
    spec.trackedList = buffer.getString();
    spec.innovationSampleText = buffer.getString();
    // Files up to version 800435 hold the level instead of the tail, so a stored 0.95 becomes a
    // tail of 0.05; later files hold the tail itself.
    spec.tailProbability = buffer.getDouble();
    if (version <= versionModelIntervalLevel)
        spec.tailProbability = 1 - spec.tailProbability;
    spec.failureFraction = buffer.getDouble();
    spec.covarianceMultiplier = buffer.getDouble();
    for (int *value : {&spec.boundsFromAllDraws, &spec.diagonalCovariance, &spec.scaleVariances,
                       &spec.coefficientUncertainty})
        *value = buffer.getInt16();
    spec.repetitions = buffer.getInt32();
    for (int *value : {&spec.roundResults, &spec.roundDigits, &spec.zeroSmall})
        *value = buffer.getInt16();
    spec.zeroThreshold = buffer.getDouble();
    return !errorPending();
}

bool readScenarios(Model &model, diskBuffer &buffer, int version)
{
    if (!need(buffer, 2, "scenario count"))
        return false;
    const int n = buffer.getInt16();
    // Bytes after the scenarios by version: none at 800434, one word at 800435 and 800436, two
    // words later. They are checked together with the scenarios, so the reads at the end of this
    // function need no check of their own.
    const int tail = (version > versionModelWithoutDetail ? 2 : 0) +
                     (version > versionModelWithoutInitExcluded ? 2 : 0);
    if (n < 0) {
        recordError("a model record with a negative scenario count");
        return false;
    }
    if (!need(buffer, static_cast<std::int64_t>(modelRecordScenarioBytes) * n + tail, "scenarios"))
        return false;
    ScenarioList &list = model.scenarios();
    Scenario *active = nullptr;
    Scenario *alternate = nullptr;
    for (int i = 0; i < n && !errorPending(); ++i) {
        const vstring name = buffer.getString();
        vstring alias = buffer.getString();
        auto scenario = std::make_unique<Scenario>(name, alias);
        scenario->overrideList = buffer.getString();
        scenario->excludeList = buffer.getString();
        scenario->protection = buffer.getInt16();
        const int role = buffer.getInt16();
        if (errorPending())
            return false;
        // Only the first scenario may have an empty alias. The others need a valid one that no
        // scenario appended so far uses, so of two sharing an alias the second is refused.
        const bool actuals = i == 0 && alias.isEmpty();
        if (!actuals && (checkScenarioAlias(alias, false) == 0 || list.findAlias(alias))) {
            recordError("a model whose scenario " + name.toStdString() + " has the alias \"" +
                        scenario->alias.toStdString() + "\", invalid or in use");
            return false;
        }
        if (scenario->protection < scenarioWritable || scenario->protection > scenarioBuiltIn ||
            role < roleNone || role > roleAlternate) {
            recordError("a model whose scenario " + name.toStdString() +
                        " has an unknown protection or role");
            return false;
        }
        // The list takes the scenario over; the pointer it returns is kept because the active and
        // alternate choices can be set only after the loop has seen all the roles.
        Scenario *added = list.append(std::move(scenario));
        if (role == roleActive)
            active = added;
        else if (role == roleAlternate)
            alternate = added;
    }
    if (!active) {
        recordError("a model record without an active scenario");
        return false;
    }
    list.setActive(active);
    // With no alternate role in the record the active scenario serves as both, which is also how a
    // scenario holding both roles was written.
    list.setAlternate(alternate ? alternate : active);
    SolveSpec &spec = model.solveSpec();
    if (version > versionModelWithoutDetail)
        spec.detailedMessages = buffer.getInt16();
    if (version > versionModelWithoutInitExcluded)
        spec.initExcludedFromActuals = buffer.getInt16();
    return !errorPending();
}

// The trailing block: the text and its zero, the length the main part gave.
bool readText(Model &model, diskBuffer &buffer, std::int32_t length)
{
    std::string bytes;
    if (!buffer.getTrailingText(length, bytes,
                                "a model record whose text length does not match its text"))
        return false;
    if (!model.setText(bytes))
        return false;
    model.setUnsavedChanges(false);
    return true;
}

} // namespace

object *readModelRecord(diskBuffer &buffer)
{
    if (errorPending())
        return nullptr;
    const int version = buffer.file()->version();
    const bool old = version <= versionModelWithoutOptions;
    // Text-only records carry no scenarios, so for them the model is made with its default ones.
    // For newer records it must start without any, because readScenarios appends to the list and
    // never empties it.
    auto model = std::make_unique<Model>(0, old);
    if (errorPending() || !need(buffer, 6, "text length"))
        return nullptr;
    (void)buffer.getInt16();
    const std::int32_t length = buffer.getInt32();
    if (!old) {
        // The parts lie one after another in the buffer, so this order is fixed, and the first
        // failure stops the rest. The half-read model is then freed by its unique_ptr.
        if (!need(buffer, objEntryBytes, "message log") || !readMessageLog(*model, buffer) ||
            !readOptions(model->solveSpec(), buffer, version) ||
            !readScenarios(*model, buffer, version))
            return nullptr;
    }
    if (!readText(*model, buffer, length))
        return nullptr;
    model->resetState();
    // Old records kept the statements in the text.
    if (old) {
        // Conversion needs the text in place, so it comes after readText. It takes the statements
        // out of the text and applies them, which changes the model, hence the second clearing of
        // the unsaved mark.
        model->convertStoredStatements();
        model->setUnsavedChanges(false);
        if (errorPending())
            return nullptr;
    }
    // The caller owns the model from here.
    return model.release();
}

} // namespace zolvin
