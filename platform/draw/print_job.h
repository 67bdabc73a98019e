// print_job.h: a print job: the pages of one printed document drawn on one device, a cairo
// document of many pages (PDF or PostScript) or a recording of every page for tests.
#pragma once

#include "platform/draw/cairo_device.h"

#include <memory>
#include <vector>

namespace zolvin::platform {

// The device a printed document is drawn on, page after page. The pages share one size and
// resolution; the job draws nothing of its own. Whoever starts the job owns it.
class PrintJob {
public:
    virtual ~PrintJob() = default;
    virtual DeviceContext &device() = 0;
    // The page's size in device units.
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Ends the page and starts a blank one; false when the job can take no more (failed).
    virtual bool newPage() = 0;
    // Ends the last page and completes the document; false (with `lastPictureError` for a
    // cairo job) when that failed. A second call does nothing.
    virtual bool finish() = 0;
};

// A PDF or PostScript document drawn through cairo, its bytes handed to the writer.
class CairoPrintJob final : public PrintJob {
public:
    // Null with `lastPictureError` set when the document cannot be started.
    static std::unique_ptr<CairoPrintJob> create(PictureFormat format, PictureWriter writer,
                                                 int width, int height, int pixelsPerInch);
    DeviceContext &device() override { return *device_; }
    int width() const override { return device_->width(); }
    int height() const override { return device_->height(); }
    bool newPage() override { return device_->newPage(); }
    bool finish() override { return device_->finish(); }

private:
    explicit CairoPrintJob(std::unique_ptr<CairoDevice> device) : device_(std::move(device)) {}
    std::unique_ptr<CairoDevice> device_; // never null
};

// Keeps every page's drawing operations, in order, for tests.
class RecordingPrintJob final : public PrintJob {
public:
    RecordingPrintJob(int width, int height, int pixelsPerInch)
        : device_(pixelsPerInch), width_(width), height_(height)
    {
    }
    DeviceContext &device() override { return device_; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool newPage() override;
    bool finish() override;

    // The pages ended so far (all of them once finished), each its operations in order.
    const std::vector<std::vector<DrawCommand>> &pages() const { return pages_; }
    // The operations of the page being drawn.
    const std::vector<DrawCommand> &currentPage() const { return device_.commands(); }
    bool finished() const { return finished_; }
    // Pages from this count on are refused (newPage answers false): a job that fails there.
    void failAtPage(int count) { failAtPage_ = count; }

private:
    RecordingDevice device_;
    int width_;
    int height_;
    std::vector<std::vector<DrawCommand>> pages_; // ended pages
    bool finished_ = false;
    int failAtPage_ = 0; // 0: never
};

} // namespace zolvin::platform
