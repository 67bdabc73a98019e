// object_procedures.cpp: the procedures every named object understands (COPY, DISPLAYNAME,
// LABEL), finishing copies and views, and MAKEMODEL.
#include "core/objects/nobject.h"

#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/current_workfile_hook.h"
#include "core/objects/graph_hook.h"
#include "core/objects/model_hook.h"
#include "core/objects/program_hook.h"
#include "core/objects/series_data_hook.h"
#include "core/objects/table_hook.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"
#include "core/text/string_tools.h"
#include "core/text/text_case.h"

#include <algorithm>

namespace zolvin {

namespace {

// Words that every named object knows, with their codes; "LAST" is the
// current view and is handled apart.
constexpr struct {
    const char *word;
    int code;
} commonWords[] = {
    {"DNAME", procedureCodeDisplayName},
    {"DISPLAYNAME", procedureCodeDisplayName},
    {"COPY", procedureCodeCopy},
    {"LABEL", procedureCodeLabel},
    {"DEFAULT", 0},
};

// The first blank-separated word of a text.
vstring firstWord(const vstring &text)
{
    const std::string_view whole = text.view();
    std::size_t start = 0;
    while (start < whole.size() && isBlankChar(whole[start]))
        ++start;
    std::size_t end = start;
    while (end < whole.size() && !isBlankChar(whole[end]))
        ++end;
    return vstring(whole.substr(start, end - start));
}

// Whether the object is of a kind that a model links to by name (equation,
// system, VAR).
bool isModelLinkable(const nobject &obj)
{
    const int type = obj.typeCode();
    return type == typeEquation || type == typeSystem || type == typeVar;
}

// Asks whether the existing object of the new name is to be replaced, or
// takes the standing answer All. Answers 6 Yes, 7 No, 2 Cancel or 160 All.
int askToReplace(const vstring &newName)
{
    PatternCopyMode &mode = patternCopyMode();
    if (mode.active && mode.standingAnswer == answerAll)
        return answerAll;
    const vstring question = newName + " already exists. Replace it with the copy?";
    const int answer = showQuestionDialog(mode.active ? "YANCQuestion" : "YNQuestion", question);
    if (mode.active && answer == answerAll)
        mode.standingAnswer = answerAll;
    return answer;
}

// Whether the replace question may be asked: no program runs, or All stands.
bool mayReplaceExisting()
{
    const PatternCopyMode &mode = patternCopyMode();
    return !programState().programRunning || (mode.active && mode.standingAnswer == answerAll);
}

// The object of the current workfile that a copy named newName would replace;
// null when there is none that may be replaced (the source itself, a built-in
// object, or an object found under another name through an alias).
nobject *replaceableObject(const nobject &source, const vstring &newName)
{
    nobject *existing = asNamedObject(currentWorkfileHook().findWorkfileObject(newName));
    if (!existing || existing == &source || existing->isBuiltIn())
        return nullptr;
    // An alias leads to an object of another name: replacing it would not
    // free the name the copy needs.
    if (existing->nameText() != newName)
        return nullptr;
    return existing;
}

// Closes the window of an object that a copy replaces and destroys it; it
// leaves the workfile first, so that its name is free at once. A running
// program gets it to destroy when the routine using it ends.
void discardReplacedObject(nobject &replaced)
{
    windowHook().closeObjectWindow(replaced);
    (void)replaced.removeFromWorkfile();
    if (programState().programRunning)
        programHook().releaseObjectLater(&replaced);
    else
        delete &replaced;
}

} // namespace

// ---- Pattern copies ---------------------------------------------------------------------

PatternCopyMode &patternCopyMode()
{
    static PatternCopyMode mode;
    return mode;
}

void beginPatternCopy(bool overwrite)
{
    PatternCopyMode &mode = patternCopyMode();
    mode.active = true;
    mode.standingAnswer = overwrite ? answerAll : answerYes;
}

void endPatternCopy()
{
    patternCopyMode() = PatternCopyMode{};
}

// ---- Copies -------------------------------------------------------------------------------

nobject *nobject::finishCopy(nobject &source, nobject *copy, const vstring &newName)
{
    if (!copy)
        return nullptr;
    copy->copyLabelFrom(source.labelRecord());
    if (newName.isEmpty())
        return copy;
    // The header keeps 24 characters: a longer name is taken cut (as rename cuts it).
    const vstring wanted = newName.left(objectNameMaxLength);
    // An object the copy may replace is looked up first, so that the rename
    // is only tried where it can succeed.
    nobject *existing =
        !errorPending() && mayReplaceExisting() ? replaceableObject(source, wanted) : nullptr;
    if (!existing) {
        (void)copy->rename(newName, true, true);
    } else {
        const int answer = askToReplace(wanted);
        if (answer == answerYes || answer == answerAll) {
            if (seriesDataHook().takeSeriesData(*existing, source)) {
                existing->copyLabelFrom(source.labelRecord());
                delete copy;
                return existing;
            }
            discardReplacedObject(*existing);
            (void)copy->rename(newName, true, true);
        } else if (answer != answerNo) {
            setErrorCode(errSilent);
        }
    }
    if (errorPending() || copy->nameText() != wanted) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// ---- Procedure words and common procedures ------------------------------------------------

int lookupProcedureCode(nobject &obj, const vstring &word)
{
    const vstring trimmed = word.trimmed();
    const std::string_view text = trimmed.isEmpty() ? std::string_view("DEFAULT") : trimmed.view();
    const int code = lookupKeyword(obj.getAttributes().keywords, text);
    if (code != -1)
        return code;
    if (equalsIgnoringCase(text, "LAST"))
        return obj.currentView();
    for (const auto &common : commonWords) {
        if (equalsIgnoringCase(text, common.word))
            return common.code;
    }
    setErrorWithText(errNotAValidView, trimmed, obj.nameText());
    return -1;
}

viewObject *nobject::runCommand(int &code, std::span<const vstring> options,
                                const vstring &arguments)
{
    return runCommonProcedure(code, options, arguments);
}

viewObject *nobject::runCommonProcedure(int &code, std::span<const vstring> options,
                                        const vstring &arguments)
{
    switch (code) {
    case procedureCodeCopy: {
        vstring newName;
        newName.assignUpperCase(firstWord(arguments).text());
        nobject *duplicate = copy(newName);
        // An untitled copy lives in its window only: one that failed, or that
        // no window took (batch mode, a kind shown in no window of its own),
        // is released here, as nothing else holds it.
        if (duplicate && duplicate->name()[0] == '\0' &&
            (errorPending() || !duplicate->show(nullptr, 0)))
            (void)releaseIfUnnamed(duplicate);
        return nullptr;
    }
    case procedureCodeDisplayName:
        setLabelField(labelDisplayName, arguments.trimmed());
        return nullptr;
    case procedureCodeLabel: {
        const vstring text = arguments.trimmed();
        if (text.isEmpty())
            code = viewCodeLabel;
        labelProcedure(text, options);
        return attachView(viewCodeLabel, nullptr, tableHook().labelButtonBar(), true);
    }
    default:
        return nullptr;
    }
}

viewObject *nobject::attachView(int code, viewObject *view, ButtonBar *bar, bool report)
{
    if (!view && !errorPending() && code == viewCodeLabel)
        view = tableHook().makeLabelView(*this);
    if (!view || errorPending()) {
        delete view;
        // A converter for a quiet show (no report): the failure to make the
        // view is answered by the default view. Reported, or a user break or
        // out of memory, the failure stays pending for the command to show;
        // the default view is made with it held aside.
        if (!report)
            (void)dropRecoverableError();
        if (code == 0) {
            setCurrentView(0);
            return nullptr;
        }
        GlobalErrorHolder held;
        return attachView(0, makeView(0, 1), nullptr, report);
    }
    if (view->typeCode() == typeGraph)
        graphHook().syncGraphView(*view, *this);
    if (!bar)
        bar = getAttributes().buttonBar.get();
    view->setPaneCode(std::max(code, 0));
    view->setButtonBar(bar);
    return view;
}

// ---- MAKEMODEL ----------------------------------------------------------------------------

nobject *nobject::makeModel(std::span<const vstring> options, const vstring &modelName)
{
    if (errorPending())
        return nullptr;
    nobject *model = nullptr;
    if (isModelLinkable(*this) && name()[0] != '\0') {
        model = modelHook().makeModelFromText(nullptr, ":" + nameText());
    } else {
        nobject *text = makeRepresentationText(0);
        if (!text)
            return nullptr;
        model = modelHook().makeModelFromText(text, vstring());
        delete text;
    }
    if (!model)
        return nullptr;
    // A refused name leaves the model untitled, its error pending for the
    // command to show; the untitled model is shown with the error held aside.
    // The name is the argument, else the first option (MAKEMODEL(M1)).
    vstring wanted = modelName.trimmed();
    if (wanted.isEmpty() && !options.empty())
        wanted = options.front().trimmed();
    if (!wanted.isEmpty())
        (void)model->rename(wanted, true, true);
    // An untitled model no window took is released: nothing else holds it.
    if (model->name()[0] == '\0') {
        GlobalErrorHolder held;
        if (!model->show(nullptr, 0)) {
            (void)releaseIfUnnamed(model);
            return nullptr;
        }
    }
    return model;
}

} // namespace zolvin
