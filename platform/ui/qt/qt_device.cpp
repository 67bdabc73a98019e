// qt_device.cpp: the drawing operations painted with QPainter, text from the Liberation faces.
#include "platform/ui/qt/qt_device.h"

#include "platform/draw/cairo_device.h"
#include "platform/draw/font_table.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QRawFont>
#include <QString>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zolvin::platform {

namespace {

QColor qtColour(Colour colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

QRect qtRect(const Rect &rect)
{
    return QRect(rect.left, rect.top, rect.width(), rect.height());
}

// The 8 x 8 tile of a hatch in its colour, transparent between the lines.
QImage hatchTile(HatchStyle hatch, Colour colour)
{
    QImage tile(8, 8, QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    const QRgb ink = qtColour(colour).rgba();
    const bool horizontal = hatch == HatchStyle::horizontal || hatch == HatchStyle::cross;
    const bool vertical = hatch == HatchStyle::vertical || hatch == HatchStyle::cross;
    const bool forward = hatch == HatchStyle::forwardDiagonal || hatch == HatchStyle::diagonalCross;
    const bool backward =
        hatch == HatchStyle::backwardDiagonal || hatch == HatchStyle::diagonalCross;
    for (int k = 0; k < 8; ++k) {
        if (horizontal)
            tile.setPixel(k, 7, ink);
        if (vertical)
            tile.setPixel(7, k, ink);
        if (forward)
            tile.setPixel(k, 7 - k, ink);
        if (backward)
            tile.setPixel(k, k, ink);
    }
    return tile;
}

// Fills a path with a brush: a solid colour; or a hatch, over the background
// colour when the background mode is opaque.
void fillWithBrush(QPainter &painter, const QPainterPath &path, const DrawCommand &command,
                   const Brush &brush)
{
    switch (brush.style) {
    case BrushStyle::hollow:
        return;
    case BrushStyle::solid:
        painter.fillPath(path, qtColour(brush.colour));
        return;
    case BrushStyle::hatched:
        if (command.backgroundMode == BackgroundMode::opaque)
            painter.fillPath(path, qtColour(command.backgroundColour));
        painter.fillPath(path, QBrush(hatchTile(brush.hatch, brush.colour)));
        return;
    }
}

// The pen's width, colour, caps and dashes; false for a pen that draws nothing.
bool usePen(QPainter &painter, const Pen &pen)
{
    if (pen.style == PenStyle::none)
        return false;
    const int width = pen.width < 1 ? 1 : pen.width;
    QPen qtPen(qtColour(pen.colour));
    qtPen.setWidth(width);
    qtPen.setCapStyle(width > 1 ? Qt::RoundCap : Qt::FlatCap);
    qtPen.setJoinStyle(width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
    // Dash lengths in pen widths, as Qt measures them: 6 on 2 and 1 on 1 pixels.
    if (pen.style == PenStyle::dash)
        qtPen.setDashPattern({6.0 / width, 2.0 / width});
    else if (pen.style == PenStyle::dot)
        qtPen.setDashPattern({1.0 / width, 1.0 / width});
    painter.setPen(qtPen);
    painter.setBrush(Qt::NoBrush);
    return true;
}

// The offset that puts a pen of the width on pixel centres (odd widths) or edges (even ones).
double penOffset(const Pen &pen)
{
    const int width = pen.width < 1 ? 1 : pen.width;
    return width % 2 == 1 ? 0.5 : 0.0;
}

// The end of a stroke from a to b that leaves b out: half a unit short of it.
QPointF shortEnd(Point a, Point b, double offset)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return QPointF(b.x + offset, b.y + offset);
    const double cut = 0.5 / std::max(std::fabs(dx), std::fabs(dy)) * length;
    return QPointF(b.x + offset - dx / length * cut, b.y + offset - dy / length * cut);
}

// Whether the operation is a line of a solid pen one pixel wide, across or down.
bool isHairlineAcrossOrDown(const DrawCommand &command)
{
    return command.kind == DrawKind::line && command.points.size() == 2 &&
           command.pen.style == PenStyle::solid && command.pen.width <= 1 &&
           (command.points[0].x == command.points[1].x ||
            command.points[0].y == command.points[1].y);
}

// The pixels of a line across or down from a to b: a's and those up to b, b left out.
QRect hairlinePixels(Point a, Point b)
{
    if (a.y == b.y) {
        const int left = b.x > a.x ? a.x : b.x + 1;
        return QRect(left, a.y, std::abs(b.x - a.x), 1);
    }
    const int top = b.y > a.y ? a.y : b.y + 1;
    return QRect(a.x, top, 1, std::abs(b.y - a.y));
}

// A Liberation face at one em, with the glyphs and advances of ASCII looked up once.
struct Face {
    QRawFont font;
    std::array<quint32, 128> glyphs{};
    std::array<double, 128> advances{};
};

// The Liberation face of the slot, loaded once by path at the em asked for;
// an invalid font when the file is missing.
const Face &rawFont(bool bold, bool fixedPitch, int em)
{
    // Kept to the end of the run: a face must not be released after Qt's
    // application, whose font engines it refers to, has gone.
    static auto *cache = new std::map<std::pair<int, int>, Face>; // (slot, em)
    const int slot = (bold ? 1 : 0) + (fixedPitch ? 2 : 0);
    auto found = cache->find({slot, em});
    if (found != cache->end())
        return found->second;
    Face face;
    face.font = QRawFont(QString::fromStdString(pictureFontPath(bold, fixedPitch)), em,
                         QFont::PreferNoHinting);
    if (face.font.isValid()) {
        QString ascii;
        for (int code = 0; code < 128; ++code)
            ascii += QChar(code == 0 ? ' ' : code);
        const QList<quint32> glyphs = face.font.glyphIndexesForString(ascii);
        const QList<QPointF> advances =
            face.font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        for (int code = 0; code < 128 && code < glyphs.size(); ++code) {
            face.glyphs[code] = glyphs[code];
            face.advances[code] = advances[code].x();
        }
    }
    return cache->emplace(std::make_pair(slot, em), face).first->second;
}

// The glyphs of a text and their positions on the baseline at `ascent`.
void layOutGlyphs(const Face &face, const std::string &text, double ascent,
                  QList<quint32> &glyphs, QList<QPointF> &positions)
{
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 128; });
    double x = 0;
    if (ascii) {
        glyphs.reserve(static_cast<qsizetype>(text.size()));
        positions.reserve(static_cast<qsizetype>(text.size()));
        for (const char c : text) {
            glyphs.push_back(face.glyphs[static_cast<unsigned char>(c)]);
            positions.push_back(QPointF(x, ascent));
            x += face.advances[static_cast<unsigned char>(c)];
        }
        return;
    }
    glyphs = face.font.glyphIndexesForString(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    const QList<QPointF> advances =
        face.font.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    positions.reserve(glyphs.size());
    for (const QPointF &advance : advances) {
        positions.push_back(QPointF(x, ascent));
        x += advance.x();
    }
}

// A plain text run painted once in its colour onto a transparent picture,
// cut to the pixels its glyphs touch: drawn again, it is one blend of that
// picture (the grid draws the same few hundred runs on every repaint).
struct RunImage {
    QImage pixels; // premultiplied; null when no glyph shows
    QPoint offset; // of the picture's left-top corner from the run's left-top corner
};

struct RunKey {
    std::string text;
    int em;
    int slot; // bold 1, fixed pitch 2
    Colour colour;
    friend bool operator==(const RunKey &, const RunKey &) = default;
};

struct RunKeyHash {
    std::size_t operator()(const RunKey &key) const
    {
        std::size_t h = std::hash<std::string>{}(key.text);
        h ^= (static_cast<std::size_t>(key.colour) << 8 ^ static_cast<std::size_t>(key.em) << 3 ^
              static_cast<std::size_t>(key.slot)) +
             0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h;
    }
};

// Runs kept at most; past it the cache starts again empty. A picture depends
// on nothing but its key (the faces are files loaded once), so nothing else
// makes one stale.
constexpr std::size_t runCacheLimit = 4096;

// Paints a run's glyphs onto a transparent picture with room around the run
// for overhanging glyphs, then cuts the picture to its painted pixels.
RunImage paintRun(const Face &face, const std::string &text, const GraphFontMeasures &measures,
                  int extent, int em, Colour colour)
{
    QList<quint32> glyphs;
    QList<QPointF> positions;
    layOutGlyphs(face, text, measures.ascent, glyphs, positions);
    // The fixed-pitch face may run past the table's sans-serif extent.
    if (!positions.isEmpty())
        extent = std::max(extent, static_cast<int>(std::ceil(positions.back().x())) + em);
    const int margin = em;
    QImage canvas(extent + 2 * margin, measures.height + 2 * margin,
                  QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QGlyphRun run;
    run.setRawFont(face.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setPen(qtColour(colour));
        painter.drawGlyphRun(QPointF(margin, margin), run);
    }
    int left = canvas.width();
    int right = -1;
    int top = canvas.height();
    int bottom = -1;
    for (int y = 0; y < canvas.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < canvas.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    RunImage image;
    if (right < 0)
        return image;
    image.pixels = canvas.copy(left, top, right - left + 1, bottom - top + 1);
    image.offset = QPoint(left - margin, top - margin);
    return image;
}

// The picture of a plain run, painted on first use; null when the face is missing.
const RunImage *runImage(const std::string &text, bool bold, bool fixedPitch, int em, Colour colour)
{
    // Kept to the end of the run, like the faces.
    static auto *cache = new std::unordered_map<RunKey, RunImage, RunKeyHash>;
    RunKey key{text, em, (bold ? 1 : 0) + (fixedPitch ? 2 : 0), colour};
    auto found = cache->find(key);
    if (found != cache->end())
        return &found->second;
    const Face &face = rawFont(bold, fixedPitch, em);
    if (!face.font.isValid())
        return nullptr;
    if (cache->size() >= runCacheLimit)
        cache->clear();
    RunImage image = paintRun(face, text, graphFontMetrics(bold, em),
                              graphTextExtent(bold, em, text), em, colour);
    return &cache->emplace(std::move(key), std::move(image)).first->second;
}

// Whether the text is turned or slanted: drawn through a transform of its own.
bool transformsText(const LogicalFont &font)
{
    return font.escapement != 0 || font.italic;
}

// Draws a text run with its left-top corner at its point. A turned or slanted
// run changes the painter's transform, which the caller saves and restores;
// a plain one leaves the painter as it found it, so that the grid's many
// runs cost no saved state each.
void drawText(QPainter &painter, const DrawCommand &command, int pixelsPerInch)
{
    const LogicalFont &font = command.font;
    const bool bold = font.weight >= 700;
    const bool fixedPitch = isFixedPitch(font);
    int em = graphFontEm(font.height);
    if (em == 0)
        em = (10 * pixelsPerInch + 36) / 72;
    const GraphFontMeasures measures = graphFontMetrics(bold, em);
    Point origin = command.points[0];
    if (transformsText(font)) {
        painter.translate(origin.x, origin.y);
        origin = {0, 0};
        if (font.escapement != 0)
            painter.rotate(-font.escapement / 10.0);
    }
    if (command.backgroundMode == BackgroundMode::opaque)
        painter.fillRect(
            QRect(origin.x, origin.y, graphTextExtent(bold, em, command.text), measures.height),
            qtColour(command.backgroundColour));
    if (!transformsText(font)) {
        const RunImage *image = runImage(command.text, bold, fixedPitch, em, command.textColour);
        if (image && !image->pixels.isNull())
            painter.drawImage(QPoint(origin.x + image->offset.x(), origin.y + image->offset.y()),
                              image->pixels);
        return;
    }
    const Face &face = rawFont(bold, fixedPitch, em);
    if (!face.font.isValid())
        return;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    layOutGlyphs(face, command.text, measures.ascent, glyphs, positions);
    QGlyphRun run;
    run.setRawFont(face.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    if (font.italic)
        painter.setTransform(QTransform(1, 0, -italicShear, 1, italicShear * measures.ascent, 0),
                             true);
    painter.setPen(qtColour(command.textColour));
    painter.drawGlyphRun(QPointF(origin.x, origin.y), run);
}

// Whether the image's pixels are 32-bit words the device may write itself:
// opaque fills on any of them, blends of premultiplied pictures where the
// stored colour is premultiplied (opaque pixels alike).
bool writesPixels(const QImage &image)
{
    return image.format() == QImage::Format_RGB32 ||
           image.format() == QImage::Format_ARGB32_Premultiplied;
}

// Pixels of 32 bits, `stride` bytes a line.
struct PixelLines {
    uchar *bits;
    qsizetype stride;
};

// Fills the pixels of the area (already inside the image) with an opaque colour:
// its first line pixel by pixel, each other line as a copy of the first (the C
// library's copy is fast in every build, the unoptimised checking build too).
void fillPixels(PixelLines lines, const QRect &area, Colour colour)
{
    if (area.width() <= 0 || area.height() <= 0)
        return;
    const QRgb value = qtColour(colour).rgba();
    uchar *bits = lines.bits;
    const qsizetype stride = lines.stride;
    auto *first = reinterpret_cast<QRgb *>(bits + area.top() * stride) + area.left();
    std::fill_n(first, area.width(), value);
    const std::size_t lineBytes = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
    for (int y = area.top() + 1; y <= area.bottom(); ++y)
        std::memcpy(reinterpret_cast<QRgb *>(bits + y * stride) + area.left(), first, lineBytes);
}

// A premultiplied pixel's four channels times alpha / 255, rounded as Qt's
// own source-over blend rounds them, so that the result is Qt's to the bit.
inline quint32 timesAlpha(quint32 pixel, quint32 alpha)
{
    quint32 t = (pixel & 0xff00ff) * alpha;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    quint32 u = ((pixel >> 8) & 0xff00ff) * alpha;
    u = (u + ((u >> 8) & 0xff00ff) + 0x800080);
    u &= 0xff00ff00;
    return t | u;
}

// Blends a premultiplied picture over the image with its left-top corner at
// `at`, inside `area` of the image only: each pixel the picture covers at all
// becomes the picture's plus the image's weighted by what the picture leaves.
void blendPixels(PixelLines lines, const QImage &picture, QPoint at, const QRect &area)
{
    const QRect covered = area.intersected(QRect(at, picture.size()));
    uchar *bits = lines.bits;
    const qsizetype stride = lines.stride;
    for (int y = covered.top(); y <= covered.bottom(); ++y) {
        auto *target = reinterpret_cast<QRgb *>(bits + y * stride);
        const auto *source = reinterpret_cast<const QRgb *>(picture.constScanLine(y - at.y()));
        int x = covered.left();
        // Four pixels at a time: none covered, all covered, or blended.
        const __m128i zero = _mm_setzero_si128();
        const __m128i channels = _mm_set1_epi32(0x00ff00ff);
        const __m128i half = _mm_set1_epi16(0x80);
        const __m128i full = _mm_set1_epi32(255);
        for (; x + 3 <= covered.right(); x += 4) {
            const __m128i s =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(source + (x - at.x())));
            const __m128i alpha = _mm_srli_epi32(s, 24);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff)
                continue;
            auto *out = reinterpret_cast<__m128i *>(target + x);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, full)) == 0xffff) {
                _mm_storeu_si128(out, s);
                continue;
            }
            __m128i rest = _mm_sub_epi32(full, alpha);
            rest = _mm_or_si128(rest, _mm_slli_epi32(rest, 16));
            const __m128i d = _mm_loadu_si128(out);
            __m128i even = _mm_mullo_epi16(_mm_and_si128(d, channels), rest);
            __m128i odd = _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(d, 8), channels), rest);
            even = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(even, _mm_srli_epi16(even, 8)), half),
                                  8);
            odd =
                _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(odd, _mm_srli_epi16(odd, 8)), half), 8);
            const __m128i kept = _mm_or_si128(even, _mm_slli_epi16(odd, 8));
            _mm_storeu_si128(out, _mm_add_epi8(s, kept));
        }
        for (; x <= covered.right(); ++x) {
            const quint32 s = source[x - at.x()];
            const quint32 alpha = s >> 24;
            if (alpha == 255)
                target[x] = s;
            else if (alpha != 0)
                target[x] = s + timesAlpha(target[x], 255 - alpha);
        }
    }
}

} // namespace

