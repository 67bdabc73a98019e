// workfile_commands.cpp: CREATE, WF/WORKFILE, LOAD, OPEN, SAVE, RANGE, EXPAND and SORT.
#include "command/workfile_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/command_words.h"
#include "command/database_open.h"
#include "command/file_window_commands.h"
#include "command/program/run_command.h"
#include "command/sample_command.h"
#include "command/workfile_window.h"
#include "core/app/file_dialog.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/dates/sample_services.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "series/series.h"
#include "series/series_list.h"
#include "stats/index/index.h"
#include "workfile/store/file_names.h"
#include "workfile/store/legacy_workfile.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_io.h"
#include "workfile/store/workfile_list.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace zolvin {

namespace {

// Longest answer of the one-line range and sort forms.
constexpr int rangeFormLimit = 60;
constexpr int sortFormLimit = 256;

// The frequency letters of CREATE with their codes.
struct FrequencyLetter {
    char letter;
    int frequency;
};
constexpr FrequencyLetter frequencyLetters[] = {
    {'A', freqAnnual}, {'S', freqSemiannual}, {'Q', freqQuarterly}, {'M', freqMonthly},
    {'W', freqWeekly}, {'D', freqFiveDay},    {'7', freqSevenDay},  {'U', freqUndated},
};

// Word i of the list; empty past its end.
vstring wordAt(const std::vector<vstring> &words, std::size_t i)
{
    return i < words.size() ? words[i] : vstring();
}

// The first word of the text as typed, one pair of enclosing quotes removed.
vstring firstFileName(const vstring &rawText)
{
    vstring name = wordAt(commandWordsOf(rawText), 0);
    name.unquote();
    return name;
}

// Whether a command may ask for what it misses: a dialog can be shown. In a
// program, and with input that is not a terminal, it cannot.
bool canAskUser()
{
    return shouldShowDialog();
}

// The range form: a frequency, a start and an end text.
struct RangeForm {
    int frequency = freqAnnual; // the checked frequency button
    vstring start;
    vstring end;
};

// An undated range given by one number n runs from 1 to n.
void applyUndatedCount(RangeForm &form)
{
    if (form.frequency != freqUndated || !form.end.isEmpty())
        return;
    form.end = form.start;
    form.start = "1";
}

// The range dialog as a one-line form: the template's prompt shows the form
// ("Q 1990:1 2000:4" on "Range", "1990:1 2000:4" on "Expand"); the answer
// fills it, a leading frequency letter changing the frequency on "Range".
// Answers the button; Cancel leaves error 999 pending.
int runRangeDialog(CommandInterpreter &interpreter, const char *templateName, RangeForm &form,
                   bool withFrequency)
{
    vstring initial = form.start + " " + form.end;
    if (withFrequency)
        initial = letterOfFrequency(form.frequency) + " " + initial;
    const int answer =
        askForArguments(interpreter, templateName, rangeFormLimit, initial.trimmed());
    if (answer != answerOk)
        return answer;
    const std::vector<vstring> words = commandWordsOf(interpreter.arguments);
    std::size_t next = 0;
    const int frequency = frequencyOfLetter(wordAt(words, 0));
    if (withFrequency && frequency >= 0) {
        form.frequency = frequency;
        next = 1;
    }
    form.start = wordAt(words, next);
    form.end = wordAt(words, next + 1);
    if (withFrequency)
        applyUndatedCount(form);
    return answer;
}

// Makes the workfile of the form current, named when a name is given; on
// failure the workfile is gone, the previous one current again and the
// error pending.
workfile *makeWorkfile(const RangeForm &form, const vstring &name)
{
    workfile *previous = currentWorkfile();
    auto *made = new workfile;
    setCurrentWorkfile(made);
    if (made->create(form.frequency, form.start, form.end)) {
        if (!name.isEmpty())
            (void)made->setName(name.upperCased(), false);
        return made;
    }
    delete made;
    setCurrentWorkfile(previous);
    return nullptr;
}

// Reads CREATE's words into the form and, when the second word is the
// frequency letter, the name (the first word as typed). False when the
// range dialog is needed: neither word a letter, or no end.
bool readCreateWords(const std::vector<vstring> &words, RangeForm &form, vstring &name)
{
    const int first = frequencyOfLetter(wordAt(words, 0));
    const int second = frequencyOfLetter(wordAt(words, 1));
    // Two letters with nothing after them ("CREATE U 7") are a letter and a
    // count, not a name and a letter.
    if (first >= 0 && (second < 0 || words.size() == 2)) {
        form.frequency = first;
        form.start = wordAt(words, 1).upperCased();
        form.end = wordAt(words, 2).upperCased();
    } else if (second >= 0) {
        name = wordAt(words, 0);
        name.unquote();
        form.frequency = second;
        form.start = wordAt(words, 2).upperCased();
        form.end = wordAt(words, 3).upperCased();
    } else {
        return false;
    }
    applyUndatedCount(form);
    return !form.end.isEmpty();
}

// Puts the values of the series in the order of the observations listed.
void reorderValues(series &s, const std::vector<int> &order, std::vector<double> &scratch)
{
    double *values = s.storage();
    const int n = std::min<int>(s.length(), static_cast<int>(order.size()));
    scratch.assign(values, values + n);
    for (int obs = 0; obs < n; ++obs)
        values[obs] = scratch[static_cast<std::size_t>(order[static_cast<std::size_t>(obs)])];
    s.markModified();
}

// The default extension of a SAVE name by option 1.
vstring saveExtension(const CommandInterpreter &interpreter)
{
    if (interpreter.options[0] == "D")
        return vstring(".wf");
    if (interpreter.options[0] == "M")
        return vstring(".mac");
    return vstring(".zf1");
}

// Refuses a path of a kind that SAVE has no writer for, with a message that
// names saving and the kinds it writes; false when the path is a workfile
// file in one of its forms (".ZF1", DOS ".WF", Mac).
bool refuseKindWithoutWriter(const vstring &fileName, const vstring &path)
{
    const int kind = fileKind(path);
    if (kind == fileKindWorkfile || kind == fileKindDosWorkfile || kind == fileKindMacWorkfile)
        return false;
    vstring message = fileName;
    message.appendCString(" can not be SAVEd. SAVE writes workfiles (.ZF1, .WF or .MAC) only.");
    setErrorWithText(errMessageInSubject, message, vstring());
    return true;
}

// The file dialog's one chosen name (empty on cancel); the type it implies
// goes to type.
vstring askForFileName(int filterId, bool isOpen, vstring &type)
{
    const ChosenFiles chosen = runFileDialog(type, filterId, isOpen, nullptr, nullptr, false);
    if (chosen.paths.empty()) {
        setErrorCode(errSilent);
        return vstring();
    }
    return chosen.paths.front();
}

// The filter list of OPEN's dialog by its options: "T" before "P" before "E".
int openFilterId(const CommandInterpreter &interpreter)
{
    if (interpreter.hasOption("T"))
        return 822;
    if (interpreter.hasOption("P"))
        return 821;
    if (interpreter.hasOption("E"))
        return 820;
    return 800;
}

// Puts the file at the top of the recent files, even after a failed load.
void rememberRecentFile(const vstring &path)
{
    const GlobalErrorHolder keep;
    zolvinIni().addRecentFile(path, false);
    clearError();
}

// Runs a sample command through the command interpreter with the sample
// as the context object.
bool runCommandOnSample(const vstring &commandText, nobject &context)
{
    return executeCommandInContext(commandText, &context);
}

// Reads the named workfile file into a new workfile whose window opens (LOAD
// once the name is known, and OPEN of a workfile file): the name is a value
// here, never read again as command text.
void loadWorkfileFile(const CommandInterpreter &interpreter, const vstring &fileName)
{
    // The reader by option and kind: the Mac reader (the name's own
    // extension), the DOS reader (".wf" by default), else the native one
    // (".zf1" by default); a name of any other kind is no workfile.
    const vstring option = interpreter.options[0];
    const vstring extension = getFileExtension(fileName);
    const int nameKind = fileKind(fileName);
    int kind = fileKindWorkfile;
    vstring defaultExtension(".zf1");
    if (option == "M" || nameKind == fileKindMacWorkfile) {
        kind = fileKindMacWorkfile;
        defaultExtension = vstring();
    } else if (option == "D" || nameKind == fileKindDosWorkfile) {
        kind = fileKindDosWorkfile;
        defaultExtension = vstring(".wf");
    } else if (!extension.isEmpty() && nameKind != fileKindWorkfile) {
        setErrorWithText(errCannotLoad, fileName, vstring());
        return;
    }
    vstring path = fileName;
    if (defaultExtension.isEmpty())
        makeAbsolutePath(path);
    else
        completeFileName(path, defaultExtension);
    if (errorPending())
        return;
    if (!openWorkfiles().canAddWorkfile())
        return;
    // The window keeps the name the disk has, so that a later SAVE writes
    // over the file that was read, not beside it under another letter case.
    path = canonicalFileName(path);

    workfile *previous = currentWorkfile();
    workfile *loaded = kind == fileKindWorkfile ? loadWorkfileFromFile(path)
                                                : loadLegacyWorkfileFromFile(path, kind);
    const bool partial = loaded && errorCode() == errPartialLoad;
    if (partial)
        clearError();
    // A DOS workfile's window names its data file, so that SAVE writes the same form.
    const vstring windowPath = kind == fileKindDosWorkfile ? dosDataPath(path) : path;
    if (loaded && !errorPending() &&
        openWorkfileWindow(*loaded, partial ? vstring() : windowPath)) {
        if (partial)
            setErrorCode(errPartialLoad);
        rememberRecentFile(path);
        return;
    }
    if (loaded && openWorkfiles().indexOf(loaded) < 0)
        delete loaded;
    setCurrentWorkfile(previous);
    rememberRecentFile(path);
}

// OPEN once the file name is known: by the file's kind a workfile is loaded,
// a database handed to the database opener, anything else refused.
void openFileByKind(const CommandInterpreter &interpreter, const vstring &fileName)
{
    vstring extension = getFileExtension(fileName);
    if (extension.isEmpty())
        extension = ".zf1";
    vstring path = fileName;
    completeFileName(path, extension);
    if (errorPending())
        return;
    const int kind = fileKind(path);
    if (kind == fileKindDatabase || kind == fileKindOtherDatabase) {
        openDatabaseFile(path);
        return;
    }
    if (!fileExists(path)) {
        setErrorWithText(errFileNotFound, path, vstring());
        return;
    }
    if (kind == fileKindDosWorkfile || kind == fileKindWorkfile || kind == fileKindMacWorkfile) {
        loadWorkfileFile(interpreter, path);
        return;
    }
    if (kind == fileKindProgram) {
        (void)openProgramFile(path);
        return;
    }
    openTextFile(path);
}

// Opens a file chosen in OPEN's dialog: a workfile by the name's own kind,
// else by the kind the chosen type implies; a name the types do not know
// opens as text, never with an extension added.
void openChosenFile(const CommandInterpreter &interpreter, const vstring &path, const vstring &type)
{
    const int nameKind = fileKind(path);
    int kind = nameKind;
    if (type == vstring(".ZDB"))
        kind = fileKindDatabase;
    else if (type == vstring(".PRG"))
        kind = fileKindProgram;
    else if (type == vstring("macw"))
        kind = fileKindMacWorkfile;
    if (nameKind == fileKindDatabase || nameKind == fileKindOtherDatabase ||
        kind == fileKindDatabase) {
        openDatabaseFile(path);
        return;
    }
    if (!fileExists(path)) {
        setErrorWithText(errFileNotFound, path, vstring());
        return;
    }
    if (kind == fileKindMacWorkfile) {
        // The old Mac type: the Mac reader, whatever the name looks like.
        CommandInterpreter mac = interpreter;
        mac.options[0] = vstring("M");
        loadWorkfileFile(mac, path);
        return;
    }
    if (nameKind == fileKindDosWorkfile || nameKind == fileKindWorkfile ||
        nameKind == fileKindMacWorkfile) {
        loadWorkfileFile(interpreter, path);
        return;
    }
    if (kind == fileKindProgram) {
        (void)openProgramFile(path);
        return;
    }
    openTextFile(path);
}

} // namespace

