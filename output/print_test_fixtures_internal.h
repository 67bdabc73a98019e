// print_test_fixtures_internal.h: a recording print job for the tests of printing: the printer
// object owns a job that forwards to `recordedPrintJob`, so that the pages outlive the job.
#pragma once

#include "output/zolvin_printer.h"
#include "platform/draw/print_job.h"

#include <memory>

namespace zolvin {

// The pages of the last recording job.
inline std::unique_ptr<platform::RecordingPrintJob> recordedPrintJob;

class ForwardingPrintJob final : public platform::PrintJob {
public:
    platform::DeviceContext &device() override { return recordedPrintJob->device(); }
    int width() const override { return recordedPrintJob->width(); }
    int height() const override { return recordedPrintJob->height(); }
    bool newPage() override { return recordedPrintJob->newPage(); }
    bool finish() override { return recordedPrintJob->finish(); }
};

// The job maker to install with `installPrintJobMaker`.
inline std::unique_ptr<platform::PrintJob> makeRecordingPrintJob(int width, int height,
                                                                 int unitsPerInch)
{
    recordedPrintJob = std::make_unique<platform::RecordingPrintJob>(width, height, unitsPerInch);
    return std::make_unique<ForwardingPrintJob>();
}

} // namespace zolvin
