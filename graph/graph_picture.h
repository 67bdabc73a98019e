// graph_picture.h: a graph painted into a picture file (PNG, SVG or PDF) by its paint thread, the
// names such pictures take.
#pragma once

#include "core/text/vstring.h"
#include "graph/paint_thread.h"
#include "platform/draw/cairo_device.h"

#include <memory>
#include <string>
#include <string_view>

namespace zolvin {

class Graph;

// The pane of one picture: an image of the given size at 96 dots per inch
// that the graph's paint thread paints into; the picture is written when the
// paint ends unstopped.
class GraphPicturePane final : public GraphPaintPane {
public:
    GraphPicturePane(platform::PictureFormat format, std::string path, platform::Size size,
                     int pixelsPerInch = 96);

    platform::DeviceContext *beginPaint() override;
    void endPaint(bool stopped) override;
    GraphObject *framedSelection() const override { return selection; }
    void invalidatePane() override { ++invalidations; }

    // Whether the last paint wrote the picture; the reason when it did not.
    bool written() const { return written_; }
    const std::string &failure() const { return failure_; }

    GraphObject *selection = nullptr; // framed after the paint; not owned
    int invalidations = 0;            // new paints asked for

private:
    platform::PictureFormat format_;
    std::string path_;
    platform::Size size_;
    int pixelsPerInch_;
    std::unique_ptr<platform::CairoDevice> device_;
    bool written_ = false;
    std::string failure_;
};

// The next name of an unnamed picture with the extension (".png"):
// "GRAPH01", "GRAPH02", ... counting up while the program runs, passing over
// every name whose file exists in the folder graphFilePath uses (in any
// letter case), so that no earlier picture is replaced.
vstring nextGraphPictureName(std::string_view extension);
// The base name of a graph's picture with the extension: its own name, else
// the name given by the view that made it (the object's name and view word),
// both replacing their earlier picture, else the next unnamed one.
vstring graphPictureName(const Graph &graph, std::string_view extension);

// Paints the graph by its paint thread into a picture file of the size in
// units of a 96-dot-per-inch screen, waiting for the paint to end. False with
// message set when the file cannot be made or written.
bool renderGraphPicture(Graph &graph, platform::PictureFormat format, const std::string &path,
                        platform::Size size, std::string &message);

// The picture size of a graph's pane at the terminal, 96 dots per inch.
inline constexpr platform::Size graphPaneSize{576, 432};

// The graph's own size at 96 dots per inch: its extent with the margin after a layout at that
// resolution (the frame size, the multiple graph's arrangement of sub-graphs, the labels and
// legends around them), so that each panel of a multiple graph keeps a single graph's size.
// Held to at most 30000 units each way, the ratio kept; graphPaneSize when the graph has no
// extent or an error is pending.
platform::Size graphPictureSize(Graph &graph);

// The path of a graph's file in the folder relative names use: the base
// name followed by the extension (".png").
std::string graphFilePath(const vstring &base, std::string_view extension);

} // namespace zolvin
