// extraction.cpp: "Extract to New Workfile": the dialog, the CREATE command of the new workfile,
// the identifier series and the copies of the chosen objects.
#include "workfile/store/extraction.h"

#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/object_list.h"
#include "core/objects/object_window.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "numeric/matrix/vector.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "workfile/store/series_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/ui/ob_filter.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace zolvin {

namespace {

// Copies chosen objects of one workfile, over a chosen sample, into a newly created workfile. The
// names selected in the window seed the dialog, whose answers are turned into a keep list, an
// except list and a sample while the source is current. Only when all of these resolve is a CREATE
// command composed and run, so a bad name or sample leaves no new workfile behind. The identifier
// series and the object copies are then made with the new workfile current. Failures travel
// through the shared pending-error state, which the steps test before going on.
enum ExtractControl : int {
    seriesCheck = 1140,
    estimationCheck = 1141,
    graphsCheck = 1144,
    matrixCheck = 1145,
    groupsCheck = 1148,
    sampleEdit = 2551,
    keepEdit = 2552,
    exceptEdit = 2553,
    identifierEdit = 2554,
};

// The check box of each class, in ExtractClassKind order.
constexpr int classChecks[extractClassCount] = {seriesCheck, groupsCheck, graphsCheck,
                                                estimationCheck, matrixCheck};

// The type codes each class takes, in ExtractClassKind order.
const std::initializer_list<int> classTypeCodes[extractClassCount] = {
    {typeSeries},
    {typeSample, typeGroup},
    {typeGraph, typeTable, typeText},
    {typeEquation, typeSystem, typeVar, typePool, typeSspace, typeLogl},
    {typeScalar, typeSym, typeMatrix, typeVector, typeCoef},
};

// Letters of the frequency codes 0 to 7.
constexpr const char *frequencyLetters[] = {"A", "Q", "M", "W", "D", "7", "U", "S"};

// Works directly on the caller's options through a reference, so the options must outlive the
// dialog. The flag about the list's length is only read while the window is set up.
class ExtractWFDialog final : public platform::Dialog {
public:
    ExtractWFDialog(ExtractOptions &options, bool listTooLong)
        : Dialog(nullptr, "WfExtract"), options_(options), listTooLong_(listTooLong)
    {
    }

protected:
    bool SetupWindow() override
    {
        // The base class sets up first; the loop below still tests each control for null before
        // disabling it.
        if (!Dialog::SetupWindow())
            return false;
        // The selection made in the window stands unchanged then.
        for (int id : {keepEdit, exceptEdit})
            if (platform::Window *field = control(id); field && listTooLong_)
                field->enableWindow(false);
        return true;
    }
    void exchange(platform::Transfer &transfer) override
    {
        // The flags and the check box ids are paired by position: index 1 is groups and samples in
        // both arrays, although its id, 1148, is the highest. Reordering one array alone would tie
        // a box to another class.
        for (int i = 0; i < extractClassCount; ++i)
            transfer.check(classChecks[i], options_.classFlags[static_cast<std::size_t>(i)]);
        // The limits count the terminating zero, so the three lists take up to 2047 characters and
        // the identifier name up to 15.
        transfer.edit(sampleEdit, options_.sampleText, extractTextField);
        transfer.edit(keepEdit, options_.keepList, extractTextField);
        transfer.edit(exceptEdit, options_.exceptList, extractTextField);
        transfer.edit(identifierEdit, options_.identifierSeries, extractNameField);
    }

private:
    ExtractOptions &options_;
    bool listTooLong_; // keep and except edits disabled
};

platform::DialogTemplate extractTemplate()
{
    using platform::ControlKind;
    // The name must match the one ExtractWFDialog passes to its base class, because the dialog is
    // tied to its template by that text alone.
    platform::DialogTemplate form{"WfExtract", "Extract to New Workfile", {300, 220}, {}};
    form.controls = {
        {ControlKind::check, seriesCheck, "Series", {8, 8, 140, 18}},
        {ControlKind::check, groupsCheck, "Groups - Samples", {8, 20, 140, 30}},
        {ControlKind::check, graphsCheck, "Graphs - Tables - Text", {8, 32, 140, 42}},
        {ControlKind::check, estimationCheck, "Estimation objects", {8, 44, 140, 54}},
        {ControlKind::check, matrixCheck, "Matrix algebra objects", {8, 56, 140, 66}},
        {ControlKind::staticText, -1, "&Sample:", {8, 74, 100, 84}},
        {ControlKind::edit, sampleEdit, "", {104, 72, 292, 84}},
        {ControlKind::staticText, -1, "&Keep in list: ", {8, 90, 100, 100}},
        {ControlKind::edit, keepEdit, "", {104, 88, 292, 100}},
        {ControlKind::staticText, -1, "E&xcept for: ", {8, 106, 100, 116}},
        {ControlKind::edit, exceptEdit, "", {104, 104, 292, 116}},
        {ControlKind::staticText, -1, "Save &identifier/date series as: ", {8, 122, 160, 132}},
        {ControlKind::edit, identifierEdit, "", {164, 120, 292, 132}},
        {ControlKind::defaultButton, 1, "OK", {80, 190, 140, 206}},
        {ControlKind::pushButton, 2, "Cancel", {160, 190, 220, 206}}};
    return form;
}

// Whether the range includes every observation from its first to its last.
bool hasNoGaps(const sample &range)
{
    // First and last are both inclusive, hence the 1. Observations 0 to 7 span 8; with two of them
    // excluded, included() is 6 and the range has gaps.
    return range.included() == range.last() - range.first() + 1;
}

// The identifier series of an extraction: the source observation numbers from 1.
bool makeIdentifierSeries(const vstring &name, const sample &range, bool includedOnly)
{
    // Callers make the new workfile current first, since no workfile is passed here and the series
    // has to land in the new one.
    series *made = seriesServices().makeNamedSeries(name, true, true);
    Vector *values = made ? seriesServices().asVector(made) : nullptr;
    if (!values)
        return false;
    double *data = values->storage();
    const int length = values->length();
    int next = 0;
    // Observations count from 0 and the stored numbers from 1. With 8 observations of which 2 and
    // 5 are excluded, the series gets 1, 2, 4, 5, 7, 8. The test against length keeps the writes
    // inside the series' storage even if the range is longer.
    for (int obs = range.first(); obs <= range.last() && next < length; ++obs)
        if (!includedOnly || range.isIncluded(obs))
            data[next++] = obs + 1;
    return !errorPending();
}

// The filter of the checked classes.
ObFilter classFilter(const ExtractOptions &options)
{
    ObFilter filter;
    // The filter starts from no types at all, so a class whose box is unchecked contributes
    // nothing. With only the graphs box checked, the filter takes graphs, tables and text.
    filter.clearTypes();
    for (int i = 0; i < extractClassCount; ++i)
        if (options.classFlags[static_cast<std::size_t>(i)])
            for (int code : classTypeCodes[i])
                filter.setTypeFlag(code, true);
    return filter;
}

// The objects of the current workfile that the words of the text name.
bool collectNamed(objectList &list, const std::string &text)
{
    const vstring words = vstring(asciiUpperCopy(text));
    // A blank text leaves the list as it was and is no error, which is how an empty except list
    // passes. A name that matches no object leaves an error pending, and the return below reports
    // it.
    if (!words.trimmed().isEmpty())
        list.collectObjectsByNames(words, 0, false, true);
    return !errorPending();
}

} // namespace

