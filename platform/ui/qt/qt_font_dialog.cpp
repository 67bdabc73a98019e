// qt_font_dialog.cpp: the request shown as Qt's font dialog and its answer read back.
#include "platform/ui/qt/qt_font_dialog.h"

#include <QApplication>
#include <QFont>
#include <QFontDialog>

#include <algorithm>
#include <cmath>

namespace zolvin::platform {

namespace {

constexpr double pixelsPerInch = 96.0; // the font table's screen

} // namespace

FontDialogResult QtFontDialogs::runFontDialog(const FontDialogRequest &request)
{
    QFont initial(QString::fromStdString(request.faceName));
    // The height is in pixels and its sign is dropped: 16 and -16 both give 16 * 72 / 96 = 12
    // points. Zero means no size was asked for and starts at 10.
    const double points =
        request.height == 0 ? 10.0 : std::abs(request.height) * 72.0 / pixelsPerInch;
    // The factor 1.0 turns the limits into doubles, as std::clamp needs one type; the minimum must
    // not exceed the maximum.
    initial.setPointSizeF(
        std::clamp(points, 1.0 * request.minimumPoints, 1.0 * request.maximumPoints));
    // Just two weights are kept: 600 opens as normal, and 900 opens as bold and comes back as 700.
    initial.setWeight(request.weight >= 700 ? QFont::Bold : QFont::Normal);
    initial.setItalic(request.italic);
    initial.setUnderline(request.underline);
    initial.setStrikeOut(request.strikeOut);
    QFontDialog dialog(initial, QApplication::activeWindow());
    dialog.setOption(QFontDialog::DontUseNativeDialog, true);
    FontDialogResult result;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    const QFont chosen = dialog.selectedFont();
    result.accepted = true;
    result.faceName = chosen.family().toStdString();
    // Rounded to the nearest tenth, so 10.5 points give 105; the limits are scaled by ten to
    // match.
    const int tenths = static_cast<int>(std::lround(chosen.pointSizeF() * 10.0));
    result.pointTenths = std::clamp(tenths, 10 * request.minimumPoints, 10 * request.maximumPoints);
    result.weight = chosen.bold() ? 700 : 400;
    result.italic = chosen.italic();
    result.underline = chosen.underline();
    result.strikeOut = chosen.strikeOut();
    return result;
}

} // namespace zolvin::platform