int frequencyOfLetter(const vstring &word)
{
    if (word.length() != 1)
        return -1;
    const char letter = word.upperCased()[0];
    for (const FrequencyLetter &entry : frequencyLetters)
        if (entry.letter == letter)
            return entry.frequency;
    return -1;
}

vstring letterOfFrequency(int frequency)
{
    for (const FrequencyLetter &entry : frequencyLetters)
        if (entry.frequency == frequency)
            return vstring(std::string_view(&entry.letter, 1));
    return vstring();
}

void createCommand(CommandInterpreter &interpreter, const vstring &name)
{
    if (!openWorkfiles().canAddWorkfile())
        return;
    workfile *previous = currentWorkfile();
    const std::vector<vstring> words = commandWordsOf(interpreter.rawArguments);
    if (errorPending())
        return;
    vstring workfileName = name;
    RangeForm form;
    const bool complete = readCreateWords(words, form, workfileName);
    // The name becomes the file name: only an object name may ("..", a path
    // or a name with a slash would put the file elsewhere).
    if (!workfileName.isEmpty() && checkObjectName(workfileName.upperCased(), true) != 0)
        return;
    bool needsDialog = !complete || interpreter.hasOption("?");
    const bool interactive = canAskUser();
    if (needsDialog && !interactive) {
        setErrorCode(errBatchMode);
        return;
    }

    workfile *made = nullptr;
    while (!made) {
        if (needsDialog && runRangeDialog(interpreter, "Range", form, true) != answerOk)
            return;
        made = makeWorkfile(form, workfileName);
        if (made)
            break;
        if (!interactive)
            return;
        showPendingError();
        needsDialog = true;
    }

    // The window's file name is the name as typed, in the default directory.
    vstring fileName;
    if (!workfileName.isEmpty()) {
        fileName = workfileName;
        completeFileName(fileName, vstring(".zf1"));
    }
    if (!openWorkfileWindow(*made, fileName) && openWorkfiles().indexOf(made) < 0) {
        delete made;
        setCurrentWorkfile(previous);
    }
}

