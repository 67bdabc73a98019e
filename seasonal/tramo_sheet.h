// tramo_sheet.h: the "TRAMO/SEATS Options" sheet: its record, three pages, the regressor and
// outlier dialogs and the texts of their list entries.
#pragma once

#include "platform/ui/dialog.h"

#include <string>
#include <vector>

namespace zolvin {

struct qzTramoSeatsOptions;
class series;
class sample;

// The sheet's record, made for each run: the fields of the pages in their order. Texts are
// moved whole; their sizes bound typing only. The five combo indexes are kept by the pages.
struct TramoDialogTransfer {
    std::string baseName; // 19 characters typed
    int save[8] = {};     // _HAT _LIN _POL _SA _TRD _IR _SF _CYC
    int runSeats = 0;
    std::string horizon;   // 7
    std::string orders[6]; // AR MA D SAR SMA SD, 7 each
    int onlyIfSignificant = 0;
    int useHoliday = 0;
    std::string holidaySeries; // 23
    int transformation = 0, arimaSearch = 0, outlierDetection = 0, easter = 0, tradingDay = 0;
    // The two lists as the pages edit them: Cancel leaves the options' own.
    std::vector<std::string> regressors;
    std::vector<std::string> outliers;
    // The sample: periods a year (1 annual), the year and period of its first and last
    // observations (period 1 for annual data).
    int periods = 12;
    int firstYear = 0, firstPeriod = 1, lastYear = 0, lastPeriod = 1;
};

// The record of the regressor dialog.
struct TramoRegressorEntry {
    std::string name;
    int holiday = 0;
    int effect = 0;
};

// The record of the outlier dialog: AO, LS, TC, IO flags, year and period indexes, effect.
struct TramoOutlierEntry {
    int ao = 0, ls = 0, tc = 0, io = 0;
    int yearIndex = 0, periodIndex = 0;
    int effect = 0;
};

std::string tramoRegressorText(const TramoRegressorEntry &entry);
// False with error 500 for an unknown effect code.
bool parseRegressorEntry(const std::string &text, TramoRegressorEntry &entry);
std::string tramoOutlierText(const TramoOutlierEntry &entry, const TramoDialogTransfer &sample);
// False with error 500 ("unknown TRAMO outlier type", or an unknown effect code).
bool parseOutlierEntry(const std::string &text, const TramoDialogTransfer &sample,
                       TramoOutlierEntry &entry);

class TramoUserExogDialog final : public platform::Dialog {
public:
    TramoUserExogDialog(platform::Window *parent, TramoRegressorEntry &entry, bool seats,
                        bool tradingDay);

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    TramoRegressorEntry &entry_;
    bool seats_;
    bool tradingDay_;
};

class TramoOutlierDialog final : public platform::Dialog {
public:
    TramoOutlierDialog(platform::Window *parent, TramoOutlierEntry &entry, bool seats,
                       const TramoDialogTransfer &sample);

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    TramoOutlierEntry &entry_;
    bool seats_;
    const TramoDialogTransfer &sample_;
};

// The options into the record (the outliers emptied for another series or workfile).
void tramoToDialogRecord(qzTramoSeatsOptions &options, const series &source, const sample &smpl,
                         TramoDialogTransfer &record);
// The record back into the options.
void tramoFromDialogRecord(qzTramoSeatsOptions &options, const TramoDialogTransfer &record);

// Runs the sheet modally (null parent: the frame window); answers the button (1 OK).
int runTramoSeatsDialog(platform::Window *parent, TramoDialogTransfer &record,
                        qzTramoSeatsOptions &options);

void registerTramoSheetTemplates();

} // namespace zolvin
