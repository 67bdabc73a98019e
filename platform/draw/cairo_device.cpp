// cairo_device.cpp: pictures through cairo, with text from the Liberation font files.
#include "platform/draw/cairo_device.h"

#include "platform/draw/font_table.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>
#include <cstring>
#include <mutex>

namespace zolvin::platform {

namespace {

// cairo and FreeType are opened when the first picture is made, not at
// start-up: a run that draws no picture does not load them and the libraries
// they bring.
struct PictureLibrary {
    // Each member has the name and, through decltype, the type of the function it points to, so a
    // call through library() is checked like a direct call and yet needs no linking to cairo. A
    // new function needs a member here and a matching take line in the constructor; without that
    // line the pointer stays null.
    decltype(&::cairo_append_path) cairo_append_path = nullptr;
    decltype(&::cairo_arc) cairo_arc = nullptr;
    decltype(&::cairo_clip) cairo_clip = nullptr;
    decltype(&::cairo_close_path) cairo_close_path = nullptr;
    decltype(&::cairo_copy_path) cairo_copy_path = nullptr;
    decltype(&::cairo_create) cairo_create = nullptr;
    decltype(&::cairo_destroy) cairo_destroy = nullptr;
    decltype(&::cairo_fill) cairo_fill = nullptr;
    decltype(&::cairo_fill_preserve) cairo_fill_preserve = nullptr;
    decltype(&::cairo_font_options_create) cairo_font_options_create = nullptr;
    decltype(&::cairo_font_options_destroy) cairo_font_options_destroy = nullptr;
    decltype(&::cairo_font_options_set_antialias) cairo_font_options_set_antialias = nullptr;
    decltype(&::cairo_font_options_set_hint_metrics) cairo_font_options_set_hint_metrics = nullptr;
    decltype(&::cairo_font_options_set_hint_style) cairo_font_options_set_hint_style = nullptr;
    decltype(&::cairo_ft_font_face_create_for_ft_face) cairo_ft_font_face_create_for_ft_face = nullptr;
    decltype(&::cairo_image_surface_create) cairo_image_surface_create = nullptr;
    decltype(&::cairo_image_surface_create_from_png) cairo_image_surface_create_from_png = nullptr;
    decltype(&::cairo_image_surface_get_data) cairo_image_surface_get_data = nullptr;
    decltype(&::cairo_image_surface_get_height) cairo_image_surface_get_height = nullptr;
    decltype(&::cairo_image_surface_get_stride) cairo_image_surface_get_stride = nullptr;
    decltype(&::cairo_image_surface_get_width) cairo_image_surface_get_width = nullptr;
    decltype(&::cairo_line_to) cairo_line_to = nullptr;
    decltype(&::cairo_matrix_init) cairo_matrix_init = nullptr;
    decltype(&::cairo_move_to) cairo_move_to = nullptr;
    decltype(&::cairo_new_path) cairo_new_path = nullptr;
    decltype(&::cairo_path_destroy) cairo_path_destroy = nullptr;
    decltype(&::cairo_pattern_create_for_surface) cairo_pattern_create_for_surface = nullptr;
    decltype(&::cairo_pattern_destroy) cairo_pattern_destroy = nullptr;
    decltype(&::cairo_pattern_set_extend) cairo_pattern_set_extend = nullptr;
    decltype(&::cairo_pattern_set_filter) cairo_pattern_set_filter = nullptr;
    decltype(&::cairo_pdf_surface_create) cairo_pdf_surface_create = nullptr;
    decltype(&::cairo_pdf_surface_create_for_stream) cairo_pdf_surface_create_for_stream = nullptr;
    decltype(&::cairo_ps_surface_create_for_stream) cairo_ps_surface_create_for_stream = nullptr;
    decltype(&::cairo_rectangle) cairo_rectangle = nullptr;
    decltype(&::cairo_restore) cairo_restore = nullptr;
    decltype(&::cairo_rotate) cairo_rotate = nullptr;
    decltype(&::cairo_save) cairo_save = nullptr;
    decltype(&::cairo_scale) cairo_scale = nullptr;
    decltype(&::cairo_set_antialias) cairo_set_antialias = nullptr;
    decltype(&::cairo_set_dash) cairo_set_dash = nullptr;
    decltype(&::cairo_set_fill_rule) cairo_set_fill_rule = nullptr;
    decltype(&::cairo_set_font_face) cairo_set_font_face = nullptr;
    decltype(&::cairo_set_font_matrix) cairo_set_font_matrix = nullptr;
    decltype(&::cairo_set_font_options) cairo_set_font_options = nullptr;
    decltype(&::cairo_set_line_cap) cairo_set_line_cap = nullptr;
    decltype(&::cairo_set_line_join) cairo_set_line_join = nullptr;
    decltype(&::cairo_set_line_width) cairo_set_line_width = nullptr;
    decltype(&::cairo_set_operator) cairo_set_operator = nullptr;
    decltype(&::cairo_set_source) cairo_set_source = nullptr;
    decltype(&::cairo_set_source_rgb) cairo_set_source_rgb = nullptr;
    decltype(&::cairo_show_page) cairo_show_page = nullptr;
    decltype(&::cairo_show_text) cairo_show_text = nullptr;
    decltype(&::cairo_status_to_string) cairo_status_to_string = nullptr;
    decltype(&::cairo_stroke) cairo_stroke = nullptr;
    decltype(&::cairo_surface_destroy) cairo_surface_destroy = nullptr;
    decltype(&::cairo_surface_finish) cairo_surface_finish = nullptr;
    decltype(&::cairo_surface_flush) cairo_surface_flush = nullptr;
    decltype(&::cairo_surface_status) cairo_surface_status = nullptr;
    decltype(&::cairo_surface_write_to_png) cairo_surface_write_to_png = nullptr;
    decltype(&::cairo_svg_surface_create) cairo_svg_surface_create = nullptr;
    decltype(&::cairo_svg_surface_set_document_unit) cairo_svg_surface_set_document_unit = nullptr;
    decltype(&::cairo_translate) cairo_translate = nullptr;
    decltype(&::FT_Init_FreeType) FT_Init_FreeType = nullptr;
    decltype(&::FT_New_Face) FT_New_Face = nullptr;
    // True when both libraries opened and every lookup succeeded. The pointers may be called only
    // then, so readPngPicture and CairoDevice::make test it first and report the failure text
    // otherwise.
    bool loaded = false;
    std::string failure;

