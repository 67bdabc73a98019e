// sample_sheets.h: named sheets of drawing samples, rendered to pictures for the tests of the
// graph device and its styles.
#pragma once

#include "graph/graph_device.h"

#include <string>
#include <string_view>

namespace zolvin {

// The size of a sheet in units of a 96-dot-per-inch device (width 0 for an
// unknown sheet).
platform::Size sampleSheetSize(std::string_view sheet);

// Draws the sheet on the device, scaled from 96 dots per inch to its resolution.
// False for an unknown sheet.
bool drawSampleSheet(std::string_view sheet, GraphDC &device);

// Renders the sheet into a picture file whose extension (.png, .pdf, .svg)
// gives the format, at `pixelsPerInch`. False with `message` set when the
// sheet or the format is unknown or the file cannot be written.
bool renderSampleSheet(std::string_view sheet, const std::string &path, int pixelsPerInch,
                       std::string &message);

// The share of pixels of two PNG pictures of one size that differ by more
// than 48 in some channel; when `differencePath` is not empty and any differ,
// a picture of them (red where they differ) is written there. -1 when either
// cannot be read or the sizes differ, with `message` set.
double pictureDifferenceShare(const std::string &picture, const std::string &reference,
                              const std::string &differencePath, std::string &message);

} // namespace zolvin
