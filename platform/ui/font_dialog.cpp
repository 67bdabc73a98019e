// font_dialog.cpp: the scripted font dialog and the installed service.
#include "platform/ui/font_dialog.h"

#include <algorithm>

namespace zolvin::platform {

namespace {

// Serves font dialog requests from a queue of prepared answers, unless another service is
// installed through this pointer. Each run records its request, takes the oldest answer and fits
// an accepted size to the request's limits; with no answer left it returns the default result, a
// cancel.
FontDialogService *installedFontDialogs = nullptr;

} // namespace

FontDialogResult ScriptedFontDialogs::runFontDialog(const FontDialogRequest &request)
{
    requests_.push_back(request);
    if (answers_.empty())
        return {};
    FontDialogResult answer = std::move(answers_.front());
    answers_.pop_front();
    // The limits are in points and the size in tenths: with 2 and 72, a size of 900 becomes 720.
    if (answer.accepted)
        answer.pointTenths =
            std::clamp(answer.pointTenths, 10 * request.minimumPoints, 10 * request.maximumPoints);
    return answer;
}

void ScriptedFontDialogs::queueChoice(std::string faceName, int pointTenths)
{
    FontDialogResult answer;
    answer.accepted = true;
    answer.faceName = std::move(faceName);
    answer.pointTenths = pointTenths;
    answers_.push_back(std::move(answer));
}

void ScriptedFontDialogs::clear()
{
    answers_.clear();
    requests_.clear();
}

FontDialogService &fontDialogService()
{
    return installedFontDialogs ? *installedFontDialogs : scriptedFontDialogs();
}

void installFontDialogService(FontDialogService *service)
{
    installedFontDialogs = service;
}

ScriptedFontDialogs &scriptedFontDialogs()
{
    // Built on the first call, so it is ready whenever it is asked for.
    static ScriptedFontDialogs scripted;
    return scripted;
}

} // namespace zolvin::platform
