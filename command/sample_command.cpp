// sample_command.cpp: SMPL.
#include "command/sample_command.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/text_case.h"
#include "workfile/store/workfile.h"

namespace zolvin {

namespace {

// Longest answer of the sample form: the range pairs and the condition.
constexpr int sampleFormLimit = 900;

} // namespace

// Carries out SMPL by choosing a target sample, taking the text from the command or from a dialog,
// and parsing it into the target. A sample object in the interpreter's context takes precedence
// over the workfile's own sample. The workfile is marked modified only after the parse, and any
// copy to the workfile sample, has succeeded.
void sampleCommand(CommandInterpreter &interpreter, int)
{
    if (requireWorkfile())
        return;
    workfile &wf = *currentWorkfile();
    sample *target = wf.currentSample();
    sample *contextSample = nullptr;
    if (interpreter.contextObject && interpreter.contextObject->typeCode() == typeSample)
        contextSample = dynamic_cast<sample *>(interpreter.contextObject);
    if (contextSample)
        target = contextSample;

    bool setWorkfileSample = false;
    if (interpreter.arguments.trimmed().isEmpty()) {
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return;
        }
        // The target's present text is offered as the starting answer, in lower case when that
        // dialog flag is set.
        const vstring shown =
            sample::formatText(*target, textCaseFlags().dialogLowerCase ? 1 : 0, nullptr);
        const char *templateName = contextSample ? "SampleOb" : "Sample";
        if (askForArguments(interpreter, templateName, sampleFormLimit, shown) != answerOk)
            return;
        // The option byte is read after the dialog was answered, so a box changed there counts.
        setWorkfileSample = contextSample && target->optionByte(0) != 0;
    }
    if (!target->parse(interpreter.arguments.trimmed(), 0))
        return;
    // The copy follows the parse, so the workfile sample receives the new range and condition.
    if (setWorkfileSample && !wf.currentSample()->assign(*target))
        return;
    wf.markModified();
    wf.setModified(true);
}

} // namespace zolvin
