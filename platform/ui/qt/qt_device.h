// qt_device.h: the drawing device of the desktop: the drawing operations painted onto a Qt image
// with the sans-serif and fixed-pitch faces of Debian's Liberation family.
#pragma once

#include "platform/draw/device_context.h"

#include <memory>
#include <vector>

class QImage;
class QPainter;

namespace zolvin::platform {

// Paints onto an image it does not own, from the image's left-top corner
// shifted by an origin. Shapes are drawn without antialiasing, on the pixels
// the drawing conventions give them, as the picture device draws them; text
// is each run's glyphs from the Liberation faces loaded by path, unhinted and
// antialiased in grey, at the position its caller gives and clipped, so that
// what the device draws is the same on every machine and at every screen
// resolution. The image must outlive the device.
class QtDevice final : public DeviceContext {
public:
    // Paints with (0, 0) at `origin` of the image, within `bounds` of the image
    // (the whole image when empty); each operation drawn is also appended to
    // `record` when one is given.
    explicit QtDevice(QImage &image, Point origin = {}, Rect bounds = {},
                      std::vector<DrawCommand> *record = nullptr);
    ~QtDevice() override;

    // Draws one operation as another device recorded it (a replay).
    void paint(const DrawCommand &command) { render(command); }

protected:
    void render(const DrawCommand &command) override;

private:
    // Draws the grid's common operations (solid fills, hairlines across or
    // down, plain text runs) straight into the image's pixels, as Qt would
    // draw them; false, nothing drawn, for every other operation or image.
    bool paintPixels(const DrawCommand &command);

    QImage &image_;
    Point origin_; // where the device's (0, 0) is on the image
    Rect bounds_;  // image pixels the device may paint; never empty
    QPainter *painter_;
    unsigned char *pixels_ = nullptr;  // the image's pixels when the device writes them itself
    bool smooth_ = false;              // the painter antialiases (glyphs) or not (shapes)
    std::vector<DrawCommand> *record_; // null: nothing recorded
};

// A picture in memory painted through the Qt device, for callers that name
// no Qt type (benchmarks). Qt's application must exist (QtBackend).
class QtPicture {
public:
    // White, width x height pixels (at least 1 x 1).
    QtPicture(int width, int height);
    ~QtPicture();
    QtPicture(const QtPicture &) = delete;
    QtPicture &operator=(const QtPicture &) = delete;
    // A device painting the whole picture; the picture must outlive it.
    std::unique_ptr<DeviceContext> device();
    Colour pixel(int x, int y) const;

private:
    QImage *image_; // owned
};

// The colour of a pixel of an image (0 outside it).
Colour imagePixel(const QImage &image, int x, int y);

} // namespace zolvin::platform