void createWorkfileCommand(CommandInterpreter &interpreter, int)
{
    createCommand(interpreter, vstring());
}

void workfileCommand(CommandInterpreter &interpreter, int)
{
    const vstring name = firstFileName(interpreter.rawArguments);
    if (errorPending())
        return;
    if (openWorkfiles().count() > 0 && !name.isEmpty()) {
        if (openWorkfiles().selectByName(name)) {
            showWorkfileWindow(*currentWorkfile());
            return;
        }
        clearError();
    }
    createCommand(interpreter, vstring());
}

void loadCommand(CommandInterpreter &interpreter, int)
{
    vstring fileName = firstFileName(interpreter.rawArguments);
    if (errorPending())
        return;
    if (fileName.isEmpty()) {
        if (!canAskUser()) {
            setErrorCode(errBatchMode);
            return;
        }
        vstring type;
        fileName = askForFileName(801, true, type);
        if (fileName.isEmpty())
            return;
    }
    loadWorkfileFile(interpreter, fileName);
}

void openCommand(CommandInterpreter &interpreter, int)
{
    vstring fileName = firstFileName(interpreter.rawArguments);
    if (errorPending())
        return;
    if (fileName.isEmpty()) {
        if (interpreter.programRunning()) {
            setErrorCode(errNoFileName);
            return;
        }
        if (!canAskUser()) {
            setErrorCode(errBatchMode);
            return;
        }
        vstring type;
        fileName = askForFileName(openFilterId(interpreter), true, type);
        if (fileName.isEmpty())
            return;
        openChosenFile(interpreter, fileName, type);
        return;
    }
    openFileByKind(interpreter, fileName);
}

