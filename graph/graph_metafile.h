// graph_metafile.h: a graph exported as an enhanced or placeable Windows metafile, into a file or
// onto the clipboard, with the options record of the "Graph Metafile" dialog.
#pragma once

#include "core/text/vstring.h"
#include "platform/draw/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolvin {

class Graph;

// The transfer record of the "Graph Metafile" dialog: six switches, 0 or 1.
struct MetafileOptions {
    std::int32_t copyToClipboard = 0;
    std::int32_t saveToDisk = 0;
    std::int32_t useColour = 0;
    std::int32_t enhanced = 0;
    std::int32_t windows = 0;
    std::int32_t showDialog = 0; // show the dialog on all metafile operations

    // From the settings: enhanced when the metafile type setting is on (the
    // Windows metafile otherwise), colour and the dialog switch as set; to a
    // file or to the clipboard as asked.
    static MetafileOptions fromSettings(bool toFile);
};

// The device units an inch a metafile is laid out at: twice the reference
// display's 96 for an enhanced metafile, 720 for a Windows metafile.
inline constexpr int referenceDisplayResolution = 96;
inline constexpr int enhancedMetafileResolution = 2 * referenceDisplayResolution;
inline constexpr int windowsMetafileResolution = 720;

// The size in inches of a graph's picture from its extent in 1/7200 inch,
// held to at most `widestInches` across with the ratio kept (10 for an
// enhanced metafile, 8 for a Windows one).
struct MetafileInches {
    double width = 0;
    double height = 0;
};
MetafileInches metafileInches(int extentX, int extentY, double widestInches);

// An enhanced metafile's header frame in 0.01 mm: the picture's size widened
// by 150 on every side, right and bottom the integer part of 2540 x inches + 150.
platform::Rect enhancedMetafileFrame(const MetafileInches &size);

// The picture's drawing in device units of the resolution: the integer
// parts of resolution x width and resolution x height.
platform::Size metafileDrawingSize(const MetafileInches &size, int resolution);

// The graph painted into an enhanced (or, with windows, a placeable Windows)
// metafile, with colour or in black, white and grey. The export waits for
// the tree's paint thread to end first (a user break ends the wait: empty,
// the break pending); the layout is invalidated before and after. Empty with
// the error state set when the graph cannot be painted.
std::optional<std::vector<std::uint8_t>> graphMetafileBytes(Graph &graph, bool windows,
                                                            bool colour);

// Writes the bytes to the path through a temporary file renamed over it: a
// failure (error 48 naming the path) leaves no temporary and the target as
// it was.
[[nodiscard]] bool writeMetafileFile(const std::string &path,
                                     const std::vector<std::uint8_t> &bytes);

// The clipboard formats of a graph's picture.
inline constexpr const char *clipboardEmfFormat = "image/emf";
inline constexpr const char *clipboardWmfFormat = "image/wmf";
inline constexpr const char *clipboardPngFormat = "image/png";

// The name a file export takes from the name chosen: its extension, when it
// has one, chooses the format (".emf" in any case enhanced, any other the
// Windows metafile) and the name stays as typed; without one the chosen
// format's ".emf" or ".wmf" is appended. Letter case is kept.
vstring metafileTargetName(const vstring &chosen, bool &enhanced);

// Installs the graph layer's pictures for the rich-text filter.
void installGraphMetafilePictures();

} // namespace zolvin
