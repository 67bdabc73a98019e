// colour_dialog.cpp: the scripted colour dialog and the installed service.
#include "platform/ui/colour_dialog.h"

namespace zolvin::platform {

namespace {

// Not owned. Null selects the default scripted service.
ColourDialogService *installedColourDialogs = nullptr;

} // namespace

ColourDialogResult ScriptedColourDialogs::runColourDialog(const ColourDialogRequest &request)
{
    requests_.push_back(request);
    // Starts as not accepted, so an empty queue answers as a cancel.
    ColourDialogResult answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    }
    // Set after the queued answer is copied, since that answer holds only default custom colours
    // and would replace the caller's.
    answer.custom = request.custom;
    return answer;
}

void ScriptedColourDialogs::queueChoice(Colour colour)
{
    ColourDialogResult answer;
    answer.accepted = true;
    answer.colour = colour;
    answers_.push_back(answer);
}

void ScriptedColourDialogs::queueCancel()
{
    answers_.push_back(ColourDialogResult{});
}

void ScriptedColourDialogs::clear()
{
    answers_.clear();
    requests_.clear();
}

ColourDialogService &colourDialogService()
{
    return installedColourDialogs ? *installedColourDialogs : scriptedColourDialogs();
}

void installColourDialogService(ColourDialogService *service)
{
    installedColourDialogs = service;
}

ScriptedColourDialogs &scriptedColourDialogs()
{
    // Built on first use and shared by all callers, so answers queued here reach the service that
    // runs by default.
    static ScriptedColourDialogs scripted;
    return scripted;
}

} // namespace zolvin::platform