    // A missing library or function is recorded in failure instead of thrown, so the caller can
    // turn it into an ordinary picture error.
    PictureLibrary()
    {
        // RTLD_NOW resolves what the library itself needs at once, so a broken installation shows
        // here and not in the middle of a drawing. RTLD_LOCAL keeps its names out of later symbol
        // lookups. The handles are not closed, since the pointers stay in use to the end of the
        // run.
        void *cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
        void *freetype = dlopen("libfreetype.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!cairo || !freetype) {
            failure = std::string("cannot load the picture libraries: ") + dlerror();
            return;
        }
        bool found = true;
        // The && stops the lookups at the first name that is missing; the members after it stay
        // null, which is why loaded covers the whole set and not single functions.
        found = found && take(cairo, "cairo_append_path", cairo_append_path);
        found = found && take(cairo, "cairo_arc", cairo_arc);
        found = found && take(cairo, "cairo_clip", cairo_clip);
        found = found && take(cairo, "cairo_close_path", cairo_close_path);
        found = found && take(cairo, "cairo_copy_path", cairo_copy_path);
        found = found && take(cairo, "cairo_create", cairo_create);
        found = found && take(cairo, "cairo_destroy", cairo_destroy);
        found = found && take(cairo, "cairo_fill", cairo_fill);
        found = found && take(cairo, "cairo_fill_preserve", cairo_fill_preserve);
        found = found && take(cairo, "cairo_font_options_create", cairo_font_options_create);
        found = found && take(cairo, "cairo_font_options_destroy", cairo_font_options_destroy);
        found = found && take(cairo, "cairo_font_options_set_antialias", cairo_font_options_set_antialias);
        found = found && take(cairo, "cairo_font_options_set_hint_metrics", cairo_font_options_set_hint_metrics);
        found = found && take(cairo, "cairo_font_options_set_hint_style", cairo_font_options_set_hint_style);
        found = found && take(cairo, "cairo_ft_font_face_create_for_ft_face", cairo_ft_font_face_create_for_ft_face);
        found = found && take(cairo, "cairo_image_surface_create", cairo_image_surface_create);
        found = found && take(cairo, "cairo_image_surface_create_from_png", cairo_image_surface_create_from_png);
        found = found && take(cairo, "cairo_image_surface_get_data", cairo_image_surface_get_data);
        found = found && take(cairo, "cairo_image_surface_get_height", cairo_image_surface_get_height);
        found = found && take(cairo, "cairo_image_surface_get_stride", cairo_image_surface_get_stride);
        found = found && take(cairo, "cairo_image_surface_get_width", cairo_image_surface_get_width);
        found = found && take(cairo, "cairo_line_to", cairo_line_to);
        found = found && take(cairo, "cairo_matrix_init", cairo_matrix_init);
        found = found && take(cairo, "cairo_move_to", cairo_move_to);
        found = found && take(cairo, "cairo_new_path", cairo_new_path);
        found = found && take(cairo, "cairo_path_destroy", cairo_path_destroy);
        found = found && take(cairo, "cairo_pattern_create_for_surface", cairo_pattern_create_for_surface);
        found = found && take(cairo, "cairo_pattern_destroy", cairo_pattern_destroy);
        found = found && take(cairo, "cairo_pattern_set_extend", cairo_pattern_set_extend);
        found = found && take(cairo, "cairo_pattern_set_filter", cairo_pattern_set_filter);
        found = found && take(cairo, "cairo_pdf_surface_create", cairo_pdf_surface_create);
        found = found && take(cairo, "cairo_pdf_surface_create_for_stream", cairo_pdf_surface_create_for_stream);
        found = found && take(cairo, "cairo_ps_surface_create_for_stream", cairo_ps_surface_create_for_stream);
        found = found && take(cairo, "cairo_rectangle", cairo_rectangle);
        found = found && take(cairo, "cairo_restore", cairo_restore);
        found = found && take(cairo, "cairo_rotate", cairo_rotate);
        found = found && take(cairo, "cairo_save", cairo_save);
        found = found && take(cairo, "cairo_scale", cairo_scale);
        found = found && take(cairo, "cairo_set_antialias", cairo_set_antialias);
        found = found && take(cairo, "cairo_set_dash", cairo_set_dash);
        found = found && take(cairo, "cairo_set_fill_rule", cairo_set_fill_rule);
        found = found && take(cairo, "cairo_set_font_face", cairo_set_font_face);
        found = found && take(cairo, "cairo_set_font_matrix", cairo_set_font_matrix);
        found = found && take(cairo, "cairo_set_font_options", cairo_set_font_options);
        found = found && take(cairo, "cairo_set_line_cap", cairo_set_line_cap);
        found = found && take(cairo, "cairo_set_line_join", cairo_set_line_join);
        found = found && take(cairo, "cairo_set_line_width", cairo_set_line_width);
        found = found && take(cairo, "cairo_set_operator", cairo_set_operator);
        found = found && take(cairo, "cairo_set_source", cairo_set_source);
        found = found && take(cairo, "cairo_set_source_rgb", cairo_set_source_rgb);
        found = found && take(cairo, "cairo_show_page", cairo_show_page);
        found = found && take(cairo, "cairo_show_text", cairo_show_text);
        found = found && take(cairo, "cairo_status_to_string", cairo_status_to_string);
        found = found && take(cairo, "cairo_stroke", cairo_stroke);
        found = found && take(cairo, "cairo_surface_destroy", cairo_surface_destroy);
        found = found && take(cairo, "cairo_surface_finish", cairo_surface_finish);
        found = found && take(cairo, "cairo_surface_flush", cairo_surface_flush);
        found = found && take(cairo, "cairo_surface_status", cairo_surface_status);
        found = found && take(cairo, "cairo_surface_write_to_png", cairo_surface_write_to_png);
        found = found && take(cairo, "cairo_svg_surface_create", cairo_svg_surface_create);
        found = found && take(cairo, "cairo_svg_surface_set_document_unit", cairo_svg_surface_set_document_unit);
        found = found && take(cairo, "cairo_translate", cairo_translate);
        // The FreeType names are looked up in their own handle.
        found = found && take(freetype, "FT_Init_FreeType", FT_Init_FreeType);
        found = found && take(freetype, "FT_New_Face", FT_New_Face);
        loaded = found;
        if (!found)
            failure = "the picture libraries lack a function this program needs";
    }