vstring frequencyLetter(int frequency)
{
    // The bounds are tested before the array is indexed; the table has exactly eight entries.
    if (frequency < 0 || frequency > 7) {
        setErrorCode(errInternal);
        return vstring();
    }
    return vstring(frequencyLetters[frequency]);
}

bool askExtractionOptions(ExtractOptions &options, const vstring &initialList)
{
    if (errorPending())
        return false;
    const bool listTooLong = initialList.length() > extractTextField;
    // The dialog edits a copy, so the caller's options keep their old values on Cancel or when the
    // dialog cannot run.
    ExtractOptions answers = options;
    answers.keepList = initialList.isEmpty() ? "*" : initialList.toStdString();
    // Cuts the text to 2047 characters so that it fits the edit field with its terminating zero.
    if (answers.keepList.size() >= extractTextField)
        answers.keepList.resize(extractTextField - 1);
    // Registered before the dialog is built, which looks for the template under its name.
    platform::registerDialogTemplate(extractTemplate());
    const int button = runWorkfileDialog([&answers, listTooLong] {
        ExtractWFDialog dialog(answers, listTooLong);
        return dialog.Execute();
    });
    // A negative result means that no dialog ran, which differs from Cancel: the error is not
    // replaced by the silent one here.
    if (button < 0)
        return false;
    if (button != 1) {
        setErrorCode(errSilent);
        return false;
    }
    options = answers;
    return true;
}

workfile *makeExtractionWorkfile(workfile &source, const sample &range)
{
    if (errorPending())
        return nullptr;
    // Tested before the gap test and before any command text is built, so an empty range never
    // reaches CREATE.
    if (range.included() <= 0) {
        setErrorWithText(errInsufficientObservations, vstring(),
                         vstring("for workfile extraction procedure"));
        return nullptr;
    }
    const basedate *dates = source.dates();
    vstring command("CREATE ");
    // Dates can describe only an unbroken stretch. Quarterly 1990:1 to 1995:4 gives "CREATE Q
    // 1990:1 1995:4"; a range with 6 of 8 observations included gives "CREATE U 1 6" and loses its
    // dates.
    if (dates && source.frequency() != freqUndated && hasNoGaps(range)) {
        const int dayFirst = dateDisplayOptions().dayFirst ? 1 : 0;
        command += frequencyLetter(source.frequency());
        command += " ";
        // The range's indexes refer to the source's observations, so the source's own calendar has
        // to turn them into text.
        command += dates->obsToText(range.first(), 0, 0, dayFirst);
        command += " ";
        command += dates->obsToText(range.last(), 0, 0, dayFirst);
    } else {
        command += "U 1 ";
        command.appendText(std::to_string(range.included()));
    }
    // Catches a failed frequency letter or date text before an incomplete command could run.
    if (errorPending())
        return nullptr;
    if (!workfileHooks().runCommandText) {
        setErrorWithText(errNotAvailable, vstring("Commands"), vstring());
        return nullptr;
    }
    (void)workfileHooks().runCommandText(command);
    workfile *made = currentWorkfile();
    // The command's result is ignored; success is judged by the current workfile having changed.
    // If the source is still current, nothing was made.
    return made == &source ? nullptr : made;
}

