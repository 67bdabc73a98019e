// series_generation_commands.cpp: GENR, DATA and PARAM.
#include "command/series_generation_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/program/execution_handler.h"
#include "command/statement/compile_line.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/basedate.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/objects/window_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/base_matrix.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace zolvin {

namespace {

// Longest equation the GENR prompt takes.
constexpr int genrPromptLimit = 24056;
// Room of the group DATA opens, and its option byte 0 for edit mode.
constexpr int dataGroupRoom = 30;
constexpr int groupEditMode = 2;

// The equation that last generated the context series, from its history: the
// text from "name=" on of the last history line (lower case, blanks removed);
// "name=" alone when the history has none.
vstring initialGenrText(const object *context)
{
    const auto *named = dynamic_cast<const nobject *>(context);
    if (!named || named->nameText().isEmpty())
        return {};
    std::string name(named->nameText().view());
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string start = name + "=";
    std::string history;
    const vstring lastLine = named->lastHistoryLine();
    for (const char c : lastLine.view())
        if (c != ' ')
            history += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t at = history.find(start);
    return vstring(at == std::string::npos ? start : history.substr(at));
}

// PARAM's coefficient vectors: the current workfile's coefficient objects.
class WorkfileCoefficients final : public CoefficientVectors {
public:
    int coefficientCount(const vstring &name) override
    {
        const BaseMatrix *vector = find(name);
        return vector ? vector->rowCount() : -1;
    }
    void setCoefficient(const vstring &name, int index, double value) override
    {
        BaseMatrix *vector = find(name);
        if (!vector || index < 1 || index > vector->storedElementCount())
            return;
        vector->storage()[index - 1] = value;
        vector->markModified();
    }

private:
    static BaseMatrix *find(const vstring &name)
    {
        workfile *wf = currentWorkfile();
        object *found = wf ? wf->findObject(name, 0, false) : nullptr;
        if (!found || found->typeCode() != typeCoef) {
            setErrorWithText(errNotDefined, name, vstring());
            return nullptr;
        }
        return dynamic_cast<BaseMatrix *>(found);
    }
};

// The running program's handler, where series formulas are kept; null when
// no program runs or compiled forms are not kept.
ExecutionHandler *formulaKeeper()
{
    if (!programState().programRunning || !compiledLinesKept())
        return nullptr;
    ExecutionHandler *handler = ExecutionHandler::current();
    return handler && handler->form() == ExecutionHandler::Form::program ? handler : nullptr;
}

// The workfile's dates and size as a kept formula records them.
void noteWorkfileState(const workfile &wf, KeptFormula &state)
{
    const basedate *dates = wf.dates();
    if (dates) {
        state.dates[0] = dates->frequency;
        state.dates[1] = dates->periods;
        state.dates[2] = dates->dateFields;
        std::copy(dates->baseDate, dates->baseDate + 3, state.dates + 3);
        state.dates[6] = dates->fiveDayShift;
    }
    state.home = &wf;
    state.obsCount = wf.obsCount();
}

// Whether the name finds the object, a plain series of the current workfile.
bool findsSeries(workfile &wf, const vstring &name, const void *obj)
{
    const object *found = wf.findObject(name, 0, false);
    if (!found || found != obj || found->typeCode() != typeSeries)
        return false;
    const nobject *named = asNamedObject(found);
    return named && !named->isShared() && !named->isExpressionSeries();
}

// The kept formula of the text, when the state it was compiled in holds: the
// same workfile with the same dates and size, each series name finding the
// object it found. One that no longer holds is dropped.
RPNequation *keptFormula(ExecutionHandler &keeper, const vstring &text)
{
    const auto entry = keeper.keptFormulas.find(std::string(text.view()));
    if (entry == keeper.keptFormulas.end())
        return nullptr;
    workfile *wf = currentWorkfile();
    KeptFormula now;
    if (wf)
        noteWorkfileState(*wf, now);
    const KeptFormula &kept = entry->second;
    bool holds = wf && now.home == kept.home && now.obsCount == kept.obsCount &&
                 std::equal(now.dates, now.dates + 7, kept.dates);
    for (std::size_t k = 0; holds && k < kept.members.size(); ++k)
        holds = findsSeries(*wf, kept.members[k].first, kept.members[k].second);
    if (holds)
        return kept.equation.get();
    keeper.keptFormulas.erase(entry);
    return nullptr;
}

// Keeps a formula that generated without error when its code depends on
// nothing but series its names still find.
void keepFormula(ExecutionHandler &keeper, const vstring &text,
                 std::unique_ptr<RPNequation> equation)
{
    workfile *wf = currentWorkfile();
    if (!wf || errorPending() || !equation->holdsOnlySeriesReferences())
        return;
    KeptFormula kept;
    noteWorkfileState(*wf, kept);
    if (const var_list *members = equation->seriesList())
        for (int k = 0; k < members->count(); ++k) {
            const nobject *member = members->getMember(k);
            if (!member)
                return;
            const vstring name = member->nameText();
            if (name.isEmpty() || !findsSeries(*wf, name, member))
                return;
            kept.members.emplace_back(name, member);
        }
    if (keeper.keptFormulas.size() >= ExecutionHandler::keptFormulaLimit)
        keeper.keptFormulas.clear();
    kept.equation = std::move(equation);
    keeper.keptFormulas[std::string(text.view())] = std::move(kept);
}

} // namespace