    // The cast takes its target type from the member passed in. The compiler cannot check that the
    // name string matches that member, so the two must be kept equal by hand.
    template <typename Function>
    static bool take(void *handle, const char *name, Function &function)
    {
        function = reinterpret_cast<Function>(dlsym(handle, name));
        return function != nullptr;
    }
};

// The static is initialised once, even when several threads ask first at the same time. Being a
// pointer that is not deleted, it also stays usable for objects destroyed late at exit.
const PictureLibrary &library()
{
    static const PictureLibrary *opened = new PictureLibrary; // kept to the end of the run
    return *opened;
}


// One text per thread, so a failure on one thread does not overwrite the message of another.
// Success does not clear it.
std::string &pictureError()
{
    static thread_local std::string text;
    return text;
}

// The limit for either side of a picture, checked in make for every format; cairo's image surfaces
// take no larger side.
constexpr int largestSide = 32767;

// A Colour keeps red in the lowest byte, then green, then blue, while cairo wants each part from 0
// to 1: 0x0000FF gives red 1.0, green 0 and blue 0. The shift binds tighter than the &, so the
// byte is moved down before it is masked.
double red(Colour c) { return (c & 0xFF) / 255.0; }
double green(Colour c) { return (c >> 8 & 0xFF) / 255.0; }
double blue(Colour c) { return (c >> 16 & 0xFF) / 255.0; }

void setColour(cairo_t *cr, Colour c)
{
    library().cairo_set_source_rgb(cr, red(c), green(c), blue(c));
}

// The font faces, opened once from their files and kept for the run.
class FaceCache {
public:
    // Returns a face that the cache owns, so the caller must not destroy it, or null when the font
    // could not be opened. It calls through library() without testing loaded; render may do so
    // because a device exists only after make has tested it.
    cairo_font_face_t *face(bool bold, bool fixedPitch)
    {
        // The lock covers the slots and also the shared FT_Library, in which two threads must not
        // open faces at the same time.
        const std::lock_guard<std::mutex> lock(mutex_);
        // Four slots for the four font files: 0 regular, 1 bold, 2 fixed pitch, 3 bold fixed
        // pitch.
        const int slot = (bold ? 1 : 0) + (fixedPitch ? 2 : 0);
        if (!tried_[slot]) {
            // Set before the attempt, so a font that fails to open is not looked for again with
            // every text; it stays null for the rest of the run.
            tried_[slot] = true;
            // The FreeType library is shared by the four slots. If it cannot be started it stays
            // null, and the next untried slot tries again.
            if (!library_ && library().FT_Init_FreeType(&library_) != 0)
                library_ = nullptr;
            FT_Face ftFace = nullptr;
            // The FT_Face is not released, because the cairo face goes on using it. No hinting is
            // asked for, so glyph outlines keep their designed shape at every size.
            if (library_ &&
                library().FT_New_Face(library_, pictureFontPath(bold, fixedPitch).c_str(), 0, &ftFace) == 0)
                faces_[slot] = library().cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_HINTING);
        }
        return faces_[slot];
    }

private:
    std::mutex mutex_;
    FT_Library library_ = nullptr;
    // Tells a slot not yet tried from one that failed, since both hold a null face.
    bool tried_[4] = {};
    cairo_font_face_t *faces_[4] = {};
};

FaceCache &faceCache()
{
    static FaceCache *cache = new FaceCache; // kept to the end of the run
    return *cache;
}

} // namespace

// The low two bits of pitchAndFamily hold the pitch, and 1 means fixed. The two names catch fonts
// that ask for Courier without setting the pitch; the comparison is case-sensitive.
bool isFixedPitch(const LogicalFont &font)
{
    const std::string_view face = font.faceNameText();
    return (font.pitchAndFamily & 3) == 1 || face == "Courier New" || face == "Courier";
}

// Goes by what follows the last dot, in any case: "a.b.PNG" gives png. A dot in a folder name does
// no harm, as "x.d/file" yields "d/file", which matches nothing. PostScript is not recognised here
// because it can be streamed only.
std::optional<PictureFormat> pictureFormatOf(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string extension;
    // Lowers A to Z by hand, so the result does not depend on the locale.
    for (char c : path.substr(dot + 1))
        extension += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (extension == "png")
        return PictureFormat::png;
    if (extension == "pdf")
        return PictureFormat::pdf;
    if (extension == "svg")
        return PictureFormat::svg;
    return std::nullopt;
}