QtDevice::QtDevice(QImage &image, Point origin, Rect bounds, std::vector<DrawCommand> *record)
    : image_(image), origin_(origin), bounds_(bounds), painter_(new QPainter(&image)),
      record_(record)
{
    if (bounds_.isEmpty())
        bounds_ = {0, 0, image.width(), image.height()};
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    painter_->setClipRect(qtRect(bounds_));
    painter_->translate(origin_.x, origin_.y);
    // The painter's own pixels: taken once it has begun (and made the image's
    // data its own), so that both write the same lines whoever copies the image.
    if (writesPixels(image))
        pixels_ = image.bits();
}

QtDevice::~QtDevice()
{
    painter_->end();
    delete painter_;
}

void QtDevice::render(const DrawCommand &command)
{
    if (record_)
        record_->push_back(command);
    if (paintPixels(command))
        return;
    QPainter &painter = *painter_;
    // A clip or a turned or slanted text's transform lasts for the one operation.
    const bool scoped =
        command.clipped || (command.kind == DrawKind::text && transformsText(command.font));
    if (scoped)
        painter.save();
    if (command.clipped)
        painter.setClipRect(qtRect(command.clip), Qt::IntersectClip);
    // Glyphs are antialiased, everything else not; the hint changes only
    // between a text and another operation, so a run of texts sets it once.
    const bool smooth = command.kind == DrawKind::text;
    if (smooth != smooth_) {
        painter.setRenderHint(QPainter::Antialiasing, smooth);
        smooth_ = smooth;
    }
    const Rect &r = command.rect;
    const double o = penOffset(command.pen);
    QPainterPath path;
    switch (command.kind) {
    case DrawKind::fillRect:
        // A solid fill, the grid's most common operation, needs no path.
        if (!r.isEmpty() && command.brush.style == BrushStyle::solid) {
            painter.fillRect(qtRect(r), qtColour(command.brush.colour));
        } else if (!r.isEmpty()) {
            path.addRect(qtRect(r));
            fillWithBrush(painter, path, command, command.brush);
        }
        break;
    case DrawKind::frameRect:
        if (!r.isEmpty()) {
            path.addRect(qtRect(r));
            path.addRect(QRectF(r.left + 1, r.top + 1, r.width() - 2, r.height() - 2));
            path.setFillRule(Qt::OddEvenFill);
            fillWithBrush(painter, path, command, command.brush);
        }
        break;
    case DrawKind::rectangle:
        if (!r.isEmpty()) {
            path.addRect(qtRect(r));
            fillWithBrush(painter, path, command, command.brush);
            if (usePen(painter, command.pen))
                painter.drawRect(QRectF(r.left + o, r.top + o, r.width() - 1, r.height() - 1));
        }
        break;
    case DrawKind::ellipse:
        if (!r.isEmpty()) {
            const double rx = (r.width() - 1) / 2.0;
            const double ry = (r.height() - 1) / 2.0;
            path.addEllipse(QPointF(r.left + 0.5 + rx, r.top + 0.5 + ry), rx > 0 ? rx : 0.5,
                            ry > 0 ? ry : 0.5);
            fillWithBrush(painter, path, command, command.brush);
            if (usePen(painter, command.pen))
                painter.drawPath(path);
        }
        break;
    case DrawKind::line:
        if (isHairlineAcrossOrDown(command)) {
            // A solid hairline across or down covers whole pixels, its start and
            // not its end: filled as a rectangle one pixel thick, at a fraction of
            // the stroker's cost per pixel (the grid's lines are these).
            const QRect pixels = hairlinePixels(command.points[0], command.points[1]);
            if (!pixels.isEmpty())
                painter.fillRect(pixels, qtColour(command.pen.colour));
        } else if (command.points.size() == 2 && usePen(painter, command.pen)) {
            const Point a = command.points[0];
            const Point b = command.points[1];
            if (a != b)
                painter.drawLine(QPointF(a.x + o, a.y + o), shortEnd(a, b, o));
        }
        break;
    case DrawKind::polyline:
        if (command.points.size() >= 2 && usePen(painter, command.pen)) {
            const std::vector<Point> &points = command.points;
            path.moveTo(points[0].x + o, points[0].y + o);
            for (std::size_t k = 1; k + 1 < points.size(); ++k)
                path.lineTo(points[k].x + o, points[k].y + o);
            path.lineTo(shortEnd(points[points.size() - 2], points.back(), o));
            painter.drawPath(path);
        }
        break;
    case DrawKind::polygon:
        if (command.points.size() >= 3) {
            path.moveTo(command.points[0].x + o, command.points[0].y + o);
            for (std::size_t k = 1; k < command.points.size(); ++k)
                path.lineTo(command.points[k].x + o, command.points[k].y + o);
            path.closeSubpath();
            fillWithBrush(painter, path, command, command.brush);
            if (usePen(painter, command.pen))
                painter.drawPath(path);
        }
        break;
    case DrawKind::text:
        if (!command.points.empty() && !command.text.empty())
            drawText(painter, command, pixelsPerInch());
        break;
    }
    if (scoped) {
        painter.restore();
        smooth_ = painter.testRenderHint(QPainter::Antialiasing);
    }
}