void genrCommand(CommandInterpreter &interpreter, int)
{
    // 1-2. A workfile; the text a prompt starts from.
    if (requireWorkfile() != 0)
        return;
    vstring initial = initialGenrText(interpreter.contextObject);
    for (;;) {
        // 3.1 Without an equation: asked for where it can be, else error 80.
        bool asked = false;
        if (interpreter.arguments.trimmed().isEmpty()) {
            if (!shouldShowDialog()) {
                setErrorCode(errBatchMode);
                return;
            }
            if (askForArguments(interpreter, "Genr", genrPromptLimit, initial) != answerOk)
                return; // Cancel or an empty equation: nothing done, nothing shown
            asked = true;
        }
        if (errorPending())
            return;
        // 3.3-3.6 Generate over the current workfile sample.
        // A program's formula compiled at an earlier run of the same text is
        // used again while what its names found stays the same.
        const vstring text = interpreter.arguments.trimmed();
        initial = text;
        ExecutionHandler *keeper = asked ? nullptr : formulaKeeper();
        RPNequation *kept = keeper ? keptFormula(*keeper, text) : nullptr;
        std::unique_ptr<RPNequation> compiled;
        if (!kept)
            compiled = std::make_unique<RPNequation>();
        RPNequation &equation = kept ? *kept : *compiled;
        if (kept)
            (void)equation.generateSeriesAgain(nullptr);
        else
            (void)equation.generateSeries(text, nullptr);
        // 3.7 Done: the windows and the status line learn of it; an error of
        // the evaluation stays for the dispatcher to show.
        const int code = errorCode();
        // The target's name is taken before the formula is handed to the keeper, which may
        // drop it at once.
        const vstring target = code == errNone ? equation.targetText() : vstring();
        if (code == errNone && keeper && compiled)
            keepFormula(*keeper, text, std::move(compiled));
        if (code == errNone || (code >= 60 && code <= 70) || !asked) {
            if (!isDisplayUpdateAllowed())
                return;
            windowHook().refreshWorkfileWindows();
            if (code == errNone)
                showStatusMessage(target + vstring(" successfully computed."));
            return;
        }
        // 3.8 An asked equation that does not compile: shown, and asked again.
        showCommandError();
        interpreter.arguments.assign(vstring());
    }
}

void dataCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    auto *group = new series_list(dataGroupRoom);
    group->addNameList(interpreter.arguments.trimmed(), true, true, 1, false, false);
    if (errorPending()) {
        delete group;
        return;
    }
    windowHook().refreshWorkfileWindows();
    group->setCurrentView(interpreter.startViewCode);
    group->setOptionByte(0, groupEditMode);
    // The window owns the untitled group; where none opens (no window layer)
    // nothing else would.
    if (!group->show(nullptr, 0))
        delete group;
}

bool applyWorkfileParamStatement(vstring &line)
{
    WorkfileCoefficients coefficients;
    return applyParamStatement(line, coefficients);
}

void paramCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile() != 0)
        return;
    vstring line = interpreter.arguments.trimmed();
    WorkfileCoefficients coefficients;
    (void)applyParamStatement(line, coefficients);
    GlobalErrorHolder held;
    windowHook().refreshWorkfileWindows();
}

void installSeriesGenerationCommands()
{
    installCommandHandler(CommandHandlerId::genr, genrCommand);
    installCommandHandler(CommandHandlerId::data, dataCommand);
    installCommandHandler(CommandHandlerId::param, paramCommand);
}

} // namespace zolvin
