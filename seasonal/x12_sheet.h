// x12_sheet.h: the "X12 Options" property sheet: its record, its five pages and the outlier
// dates dialog.
#pragma once

#include "platform/ui/dialog.h"

#include <string>
#include <vector>

namespace zolvin {

struct X12Options;

// Control ids of the sheet's pages and of the outlier dates dialog.
enum X12SheetControl : int {
    x12BaseName = 1960,
    x12Multiplicative = 1964,
    x12Additive = 1965,
    x12PseudoAdditive = 1966,
    x12LogAdditive = 1967,
    x12SaveD10 = 2012,
    x12SaveD11 = 2065,
    x12SaveD12 = 2013,
    x12SaveD13 = 2014,
    x12SaveD16 = 2066,
    x12SaveD18 = 2063,
    x12TrendAutomatic = 2023,
    x12TrendFixed = 2024,
    x12TrendLength = 1982,
    x12SeasonalFilter = 2011,
    x12NoStability = 2030,
    x12SlidingSpans = 2005,
    x12History = 2003,
    x12ResidualDiagnostics = 2001,
    x12OutlierDetection = 2004,
    x12SpectralPlots = 3030,
    x12ArimaModel = 1978,
    x12EstimationSample = 2064,
    x12Constant = 2025,
    x12SeasonalDummies = 2026,
    x12ModelFile = 1962,
    x12NoArima = 2006,
    x12InLine = 2007,
    x12FromFile = 2028,
    x12OutOfSample = 2029,
    x12Best = 2010,
    x12Browse = 2027,
    x12InLineGroup = 2068,
    x12FileGroup = 2069,
    x12FileLabel = 2070,
    x12TransformNone = 1979,
    x12Logistic = 1980,
    x12AutoTransform = 1981,
    x12Power = 2021,
    x12PowerText = 2022,
    x12PlacementNone = 2031,
    x12PlacementX11 = 2032,
    x12PlacementArima = 2033,
    x12OnlyIfSignificant = 2034,
    x12NoTradingDay = 2054,
    x12DayOfWeek = 2035,
    x12WeekdayWeekend = 2036,
    x12Stock = 2037,
    x12StockDay = 2038,
    x12Easter = 2039,
    x12Labor = 2040,
    x12Thanksgiving = 2041,
    x12ScEaster = 2042,
    x12EasterWindow = 2046,
    x12LaborWindow = 2047,
    x12ThanksgivingWindow = 2048,
    x12ScEasterWindow = 2049,
    x12X11Outliers = 2055,
    x12X11Add = 2056,
    x12X11Edit = 2057,
    x12X11Remove = 2058,
    x12ArimaOutliers = 2059,
    x12ArimaAdd = 2060,
    x12ArimaEdit = 2061,
    x12ArimaRemove = 2062,
    x12DateAdditive = 3000,
    x12DateLevelShift = 3001,
    x12DateTemporary = 3002,
    x12DateRamp = 3003,
    x12DateFirstYear = 3004,
    x12DateSecondYear = 3005,
    x12DateFirstPeriod = 3006,
    x12DateSecondPeriod = 3007,
    x12DateFirstYearLabel = 3008,
    x12DateFirstPeriodLabel = 3009,
    x12DateSecondYearLabel = 3010,
    x12DateSecondPeriodLabel = 3011,
};

// The sheet's record, made for each run: the fields of the pages in their order. Texts are
// moved whole; their sizes bound typing only. The combo indexes are kept by the pages.
struct X12SheetTransfer {
    std::string baseName; // 19 characters typed
    int multiplicative = 0, additive = 0, pseudoAdditive = 0, logAdditive = 0;
    int saveD10 = 0, saveD11 = 0, saveD12 = 0, saveD13 = 0, saveD16 = 0, saveD18 = 0;
    int trendAutomatic = 0, trendFixed = 0;
    std::string trendLength; // 15
    int noStability = 0, slidingSpans = 0, history = 0;
    int residualDiagnostics = 0, outlierDetection = 0, spectralPlots = 0;
    std::string arimaModel;       // 255
    std::string estimationSample; // 127
    int constant = 0, seasonalDummies = 0;
    std::string modelFile; // 255
    int noArima = 0, inLine = 0, fromFile = 0;
    int outOfSample = 0, best = 0;
    int transformNone = 0, logistic = 0, autoTransform = 0, power = 0;
    std::string powerText; // 15
    int placementNone = 0, placementX11 = 0, placementArima = 0;
    int onlyIfSignificant = 0;
    int noTradingDay = 0, dayOfWeek = 0, weekdayWeekend = 0, stock = 0;
    int easter = 0, labor = 0, thanksgiving = 0, scEaster = 0;
    int seasonalFilterIndex = 0;
    int stockDayIndex = 0, easterIndex = 0, laborIndex = 0, thanksgivingIndex = 0,
        scEasterIndex = 0;
    // The two outlier lists as the outliers page edits them: Cancel leaves the options' own.
    std::vector<std::string> x11Outliers;
    std::vector<std::string> arimaOutliers;
    int x11Selection = 0, arimaSelection = 0;
    // The run sample: 4 or 12 periods a year, its first and last year and period (from 1).
    int periods = 12;
    int firstYear = 0, firstPeriod = 1, lastYear = 0, lastPeriod = 1;
};

// The choice passed between the outliers page and the outlier dates dialog: type flags, then
// year indexes from the run sample's first year and period indexes from 0.
struct OutlierDateChoice {
    int additive = 0, levelShift = 0, temporary = 0, ramp = 0;
    int firstYearIndex = 0, secondYearIndex = 0;
    int firstPeriodIndex = 0, secondPeriodIndex = 0;
};

// "Outlier Dates": the type radios and the one or two dates of an outlier.
class X12OutlierDateDialog final : public platform::Dialog {
public:
    X12OutlierDateDialog(platform::Window *parent, OutlierDateChoice &choice,
                         const X12SheetTransfer &sample, bool x11List);
    bool followsControls() const override { return true; }

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    void layout();
    OutlierDateChoice &choice_;
    const X12SheetTransfer &sample_;
    bool x11List_;
};

// The entry text of a choice: "ao1995.10", "rp1995.03-1995.10".
std::string x12OutlierEntry(const OutlierDateChoice &choice, const X12SheetTransfer &sample);
// The choice of an entry; false with error 500 ("unknown X12 outlier type") for another type.
bool parseX12Outlier(const std::string &entry, const X12SheetTransfer &sample,
                     OutlierDateChoice &choice);
// 0 when the choice's dates lie in the run sample, else 1117 or 1118 (not set).
int checkX12OutlierDates(const OutlierDateChoice &choice, const X12SheetTransfer &sample);

// Runs the sheet modally over the record (null parent: the frame window); answers the button
// (1 OK).
int runX12OptionsSheet(platform::Window *parent, X12SheetTransfer &record, X12Options &options);

// Registers the templates of the pages and of the outlier dates dialog.
void registerX12SheetTemplates();

} // namespace zolvin