// There is no italic file in the choice: render slants the upright glyphs instead.
std::string pictureFontPath(bool bold, bool fixedPitch)
{
    const std::string folder = "/usr/share/fonts/truetype/liberation/";
    if (fixedPitch)
        return folder + (bold ? "LiberationMono-Bold.ttf" : "LiberationMono-Regular.ttf");
    return folder + (bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf");
}

// On failure it returns false with the error text set and the image untouched.
bool readPngPicture(const std::string &path, PictureImage &image)
{
    if (!library().loaded) {
        pictureError() = library().failure;
        return false;
    }
    // cairo hands back a surface object even when the file cannot be read, so the status is what
    // tells success, and the object has to be destroyed on the failure path too.
    cairo_surface_t *surface = library().cairo_image_surface_create_from_png(path.c_str());
    if (library().cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        pictureError() = path + ": " + library().cairo_status_to_string(library().cairo_surface_status(surface));
        library().cairo_surface_destroy(surface);
        return false;
    }
    // cairo requires a flush before the pixel memory is read directly.
    library().cairo_surface_flush(surface);
    image.width = library().cairo_image_surface_get_width(surface);
    image.height = library().cairo_image_surface_get_height(surface);
    // The stride is the length of a row in bytes and may exceed 4 * width, so rows are found by y
    // * stride and not by the width.
    const int stride = library().cairo_image_surface_get_stride(surface);
    const unsigned char *data = library().cairo_image_surface_get_data(surface);
    // The cast comes before the multiplication so that the product is formed in size_t and cannot
    // overflow int.
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // A pixel is one 32-bit word in the machine's byte order with red in bits 16 to 23,
            // the reverse of Colour, so the parts are taken out and passed to rgb: 0x00FF8040
            // becomes rgb(255, 128, 64). The top byte is dropped. memcpy reads the word without
            // alignment or aliasing trouble.
            std::uint32_t word;
            std::memcpy(&word, data + y * stride + 4 * x, sizeof word);
            image.pixels[static_cast<std::size_t>(y) * image.width + x] =
                rgb(static_cast<int>(word >> 16 & 0xFF), static_cast<int>(word >> 8 & 0xFF),
                    static_cast<int>(word & 0xFF));
        }
    library().cairo_surface_destroy(surface);
    return true;
}

// Meaningful after a call on the same thread has reported failure, since the text belongs to the
// thread and stays until the next failure replaces it.
const std::string &lastPictureError()
{
    return pictureError();
}

// Lives on the heap for as long as the device, at a fixed address. That matters because cairo is
// given the address of writer and calls through it until the surface is finished.
struct CairoDevice::State {
    PictureFormat format = PictureFormat::png;
    // For PNG this is read only in finish; for PDF and SVG files cairo gets the path when the
    // surface is created. Streamed pictures leave it empty.
    std::string path;
    PictureWriter writer; // streamed pictures: where the bytes go
    cairo_surface_t *surface = nullptr;
    cairo_t *cr = nullptr;
    // Once set, render and newPage do nothing more.
    bool finished = false;
    // Lines drawn one after another with one pen and clip are gathered into
    // one path and stroked together (a dashed series line is many short ones).
    bool linesPending = false;
    // While lines are pending, cairo's current path holds them, so anything that starts another
    // path must call strokePendingLines first.
    int pendingCount = 0; // stroked in batches: cairo strokes short paths fastest
    // The pen and clip shared by the gathered lines are copied here, as the stroke happens after
    // the commands that brought them have been handled. They mean something only while
    // linesPending is set.
    Pen linePen;
    bool lineClipped = false;
    Rect lineClip;

    // The body runs before the members are destroyed, so writer still exists if destroying an
    // unfinished surface makes cairo send its last bytes. The null tests serve the early returns
    // of make, which can leave surface or cr unset.
    ~State()
    {
        if (cr)
            library().cairo_destroy(cr);
        if (surface)
            library().cairo_surface_destroy(surface);
    }
};

CairoDevice::CairoDevice(int pixelsPerInch) : DeviceContext(pixelsPerInch)
{
}

// Defined after State, because deleting state_ needs the complete type.
CairoDevice::~CairoDevice() = default;