// The named objects selected in the window go into the selection; their
// names, each after two blanks, make a text while it stays below the shared
// text buffer's size less 300. Answers that text without its first two
// characters, in lower case; empty without a selection.
static vstring selectedNamesText(ObjectWindow *window, objectList &selection)
{
    // This comes to 65,235 characters.
    constexpr std::size_t mostNameText = 0xFFFF - 300;
    objectList *selected = window ? window->selectedObjects(true) : nullptr;
    if (selected == nullptr)
        return vstring();
    std::string text;
    for (int i = 0; i < selected->count(); ++i) {
        // Entries that are not named objects, or whose name is empty, go neither into the
        // selection nor into the text.
        auto *named = dynamic_cast<nobject *>(selected->at(i));
        if (named == nullptr || named->nameText().isEmpty())
            continue;
        (void)selection.addObject(named, true);
        // The object joins the selection before the size test, so one whose name no longer fits is
        // still selected. A later, shorter name may still be added.
        const std::string piece = "  " + named->nameText().toStdString();
        if (text.size() + piece.size() < mostNameText)
            text += piece;
    }
    for (char &c : text)
        c = asciiLower(c);
    // Selected X and Y make "  x  y", from which the leading blanks are cut to give "x  y".
    return vstring(text.size() > 2 ? text.substr(2) : std::string());
}

bool workfile::extract()
{
    if (errorPending() || !sample_)
        return false;
    // The selection starts as the objects selected in the workfile's window;
    // their names make the dialog's initial list.
    objectList selection(newWorkfileObjectRoom);
    const vstring initialList = selectedNamesText(window(), selection);
    ExtractOptions options;
    options.sampleText = sample::formatText(*sample_, 0, nullptr).toStdString();
    if (!askExtractionOptions(options, initialList))
        return false;
    objectList excepted(newWorkfileObjectRoom);
    // A separate sample is parsed into, so the dialog's text does not alter the workfile's own
    // current sample.
    sample range(obsCount_, sample_.get());
    {
        // Names and conditions such as IF X>3 are looked up in the current workfile, so it must be
        // the source here. The braces end this switch before CREATE changes the current workfile
        // itself.
        const CurrentWorkfileSwitch makeCurrent(this);
        // Over 2,048 characters the lists could not be edited: the window's
        // selection stands as it was.
        if (initialList.length() <= extractTextField) {
            // The answer replaces the window's selection, so names the user removed from the list
            // must not linger from it.
            selection.detachAll();
            if (!collectNamed(selection, options.keepList))
                return false;
        }
        if (!collectNamed(excepted, options.exceptList) ||
            !range.parse(vstring(options.sampleText), 0))
            return false;
    }
    workfile *target = makeExtractionWorkfile(*this, range);
    if (!target)
        return false;
    const CurrentWorkfileSwitch makeCurrent(target);
    // The new workfile is shorter than the span exactly when gaps were dropped: 6 against 8 means
    // copying included observations only, while 24 against 24 means copying the whole stretch.
    const bool includedOnly = target->obsCount() != range.last() - range.first() + 1;
    const vstring identifier = vstring(asciiUpperCopy(options.identifierSeries));
    // A name of blanks counts as no name, and no identifier series is made.
    if (!identifier.trimmed().isEmpty() &&
        !makeIdentifierSeries(identifier.trimmed(), range, includedOnly))
        return false;
    const ObFilter filter = classFilter(options);
    WorkfileCopy how;
    // Holds a pointer to the local sample, which must stay alive and unchanged until the last copy
    // is done.
    how.range = &range;
    how.includedOnly = includedOnly;
    // The first error ends the loop; objects already copied stay in the new workfile.
    for (int i = 0; i < selection.count() && !errorPending(); ++i) {
        auto *named = dynamic_cast<nobject *>(selection.at(i));
        // Exception goes by name and wins over the keep list. The class filter applies as well, so
        // an object named explicitly still stays behind if its class is unchecked.
        if (!named || excepted.findSlot(vstring(named->name()), 0, false) >= 0 ||
            !filter.accepts(*named))
            continue;
        named->copyToWorkfile(target, how);
    }
    redrawWorkfileWindow();
    return !errorPending();
}

} // namespace zolvin
