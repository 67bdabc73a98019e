// qt_colour_dialog.cpp: the request shown as Qt's colour dialog and its answer read back.
#include "platform/ui/qt/qt_colour_dialog.h"

#include <QColor>
#include <QColorDialog>

namespace zolvin::platform {

namespace {

// Red sits in the lowest byte, then green, then blue: 0xFF8040 gives red 64, green 128, blue 255.
QColor toQColor(Colour colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

Colour fromQColor(const QColor &colour)
{
    return rgb(colour.red(), colour.green(), colour.blue());
}

} // namespace

ColourDialogResult QtColourDialogs::runColourDialog(const ColourDialogRequest &request)
{
    // Qt keeps custom colours per application, not per dialog, so they are loaded before the
    // dialog is built.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, toQColor(request.custom[static_cast<std::size_t>(i)]));
    QColorDialog dialog(toQColor(request.initial));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    ColourDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    // After a cancel the selected colour is invalid and reads as black, so it means something only
    // when accepted is true.
    result.colour = fromQColor(dialog.selectedColor());
    // Read back even after a cancel.
    for (int i = 0; i < 16; ++i)
        result.custom[static_cast<std::size_t>(i)] = fromQColor(QColorDialog::customColor(i));
    return result;
}

} // namespace zolvin::platform
