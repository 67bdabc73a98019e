// font_dialog.h: the font dialog as a service: the font to start from and the size limits in, the
// font chosen out; a scripted driver for tests and the desktop's own.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace zolvin::platform {

// What a caller asks of the font dialog.
struct FontDialogRequest {
    std::string faceName; // the face shown first; empty for the default face
    int height = 0;       // pixels; negative for the character height
    int weight = 400;     // 400 normal, 700 bold
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int minimumPoints = 2; // the sizes offered, points
    int maximumPoints = 72;
    std::string templateName = "FontDlgx"; // the dialog template of the program's resources
};

// What the dialog answers: on OK the font with its size in tenths of a point.
struct FontDialogResult {
    bool accepted = false; // false: cancelled
    std::string faceName;
    int pointTenths = 0; // within the request's limits
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// Runs font dialogs.
class FontDialogService {
public:
    virtual ~FontDialogService() = default;
    virtual FontDialogResult runFontDialog(const FontDialogRequest &request) = 0;
};

// The driver of tests and of the programs without a screen: answers from a
// queue (an empty queue cancels), a size outside the request's limits brought
// within them, and records every request.
class ScriptedFontDialogs final : public FontDialogService {
public:
    FontDialogResult runFontDialog(const FontDialogRequest &request) override;
    // The next run answers OK with the face and size (tenths of a point).
    void queueChoice(std::string faceName, int pointTenths);
    void queueAnswer(FontDialogResult answer) { answers_.push_back(std::move(answer)); }
    const std::vector<FontDialogRequest> &requests() const { return requests_; }
    void clear();

private:
    std::deque<FontDialogResult> answers_;
    std::vector<FontDialogRequest> requests_;
};

// The installed service (the default scripted one until another is installed).
FontDialogService &fontDialogService();
// Installs a service; the caller keeps it alive while installed. Null restores the default.
void installFontDialogService(FontDialogService *service);
// The default scripted driver, for tests.
ScriptedFontDialogs &scriptedFontDialogs();

} // namespace zolvin::platform