namespace {

// cairo's write callback of a streamed picture: a writer that fails makes the surface fail.
cairo_status_t writePictureBytes(void *closure, const unsigned char *bytes, unsigned int length)
{
    // The closure is the address of State::writer, given to cairo in make.
    const PictureWriter &writer = *static_cast<const PictureWriter *>(closure);
    // The write error stays on the surface, where finish finds it by asking for the status.
    return writer(bytes, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

} // namespace

// Passes an empty writer, which makes make open a PDF by its path and refuse PostScript.
std::unique_ptr<CairoDevice> CairoDevice::create(PictureFormat format, const std::string &path,
                                                 int width, int height, int pixelsPerInch)
{
    return make(format, path, PictureWriter(), width, height, pixelsPerInch);
}

std::unique_ptr<CairoDevice> CairoDevice::createForStream(PictureFormat format,
                                                          PictureWriter writer, int width,
                                                          int height, int pixelsPerInch)
{
    // Both tests guard make: a PNG or SVG would go on with an empty path, and a PDF with an empty
    // writer would be taken for a file picture.
    if ((format != PictureFormat::pdf && format != PictureFormat::ps) || !writer) {
        pictureError() = "only PDF and PostScript pictures are streamed";
        return nullptr;
    }
    return make(format, std::string(), std::move(writer), width, height, pixelsPerInch);
}

// Width and height are in device units for every format. On any refusal it returns null with the
// error text set, and the device's destructor releases what had been made so far.
std::unique_ptr<CairoDevice> CairoDevice::make(PictureFormat format, const std::string &path,
                                               PictureWriter writer, int width, int height,
                                               int pixelsPerInch)
{
    if (width < 1 || height < 1 || width > largestSide || height > largestSide) {
        pictureError() = "picture size out of range";
        return nullptr;
    }
    // This has to come before the first cairo call, because the pointers may be null when loading
    // failed.
    if (!library().loaded) {
        pictureError() = library().failure;
        return nullptr;
    }
    std::unique_ptr<CairoDevice> device(new CairoDevice(pixelsPerInch));
    device->width_ = width;
    device->height_ = height;
    device->state_ = std::make_unique<State>();
    State &state = *device->state_;
    state.format = format;
    state.path = path;
    // Vector surfaces are measured in points, 72 to the inch. At 96 pixels per inch a unit is 0.75
    // points, so a width of 800 units makes a page 600 points wide.
    const double pointsPerUnit = 72.0 / device->pixelsPerInch();
    switch (format) {
    case PictureFormat::png:
        // The image is built in memory at one pixel per unit; no file is touched until finish.
        state.surface = library().cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        break;
    case PictureFormat::pdf:
        // The writer is moved to its final place first, since cairo keeps the address and not a
        // copy.
        state.writer = std::move(writer);
        state.surface =
            state.writer ? library().cairo_pdf_surface_create_for_stream(writePictureBytes, &state.writer,
                                                                          width * pointsPerUnit,
                                                                          height * pointsPerUnit)
                         : library().cairo_pdf_surface_create(path.c_str(), width * pointsPerUnit,
                                                              height * pointsPerUnit);
        break;
    case PictureFormat::ps:
        state.writer = std::move(writer);
        // Reached when create is asked for PostScript. The surface is still null here, which the
        // destructor of State allows for.
        if (!state.writer) {
            pictureError() = "PostScript pictures are streamed only";
            return nullptr;
        }
        state.surface = library().cairo_ps_surface_create_for_stream(
            writePictureBytes, &state.writer, width * pointsPerUnit, height * pointsPerUnit);
        break;
    case PictureFormat::svg:
        state.surface =
            library().cairo_svg_surface_create(path.c_str(), width * pointsPerUnit, height * pointsPerUnit);
        // Makes the SVG state its size in points, to agree with the size computed above; asked for
        // only on a surface that was created well.
        if (library().cairo_surface_status(state.surface) == CAIRO_STATUS_SUCCESS)
            library().cairo_svg_surface_set_document_unit(state.surface, CAIRO_SVG_UNIT_PT);
        break;
    }
    // cairo reports a bad path or lack of memory through the status, not through a null surface.
    if (library().cairo_surface_status(state.surface) != CAIRO_STATUS_SUCCESS) {
        pictureError() = library().cairo_status_to_string(library().cairo_surface_status(state.surface));
        return nullptr;
    }
    state.cr = library().cairo_create(state.surface);
    // From here on commands use the same units in all formats: the scale turns them into points
    // for PDF, PostScript and SVG, while a PNG unit already is a pixel.
    if (format != PictureFormat::png)
        library().cairo_scale(state.cr, pointsPerUnit, pointsPerUnit);
    // Without smoothing, lines and fills set whole pixels in their exact colour. Text turns
    // smoothing on for itself in render.
    library().cairo_set_antialias(state.cr, CAIRO_ANTIALIAS_NONE);
    // A new RGB24 image is black, so the picture is painted white before the first command.
    library().cairo_set_source_rgb(state.cr, 1, 1, 1);
    library().cairo_rectangle(state.cr, 0, 0, width, height);
    library().cairo_fill(state.cr);
    return device;
}

// Writes the picture out. A PNG device that is destroyed without this call leaves no file behind.
bool CairoDevice::finish()
{
    State &state = *state_;
    if (state.finished)
        return true;
    // Gathered lines exist only in cairo's path until now; without this the last batch would be
    // missing from the picture.
    strokePendingLines();
    state.finished = true;
    library().cairo_surface_flush(state.surface);
    if (state.format == PictureFormat::png) {
        const cairo_status_t status = library().cairo_surface_write_to_png(state.surface, state.path.c_str());
        if (status != CAIRO_STATUS_SUCCESS) {
            pictureError() = library().cairo_status_to_string(status);
            return false;
        }
        return true;
    }
    // Ends the last page, so two calls of newPage followed by finish give three pages.
    library().cairo_show_page(state.cr);
    library().cairo_surface_finish(state.surface);
    // The status is asked after the surface is finished, because the closing bytes are written
    // there and a failing writer or file may show only then.
    const cairo_status_t status = library().cairo_surface_status(state.surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        pictureError() = library().cairo_status_to_string(status);
        return false;
    }
    return true;
}

// False for a PNG, which has a single page, and for a finished picture.
bool CairoDevice::newPage()
{
    State &state = *state_;
    if (state.finished || state.format == PictureFormat::png)
        return false;
    // The pending lines belong to the page being ended and must be on it before it is shown.
    strokePendingLines();
    library().cairo_show_page(state.cr);
    return true;
}

Colour CairoDevice::pixel(int x, int y) const
{
    const State &state = *state_;
    // Outside the picture, and for formats without pixels, the answer is 0, which cannot be told
    // from a black pixel.
    if (state.format != PictureFormat::png || x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    // Lines still being gathered would not show in the pixel memory. The call is possible in a
    // const method because it changes the State behind the pointer and not the device itself.
    strokePendingLines();
    library().cairo_surface_flush(state.surface);
    const unsigned char *data = library().cairo_image_surface_get_data(state.surface);
    const int stride = library().cairo_image_surface_get_stride(state.surface);
    std::uint32_t word;
    std::memcpy(&word, data + y * stride + 4 * x, sizeof word);
    return rgb(static_cast<int>(word >> 16 & 0xFF), static_cast<int>(word >> 8 & 0xFF),
               static_cast<int>(word & 0xFF));
}

namespace {

// The 8 x 8 tile of a hatch in its colour, transparent between the lines.
cairo_pattern_t *hatchPattern(HatchStyle hatch, Colour colour)
{
    // A new ARGB32 image is fully transparent, so pixels the hatch does not touch let the
    // background show through.
    cairo_surface_t *tile = library().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t *cr = library().cairo_create(tile);
    library().cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    library().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    setColour(cr, colour);
    const bool horizontal = hatch == HatchStyle::horizontal || hatch == HatchStyle::cross;
    const bool vertical = hatch == HatchStyle::vertical || hatch == HatchStyle::cross;
    const bool forward = hatch == HatchStyle::forwardDiagonal || hatch == HatchStyle::diagonalCross;
    const bool backward =
        hatch == HatchStyle::backwardDiagonal || hatch == HatchStyle::diagonalCross;
    // Each round adds one pixel per direction. Horizontal fills row 7 and vertical column 7;
    // forward runs from (0, 7) up to (7, 0), backward from (0, 0) down to (7, 7). Both crosses are
    // two directions together.
    for (int k = 0; k < 8; ++k) {
        if (horizontal)
            library().cairo_rectangle(cr, k, 7, 1, 1);
        if (vertical)
            library().cairo_rectangle(cr, 7, k, 1, 1);
        if (forward)
            library().cairo_rectangle(cr, k, 7 - k, 1, 1);
        if (backward)
            library().cairo_rectangle(cr, k, k, 1, 1);
    }
    library().cairo_fill(cr);
    library().cairo_destroy(cr);
    cairo_pattern_t *pattern = library().cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the tile, so this one can be given up.
    library().cairo_surface_destroy(tile);
    // The tile repeats from the origin of the drawing and not from the corner of the shape, so the
    // hatches of neighbouring shapes join. Nearest filtering keeps its pixels unblended.
    library().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    library().cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

// Fills the current path with a brush: a solid colour; or a hatch, over the
// background colour when the background mode is opaque. Keeps the path.
void fillWithBrush(cairo_t *cr, const DrawCommand &command, const Brush &brush)
{
    switch (brush.style) {
    // Draws nothing but leaves the path, so the caller can still stroke an outline.
    case BrushStyle::hollow:
        return;
    case BrushStyle::solid:
        setColour(cr, brush.colour);
        library().cairo_fill_preserve(cr);
        return;
    case BrushStyle::hatched:
        // The background goes down first; in transparent mode the gaps show whatever was drawn
        // before.
        if (command.backgroundMode == BackgroundMode::opaque) {
            setColour(cr, command.backgroundColour);
            library().cairo_fill_preserve(cr);
        }
        cairo_pattern_t *pattern = hatchPattern(brush.hatch, brush.colour);
        library().cairo_set_source(cr, pattern);
        library().cairo_fill_preserve(cr);
        // The context keeps its own reference for as long as the pattern is its source.
        library().cairo_pattern_destroy(pattern);
        return;
    }
}

// Sets the pen's width and colour; false for a pen that draws nothing.
bool usePen(cairo_t *cr, const Pen &pen)
{
    if (pen.style == PenStyle::none)
        return false;
    // A width of zero or less counts as one unit, the same rule as in penOffset.
    const int width = pen.width < 1 ? 1 : pen.width;
    library().cairo_set_line_width(cr, width);
    setColour(cr, pen.colour);
    // A thin line ends exactly where its path ends, which the shortened ends of addLine and the
    // one-unit strokes of addPixelLine rely on. Wider pens get round ends and corners.
    library().cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    library().cairo_set_line_join(cr, width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    // Lengths of the drawn part and the gap in units; they do not grow with the pen width.
    static const double dash[] = {6, 2};
    static const double dot[] = {1, 1};
    if (pen.style == PenStyle::dash)
        library().cairo_set_dash(cr, dash, 2, 0);
    else if (pen.style == PenStyle::dot)
        library().cairo_set_dash(cr, dot, 2, 0);
    else
        library().cairo_set_dash(cr, nullptr, 0, 0);
    return true;
}

// The offset that puts a pen of the width on pixel centres (odd widths) or
// pixel edges (even ones).
double penOffset(const Pen &pen)
{
    // A one-unit pen along x = 10 would cover 9.5 to 10.5, half of two pixels; moved by 0.5 it
    // covers 10 to 11, one whole pixel. A two-unit pen at 10 already covers 9 to 11.
    const int width = pen.width < 1 ? 1 : pen.width;
    return width % 2 == 1 ? 0.5 : 0.0;
}

// The longest stroke of a one-unit pen that is set pixel by pixel.
constexpr int shortStrokeLimit = 16;

// The pixels of a short line of a one-unit pen from a to b, b left out (the Bresenham walk of a
// device's LineTo), each as a stroke one unit long across its pixel. A thin line sampled at
// pixel centres loses most of a slanted stroke of two or three units, and the first pixel of a
// level one drawn leftwards: the dots of a patterned line on a steep segment vanished.
void addPixelLine(cairo_t *cr, Point a, Point b)
{
    const int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
    const int sx = b.x > a.x ? 1 : -1, sy = b.y > a.y ? 1 : -1;
    int error = dx - dy;
    int x = a.x, y = a.y;
    // From (0, 0) to (3, 1) error starts at 2. The walk sets (0, 0), moves to (1, 0) with error 1,
    // then to (2, 1) with error 3, then reaches (3, 1) and stops without setting it. Equal points
    // set nothing.
    while (x != b.x || y != b.y) {
        // The half unit is already in y, so no pen offset is passed in. A level stroke from x to x
        // + 1 at y + 0.5 covers just that pixel, given a one-unit pen with flat ends and no
        // dashes.
        library().cairo_move_to(cr, x, y + 0.5);
        library().cairo_line_to(cr, x + 1, y + 0.5);
        const int twice = 2 * error;
        if (twice > -dy) {
            error -= dy;
            x += sx;
        }
        if (twice < dx) {
            error += dx;
            y += sy;
        }
    }
}

// A line from a to b that leaves b out: the stroke ends half a unit short of it.
void addLine(cairo_t *cr, Point a, Point b, double offset, bool thinPen)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // With b left out nothing remains of a line whose ends are equal, and the divisions below need
    // a length above zero.
    if (length == 0)
        return;
    if (thinPen && std::max(std::fabs(dx), std::fabs(dy)) <= shortStrokeLimit) {
        addPixelLine(cr, a, b);
        return;
    }
    // The cut is measured along the line but chosen to be half a unit on the longer axis. For a
    // step of (30, 40) the length is 50 and the cut 0.625, which takes 0.375 off x and 0.5 off y.
    // The stroke then stops at the edge of the pixel of b.
    const double cut = 0.5 / std::max(std::fabs(dx), std::fabs(dy)) * length;
    library().cairo_move_to(cr, a.x + offset, a.y + offset);
    library().cairo_line_to(cr, b.x + offset - dx / length * cut, b.y + offset - dy / length * cut);
}

} // namespace

// Draws the gathered lines with the pen and clip they were gathered under, and leaves the path
// empty. It is called before anything that reads the picture, ends a page or draws something else.
void CairoDevice::strokePendingLines() const
{
    State &state = *state_;
    if (!state.linesPending)
        return;
    state.linesPending = false;
    cairo_t *cr = state.cr;
    library().cairo_save(cr);
    if (state.lineClipped) {
        // The clip needs the current path for its rectangle, but that path holds the lines. They
        // are copied out, the clip is set, and they are put back for the stroke.
        cairo_path_t *path = library().cairo_copy_path(cr);
        library().cairo_new_path(cr);
        library().cairo_rectangle(cr, state.lineClip.left, state.lineClip.top, state.lineClip.width(),
                        state.lineClip.height());
        library().cairo_clip(cr);
        library().cairo_new_path(cr);
        library().cairo_append_path(cr, path);
        library().cairo_path_destroy(path);
    }
    // The result needs no test here: render does not gather lines of a pen that draws nothing.
    usePen(cr, state.linePen);
    library().cairo_stroke(cr);
    // Takes the clip and pen settings back, so they do not reach the next command.
    library().cairo_restore(cr);
}

void CairoDevice::render(const DrawCommand &command)
{
    cairo_t *cr = state_->cr;
    if (state_->finished)
        return;
    State &state = *state_;
    if (command.kind == DrawKind::line) {
        // Skipped before the batch is looked at, so such a line does not interrupt the gathering.
        if (command.points.size() != 2 || command.pen.style == PenStyle::none)
            return;
        // A line joins the batch only if one stroke can serve both: same pen, same clipping and,
        // when clipped, the same rectangle. At 64 lines a new batch starts, so 100 like lines give
        // a stroke of 64 and leave 36 pending.
        const bool samePath = state.linesPending && state.pendingCount < 64 &&
                              state.linePen == command.pen &&
                              state.lineClipped == command.clipped &&
                              (!command.clipped || state.lineClip == command.clip);
        if (!samePath) {
            // Must come before the fields below are overwritten, as it strokes the old batch with
            // the old pen and clip.
            strokePendingLines();
            library().cairo_new_path(cr);
            state.linesPending = true;
            state.pendingCount = 0;
            state.linePen = command.pen;
            state.lineClipped = command.clipped;
            state.lineClip = command.clip;
        }
        // Only solid thin pens may use the pixel walk; dashes would be lost in strokes one unit
        // long.
        addLine(cr, command.points[0], command.points[1], penOffset(command.pen),
                command.pen.width <= 1 && command.pen.style == PenStyle::solid);
        ++state.pendingCount;
        return;
    }
    // Keeps the order of drawing, so a shape lies over the lines that came before it. It also
    // saves those lines from the new path below, which would discard them.
    strokePendingLines();
    // Matched by the restore at the end. Each case leaves by break and not by return, so that
    // clip, matrix, fill rule and font settings are undone.
    library().cairo_save(cr);
    library().cairo_new_path(cr);
    if (command.clipped) {
        library().cairo_rectangle(cr, command.clip.left, command.clip.top, command.clip.width(),
                        command.clip.height());
        library().cairo_clip(cr);
    }
    const Rect &r = command.rect;
    switch (command.kind) {
    case DrawKind::fillRect:
        if (!r.isEmpty()) {
            library().cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            fillWithBrush(cr, command, command.brush);
        }
        break;
    case DrawKind::frameRect:
        if (!r.isEmpty()) {
            library().cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            // The second rectangle lies one unit inside the first: a frame 10 by 6 has an inner
            // one of 8 by 4. With the even-odd rule the area inside both is left out, so the brush
            // paints a border one unit thick; the default rule would fill it all.
            library().cairo_rectangle(cr, r.left + 1, r.top + 1, r.width() - 2, r.height() - 2);
            library().cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            fillWithBrush(cr, command, command.brush);
        }
        break;
    case DrawKind::rectangle:
        if (!r.isEmpty()) {
            library().cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
            fillWithBrush(cr, command, command.brush);
            // The fill kept its path, but the outline follows a different rectangle, so the path
            // is dropped first.
            library().cairo_new_path(cr);
            if (usePen(cr, command.pen)) {
                const double o = penOffset(command.pen);
                // One unit less in width and height keeps a thin outline inside the rectangle:
                // with left 10 and width 5 the path runs from 10.5 to 14.5 and the stroke covers
                // 10 to 15.
                library().cairo_rectangle(cr, r.left + o, r.top + o, r.width() - 1, r.height() - 1);
                library().cairo_stroke(cr);
            }
        }
        break;
    case DrawKind::ellipse:
        if (!r.isEmpty()) {
            // The radii leave half a unit for the pen on each side. A width of 11 gives a radius
            // of 5 around left + 5.5, so a one-unit outline reaches from left to left + 11.
            const double rx = (r.width() - 1) / 2.0;
            const double ry = (r.height() - 1) / 2.0;
            // The matrix is stretched only while the arc is added. The path survives the restore,
            // and the stroke below then has the same width all round instead of being stretched
            // too.
            library().cairo_save(cr);
            library().cairo_translate(cr, r.left + 0.5 + rx, r.top + 0.5 + ry);
            // A rectangle one unit wide has a radius of 0, and a scale of 0 would put the cairo
            // context into an error state, so 0.5 stands in.
            library().cairo_scale(cr, rx > 0 ? rx : 0.5, ry > 0 ? ry : 0.5);
            library().cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
            library().cairo_restore(cr);
            fillWithBrush(cr, command, command.brush);
            if (usePen(cr, command.pen))
                library().cairo_stroke(cr);
        }
        break;
    case DrawKind::line: // gathered above
        break;
    case DrawKind::polyline:
        // The points form one path, so corners are joined and a dash pattern runs on across them.
        if (command.points.size() >= 2 && usePen(cr, command.pen)) {
            const double o = penOffset(command.pen);
            library().cairo_move_to(cr, command.points[0].x + o, command.points[0].y + o);
            // Adds the points between the first and the last: for four points k is 1 and 2, for
            // two points there are none.
            for (std::size_t k = 1; k + 1 < command.points.size(); ++k)
                library().cairo_line_to(cr, command.points[k].x + o, command.points[k].y + o);
            // The last point is left out, as a line leaves it out.
            Point before = command.points[command.points.size() - 2];
            const Point last = command.points.back();
            const double dx = last.x - before.x;
            const double dy = last.y - before.y;
            const double length = std::hypot(dx, dy);
            // When the last two points are equal there is no direction to shorten along, and the
            // path ends at the point before.
            if (length > 0) {
                // The same cut as in addLine: half a unit on the longer axis.
                const double cut = 0.5 / std::max(std::fabs(dx), std::fabs(dy)) * length;
                library().cairo_line_to(cr, last.x + o - dx / length * cut, last.y + o - dy / length * cut);
            }
            library().cairo_stroke(cr);
        }
        break;
    case DrawKind::polygon:
        // Fewer than three points enclose no area, and nothing is drawn, not even an outline.
        if (command.points.size() >= 3) {
            const double o = penOffset(command.pen);
            library().cairo_move_to(cr, command.points[0].x + o, command.points[0].y + o);
            for (std::size_t k = 1; k < command.points.size(); ++k)
                library().cairo_line_to(cr, command.points[k].x + o, command.points[k].y + o);
            // Closing adds the edge back to the first point and joins the corner there instead of
            // leaving two loose ends. No point is left out, unlike in a polyline.
            library().cairo_close_path(cr);
            fillWithBrush(cr, command, command.brush);
            if (usePen(cr, command.pen))
                library().cairo_stroke(cr);
        }
        break;
    case DrawKind::text: {
        if (command.points.empty() || command.text.empty())
            break;
        const LogicalFont &font = command.font;
        const bool bold = font.weight >= 700;
        const bool fixedPitch = isFixedPitch(font);
        int em = graphFontEm(font.height);
        // A height that yields 0 falls back to 10 points, where the 36 rounds to the nearest unit:
        // at 120 pixels per inch (1200 + 36) / 72 gives 17.
        if (em == 0)
            em = (10 * pixelsPerInch() + 36) / 72;
        cairo_font_face_t *face = faceCache().face(bold, fixedPitch);
        // Without its font file the text is skipped, and break still reaches the restore.
        if (!face)
            break;
        const GraphFontMeasures measures = graphFontMetrics(bold, em);
        // Moves the origin to the text point first, so that the turn below is about that point and
        // the rest can be laid out from (0, 0).
        library().cairo_translate(cr, command.points[0].x, command.points[0].y);
        // The escapement is in tenths of a degree, counter-clockwise. cairo turns clockwise for
        // positive angles as y points down, hence the minus: 900 becomes a quarter turn and the
        // text runs upwards.
        if (font.escapement != 0)
            library().cairo_rotate(cr, -font.escapement * M_PI / 1800.0);
        // Painted before the glyphs and after the rotation, so the box lies under the text and
        // turns with it.
        if (command.backgroundMode == BackgroundMode::opaque) {
            const int width = graphTextExtent(bold, em, command.text);
            library().cairo_rectangle(cr, 0, 0, width, measures.height);
            setColour(cr, command.backgroundColour);
            library().cairo_fill(cr);
        }
        library().cairo_set_font_face(cr, face);
        cairo_matrix_t matrix;
        // The matrix scales the glyphs to em units. Its third number moves x in proportion to y;
        // above the baseline y is negative, so the minus leans the tops to the right when
        // italicShear is positive.
        library().cairo_matrix_init(&matrix, em, 0, font.italic ? -italicShear * em : 0, em, 0, 0);
        library().cairo_set_font_matrix(cr, &matrix);
        cairo_font_options_t *options = library().cairo_font_options_create();
        library().cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        // With hinting off for both shapes and metrics, advance widths are not rounded to whole
        // pixels.
        library().cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        library().cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        library().cairo_set_font_options(cr, options);
        // The context has taken its own copy of the options, so they can be destroyed at once.
        library().cairo_font_options_destroy(options);
        library().cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
        setColour(cr, command.textColour);
        // The point given is the top of the text while cairo starts at the baseline, so the start
        // is lowered by the ascent.
        library().cairo_move_to(cr, 0, measures.ascent);
        // cairo reads the text as UTF-8 up to the first zero byte.
        library().cairo_show_text(cr, command.text.c_str());
        break;
    }
    }
    // Also brings back the drawing without smoothing that make set up, after a text has changed
    // it.
    library().cairo_restore(cr);
}

} // namespace zolvin::platform