void openNamedFile(const vstring &fileName)
{
    if (errorPending())
        return;
    const CommandInterpreter noOptions;
    openFileByKind(noOptions, fileName);
}

void saveCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile())
        return;
    workfile &wf = *currentWorkfile();
    vstring fileName = firstFileName(interpreter.rawArguments);
    if (errorPending())
        return;
    if (fileName.isEmpty())
        fileName = workfileWindowFileName(wf);
    if (fileName.isEmpty()) {
        if (!canAskUser()) {
            setErrorCode(errBatchMode);
            return;
        }
        vstring type;
        fileName = askForFileName(801, false, type);
        if (fileName.isEmpty())
            return;
    }
    vstring path = fileName;
    if (getFileExtension(path).isEmpty())
        completeFileName(path, saveExtension(interpreter));
    else
        makeAbsolutePath(path);
    if (errorPending() || refuseKindWithoutWriter(fileName, path))
        return;
    if (!saveWorkfileToFile(wf, path, interpreter.hasOption("1")))
        return;
    setWorkfileWindowFileName(wf, path);
}

void rangeCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile())
        return;
    workfile &wf = *currentWorkfile();
    const std::vector<vstring> words = commandWordsOf(interpreter.arguments);
    if (errorPending())
        return;
    RangeForm form;
    form.frequency = wf.frequency();
    form.start = wordAt(words, 0);
    form.end = wordAt(words, 1);
    if (!form.start.isEmpty())
        applyUndatedCount(form);
    if (form.end.isEmpty()) {
        if (!canAskUser()) {
            setErrorCode(errBatchMode);
            return;
        }
        const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
        form.start = wf.dates()->obsToText(0, 0, 0, dayFirst);
        form.end = wf.dates()->obsToText(wf.obsCount() - 1, 0, 0, dayFirst);
        if (runRangeDialog(interpreter, "Expand", form, false) != answerOk)
            return;
    }
    // RANGE only grows the range; EXPAND makes it exactly start to end,
    // asking first when that cuts observations off.
    if (interpreter.keyword == "RANGE")
        (void)wf.expandRange(form.start, form.end);
    else
        (void)wf.setRange(form.start, form.end, canAskUser());
}

void sortCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile())
        return;
    workfile &wf = *currentWorkfile();
    const bool descending = interpreter.options[0] == "D";
    std::vector<vstring> words = commandWordsOf(interpreter.arguments);
    if (errorPending())
        return;
    if (words.empty()) {
        if (!canAskUser()) {
            setErrorCode(errBatchMode);
            return;
        }
        if (askForArguments(interpreter, "Sort", sortFormLimit, vstring()) != answerOk)
            return;
        words = commandWordsOf(interpreter.arguments);
    }
    // The keys by the name-list rules: series at lags, groups, auto series
    // of expressions; no series is made, an unknown name is an error.
    series_list keys(defaultGroupRoom);
    vstring keyText;
    for (const vstring &word : words)
        keyText += word + " ";
    keys.addNameList(keyText, false, true, 1, false, false);
    if (errorPending())
        return;

    // The observations of the whole range in key order; the sample plays no
    // part. Each key refines the tie groups of the keys before it; remaining
    // ties keep their order of observation, also descending.
    const int obsCount = wf.obsCount();
    Index index(obsCount);
    std::vector<double> keyValues(static_cast<std::size_t>(std::max(obsCount, 0)));
    for (int key = 0; key < keys.count(); ++key) {
        for (int obs = 0; obs < obsCount; ++obs)
            keyValues[obs] = keys.memberValue(key, obs);
        index.sortByKey(keyValues.data(), descending, 0);
    }
    index.sortTiesByPosition();
    if (errorPending())
        return;
    std::vector<int> order(index.positions(), index.positions() + index.count());
    // A break after this point would leave some series sorted and others not.
    if (pumpAndCheckBreak() != 0)
        return;
    std::vector<double> scratch;
    objectList *objects = wf.objects();
    for (int i = 0; objects && i < objects->count(); ++i) {
        auto *s = dynamic_cast<series *>(objects->at(i));
        if (s && s != wf.constant() && s->typeCode() == typeSeries)
            reorderValues(*s, order, scratch);
    }
    // Auto series follow their sources' new order.
    objectList *autoSeries = wf.autoSeries();
    for (int i = 0; autoSeries && i < autoSeries->count() && !errorPending(); ++i) {
        auto *s = dynamic_cast<series *>(autoSeries->at(i));
        if (s && s->isExpressionSeries())
            (void)s->recomputeFromDefinition();
    }
    redrawWorkfileWindow();
}

void installWorkfileCommands()
{
    installCommandHandler(CommandHandlerId::createWorkfile, createWorkfileCommand);
    installCommandHandler(CommandHandlerId::workfile, workfileCommand);
    installCommandHandler(CommandHandlerId::load, loadCommand);
    installCommandHandler(CommandHandlerId::open, openCommand);
    installCommandHandler(CommandHandlerId::save, saveCommand);
    installCommandHandler(CommandHandlerId::expandRange, rangeCommand);
    installCommandHandler(CommandHandlerId::sort, sortCommand);
    installCommandHandler(CommandHandlerId::sample, sampleCommand);
    setCommandInContextRunner(runCommandOnSample);
    // The workfile layer's dialogs (FetchName, extraction) and extraction's CREATE.
    workfileHooks().canShowDialog = shouldShowDialog;
    workfileHooks().executeDialog = executeDialog;
    workfileHooks().runCommandText = executeCommandText;
}

} // namespace zolvin
