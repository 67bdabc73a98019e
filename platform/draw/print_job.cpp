// print_job.cpp: the cairo and recording print jobs.
#include "platform/draw/print_job.h"

#include <utility>

namespace zolvin::platform {

// Starts a cairo job only once its stream device exists, and records test pages by moving one
// device's commands into a page list at each page end.
std::unique_ptr<CairoPrintJob> CairoPrintJob::create(PictureFormat format, PictureWriter writer,
                                                     int width, int height, int pixelsPerInch)
{
    std::unique_ptr<CairoDevice> device =
        CairoDevice::createForStream(format, std::move(writer), width, height, pixelsPerInch);
    if (!device)
        return nullptr;
    return std::unique_ptr<CairoPrintJob>(new CairoPrintJob(std::move(device)));
}

bool RecordingPrintJob::newPage()
{
    if (finished_)
        return false;
    // The page about to start is number size + 2: with failAtPage_ 3, page 3 starts (1 + 2), page
    // 4 is refused (2 + 2).
    if (failAtPage_ > 0 && static_cast<int>(pages_.size()) + 2 > failAtPage_)
        return false;
    pages_.push_back(device_.commands());
    device_.clear();
    return true;
}

bool RecordingPrintJob::finish()
{
    if (finished_)
        return true;
    finished_ = true;
    // Stored even when blank, so a finished job holds at least one page.
    pages_.push_back(device_.commands());
    device_.clear();
    return true;
}

} // namespace zolvin::platform