bool QtDevice::paintPixels(const DrawCommand &command)
{
    if (!pixels_)
        return false;
    const bool fill =
        command.kind == DrawKind::fillRect && command.brush.style == BrushStyle::solid;
    const bool hairline = isHairlineAcrossOrDown(command);
    const bool text = command.kind == DrawKind::text && !transformsText(command.font);
    if (!fill && !hairline && !text)
        return false;
    // The image pixels the operation may touch: the device's bounds, cut by its clip.
    QRect area = qtRect(bounds_).intersected(image_.rect());
    if (command.clipped)
        area = area.intersected(qtRect(command.clip).translated(origin_.x, origin_.y));
    if (area.isEmpty())
        return true;
    const auto fillArea = [&](const QRect &rect, Colour colour) {
        const QRect pixels = rect.translated(origin_.x, origin_.y).intersected(area);
        if (!pixels.isEmpty())
            fillPixels({pixels_, image_.bytesPerLine()}, pixels, colour);
    };
    if (fill) {
        fillArea(qtRect(command.rect), command.brush.colour);
        return true;
    }
    if (hairline) {
        fillArea(hairlinePixels(command.points[0], command.points[1]), command.pen.colour);
        return true;
    }
    if (command.points.empty() || command.text.empty())
        return true;
    const LogicalFont &font = command.font;
    const bool bold = font.weight >= 700;
    const bool fixedPitch = isFixedPitch(font);
    int em = graphFontEm(font.height);
    if (em == 0)
        em = (10 * pixelsPerInch() + 36) / 72;
    const Point at = command.points[0];
    if (command.backgroundMode == BackgroundMode::opaque)
        fillArea(QRect(at.x, at.y, graphTextExtent(bold, em, command.text),
                       graphFontMetrics(bold, em).height),
                 command.backgroundColour);
    const RunImage *image = runImage(command.text, bold, fixedPitch, em, command.textColour);
    if (image && !image->pixels.isNull())
        blendPixels({pixels_, image_.bytesPerLine()}, image->pixels,
                    QPoint(at.x + origin_.x, at.y + origin_.y) + image->offset, area);
    return true;
}

QtPicture::QtPicture(int width, int height)
    : image_(new QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32))
{
    image_->fill(Qt::white);
}

QtPicture::~QtPicture()
{
    delete image_;
}

std::unique_ptr<DeviceContext> QtPicture::device()
{
    return std::make_unique<QtDevice>(*image_);
}

Colour QtPicture::pixel(int x, int y) const
{
    return imagePixel(*image_, x, y);
}

Colour imagePixel(const QImage &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    const QRgb value = image.pixel(x, y);
    return rgb(qRed(value), qGreen(value), qBlue(value));
}

} // namespace zolvin::platform
