// group_report.cpp: the group report's layout (row blocks of years, column blocks of two
// frequencies), its cells, the conversion and transformation of the values, the automatic
// formats and widths, and the edits of labels and level values.
#include "output/group_report.h"

#include "core/dates/sample.h"
#include "core/objects/dependency_spec.h"
#include "core/objects/nobject.h"
#include "core/settings/fonts.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "output/screen_font.h"
#include "series/group_view_codes.h"
#include "series/report_spec.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>

namespace zolvin {

namespace {

constexpr int reportKindCode = 10;
constexpr int reportMenu = 16;
constexpr int reportWidth = 120;
constexpr int layoutWidth = 100;
// Entry values and code bits.
constexpr int yearRowEntry = -9;
// Set by computeEntries on rows that come from slot 1. The bits copied from a specification code
// lie within 0xff and 0x1f00, so this bit and headerRowBit cannot collide with them.
constexpr int secondRowBit = 0x8000;
constexpr int headerRowBit = 0x10000;
constexpr int noRowBit = 0x01;
constexpr int levelsBit = 0x02;
// Set in a member's row code when the row takes its transformation from the table's code of the
// same slot; tableConversionBit does the same for the conversion, so a row can inherit one and
// keep its own other.
constexpr int tableTransformBit = 0x20;
constexpr int tableConversionBit = 0x4000;
// How columnValue reads these: 0x1000 averages a column's observations and then transforms, 0x200
// sums them and then transforms, 0x100 transforms each observation and then averages, 0x400 takes
// the first observation of the column and 0x800 the last.
constexpr int conversionBits = 0x1000 | 0x100 | 0x200 | 0x400 | 0x800;
// A placeholder that fitNumbers replaces with a real format once it has seen the row's values.
constexpr int automaticFormat = -999;
// A row format with this value falls back to the table's format; if that holds it too, the row
// becomes automatic.
constexpr int tableDefaultFormat = -99;
// Column frequency codes.
constexpr int annualCode = freqAnnual;
constexpr int noneCode = 50;
// A block with this code takes the frequency of the data.
constexpr int nativeCode = 51;
// Label cut of an expression member.
constexpr std::size_t expressionLabelLength = 16;

const char *const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Columns per year of a column frequency; 0 for none or an unknown code.
int periodsOfCode(int code)
{
    switch (code) {
    case freqAnnual:
        return 1;
    case freqQuarterly:
        return 4;
    case freqMonthly:
        return 12;
    case freqSemiannual:
        return 2;
    default:
        return 0;
    }
}

bool isReportFrequency(int frequency)
{
    return frequency == freqAnnual || frequency == freqQuarterly || frequency == freqMonthly ||
           frequency == freqSemiannual;
}

// Low byte first. The cast restores the sign: bytes F4 FF give 0xFFF4, which reads as -12.
int readI16(const std::uint8_t *bytes)
{
    return static_cast<std::int16_t>(bytes[0] | (bytes[1] << 8));
}

// Keeps the low 16 bits, so a value outside the signed 16-bit range does not survive the round
// trip through readI16.
void writeI16(std::uint8_t *bytes, int value)
{
    bytes[0] = static_cast<std::uint8_t>(value & 0xff);
    bytes[1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
}

// The font of a specification's font record; false for none (height 0).
bool fontOfRecord(const std::array<std::uint8_t, reportFontBytes> &record, FontDescription &font)
{
    // The height is stored before it is tested, so after a false return the caller's font has
    // height 0 and must not be used.
    font.height = readI16(&record[0]);
    if (font.height == 0)
        return false;
    font.width = readI16(&record[2]);
    font.escapement = readI16(&record[4]);
    font.orientation = readI16(&record[6]);
    font.weight = readI16(&record[8]);
    font.italic = record[10] != 0;
    font.underline = record[11] != 0;
    font.strikeOut = record[12] != 0;
    font.charSet = record[13];
    font.outPrecision = record[14];
    font.clipPrecision = record[15];
    font.quality = record[16];
    font.pitchAndFamily = record[17];
    const char *face = reinterpret_cast<const char *>(&record[18]);
    // The name stops at its NUL or after 31 bytes, so a name that fills the field without a
    // terminator does not run on.
    font.faceName = vstring(std::string_view(face, strnlen(face, 31)));
    return true;
}

// The inverse of fontOfRecord; the offsets of the two must change together. A font of height 0
// written here reads back as no font.
void recordOfFont(const FontDescription &font, std::array<std::uint8_t, reportFontBytes> &record)
{
    // Clearing first leaves zeros behind a short face name, which end it when it is read back.
    record.fill(0);
    writeI16(&record[0], font.height);
    writeI16(&record[2], font.width);
    writeI16(&record[4], font.escapement);
    writeI16(&record[6], font.orientation);
    writeI16(&record[8], font.weight);
    record[10] = font.italic ? 1 : 0;
    record[11] = font.underline ? 1 : 0;
    record[12] = font.strikeOut ? 1 : 0;
    record[13] = static_cast<std::uint8_t>(font.charSet);
    record[14] = static_cast<std::uint8_t>(font.outPrecision);
    record[15] = static_cast<std::uint8_t>(font.clipPrecision);
    record[16] = static_cast<std::uint8_t>(font.quality);
    record[17] = static_cast<std::uint8_t>(font.pitchAndFamily);
    const std::string face = font.faceName.toStdString();
    std::copy_n(face.begin(), std::min<std::size_t>(face.size(), 31), record.begin() + 18);
}

// The label suffix of a transformation.
const char *transformSuffix(int code)
{
    // The low byte must equal one of these codes exactly, so plain levels and combined bits get no
    // suffix.
    switch (code & 0xff) {
    case 0x40:
        return " (dif)";
    case 0x80:
        return " (year dif)";
    case 0x04:
        return " (% ch.)";
    case 0x08:
        return " (year % ch.)";
    case 0x10:
        return " (% ch. a.r.)";
    default:
        return "";
    }
}

// Floor division for the observation arithmetic before the base date.
int floorDiv(int a, int b)
{
    // C++ division truncates toward zero: -1 / 4 is 0 with remainder -1, and since the signs
    // differ the result is lowered to -1. Without this, the observations just before the base date
    // would land in the base year.
    const int q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

// Returns a report the caller takes over, or null with an error pending. The constructor cannot
// return a failure, so the pending error is tested afterwards and the unique_ptr destroys a
// half-built report. An error already pending before the call also gives null.
GroupReport *GroupReport::makeForGroup(series_list &group)
{
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    auto report = std::make_unique<GroupReport>(group, wf, false);
    return errorPending() ? nullptr : report.release();
}

// Builds the report in a fixed order: the sample is read first, then the group's specification,
// then layout(false), which relies on both because it does not read the sample again. Each early
// return leaves an error pending or a report without a layout, which makeForGroup sorts out.
GroupReport::GroupReport(series_list &group, workfile *wf, bool ownsGroup)
    : SpreadSheet(&group, 0, 0, wf, ownsGroup, reportWidth), group_(group)
{
    if (errorPending())
        return;
    valueCell_.setFlags(cellCentred);
    valueCell_.setFormatBytes(-10, 0);
    setKindCode(reportKindCode);
    setDropsDependencyView(false);
    if (dependencySpec *spec = attachViewToGroup(*this, group))
        (void)spec->rebuildSources();
    setRuleAfterRow(0);
    readSample();
    GrpReportSpec *spec = group.ensureReportSpec();
    if (!spec)
        return;
    layoutMode_ = spec->layoutMode;
    periodColumns_ = spec->periodColumns;
    // The qualified call sets the table's title alone; this class's own setTitle would also write
    // it back to the group.
    if (spec->rowLabel[0])
        Table::setTitle(*spec->rowLabel[0]);
    naText_ = spec->naText;
    useDisplayNames_ = spec->useDisplayNames;
    applyFontOfSpec();
    setFixedLeftColumn(true);
    setShowGrid(false);
    layout(false);
}

GroupReport::~GroupReport()
{
    // The dependency's view pointer is cleared only while it still points here, so a view that has
    // since taken its place is left alone.
    dependencySpec *spec = group_.dependency();
    if (spec && spec->currentView() == this)
        spec->setCurrentView(nullptr);
}

int GroupReport::viewMenuIndex() const
{
    return reportMenu;
}

void GroupReport::applyFontOfSpec()
{
    const GrpReportSpec *spec = group_.reportSpec();
    // Starts from the program's table font. Without a font record nothing is set and the table
    // keeps the font it has.
    FontDescription font = programFonts().table;
    // Qualified because this class's setFont would write the record back to the specification and
    // refit the label column before there is a layout.
    if (spec && fontOfRecord(spec->font, font))
        Table::setFont(&font);
}

void GroupReport::readSample()
{
    const workfile *wf = boundWorkfile();
    const sample *current = wf ? wf->currentSample() : nullptr;
    if (!current)
        return;
    // The dates and bounds are copies, so a later change of the workfile sample shows after the
    // next layout(true) and not before. Without a sample the earlier values stay.
    dates_ = *current;
    sampleFirst_ = current->first();
    sampleLast_ = current->last();
    // At least 1, because yearOf and periodOf divide by it.
    periodsPerYear_ = std::max(dates_.periods, 1);
}

int GroupReport::yearOf(int obs) const
{
    // baseDate[1] counts from 1 and belongs to observation 0. With quarterly data and base 1990:3,
    // observation 2 is at position 4, one full year on, so 1991; observation -3 is at position -1,
    // which floors to 1989.
    return dates_.baseDate[0] + floorDiv(dates_.baseDate[1] - 1 + obs, periodsPerYear_);
}

int GroupReport::periodOf(int obs) const
{
    // The remainder of the same floor division, counted from 1. With base 1990:3, position 4 gives
    // period 1 and position -1 gives -1 + 4 + 1 = 4.
    const int position = dates_.baseDate[1] - 1 + obs;
    return position - floorDiv(position, periodsPerYear_) * periodsPerYear_ + 1;
}

// Rebuilds everything that depends on the sample, the members or the specification: the entry
// tables, the blocks, the table size, then the formats and widths. The size must be set before
// fitNumbers, which walks the table's columns. When computeLayout fails, the old table size stays.
void GroupReport::layout(bool reloadSample)
{
    if (reloadSample && !errorPending())
        readSample();
    // Room for a header row and two value rows per member, plus the year row and the blank row.
    // The fill of -1 marks rows without a member. A code of -1 has every bit set, so readers must
    // test the member before they test code bits.
    entrySeries_.assign(static_cast<std::size_t>(group_.count()) * 3 + 5, -1);
    entryFormat_.assign(entrySeries_.size(), -1);
    entryCode_.assign(entrySeries_.size(), -1);
    if (!computeLayout())
        return;
    // The two blocks, the separator column between them if there is a second, and the label
    // column.
    const int columns = blockColumns_[0] + blockColumns_[1] + hasSecondBlock_ + 1;
    // The heading row plus all row blocks, less the blank row that would follow the last one.
    // Three blocks of 4 rows (year row, two members, blank) give 12 - 1 + 1 = 12.
    const int rows = (extraBlocks_ + 1) * rowsPerBlock_ - hasYearRows_ + 1;
    resize(columns, rows, layoutWidth);
    fitNumbers();
}

bool GroupReport::computeLayout()
{
    firstYear_ = yearOf(sampleFirst_);
    lastYear_ = yearOf(sampleLast_);
    startPeriodOffset_ = periodsPerYear_ >= 2 ? periodOf(sampleFirst_) - 1 : 0;
    // Creating the specification here lets computeEntries and computeBlocks dereference it without
    // a test.
    const GrpReportSpec *spec = group_.ensureReportSpec();
    if (!spec)
        return false;
    layoutMode_ = spec->layoutMode;
    periodColumns_ = std::max(spec->periodColumns, 1);
    const int years = lastYear_ - firstYear_ + 1;
    // Any nonzero layout mode puts the whole sample in one row block; mode 0 breaks it after
    // yearsPerRow years.
    if (layoutMode_ != 0) {
        extraBlocks_ = 0;
        yearsPerBlock_ = years;
        setRuleAfterRow(0);
    } else {
        const int perRow = std::max(spec->yearsPerRow, 1);
        // Counts the blocks after the first: 1990-2001 at 5 years per row gives 11 / 5 = 2, so
        // three blocks, and exactly ten years give 9 / 5 = 1, so two.
        extraBlocks_ = (lastYear_ - firstYear_) / perRow;
        yearsPerBlock_ = std::min(years, perRow);
        // blockSizes turns the rule on again when a block has period columns, so it has to run
        // after this.
        setRuleAfterRow(-1);
    }
    // Needs extraBlocks_, which decides whether there are year rows.
    computeEntries();
    if (!computeBlocks())
        return false;
    blockSizes();
    return true;
}

// Lists the rows of one row block; every block repeats the same list. An entry holds the member's
// index, its format and a code that merges the member's own settings with the table's.
void GroupReport::computeEntries()
{
    const GrpReportSpec &table = *group_.reportSpec();
    int e = 0;
    hasYearRows_ = extraBlocks_ > 0 ? 1 : 0;
    if (hasYearRows_)
        entrySeries_[e++] = yearRowEntry;
    for (int i = 0; i < group_.count(); ++i) {
        const ReportEntrySpec *row = group_.reportEntrySpec(i);
        if (!row)
            continue;
        if (row->headerText) {
            entrySeries_[e] = i;
            entryCode_[e++] = headerRowBit;
        }
        for (std::size_t slot = 0; slot < 2; ++slot) {
            const int own = row->rowCode[slot];
            // An inheriting row also inherits the table's no-row bit, so the table can drop that
            // slot for all members that follow it.
            const int transformFrom = (own & tableTransformBit) ? table.rowCode[slot] : own;
            if (transformFrom & noRowBit)
                continue;
            const int conversionFrom = (own & tableConversionBit) ? table.rowCode[slot] : own;
            int format = row->rowFormat[slot];
            if (format == tableDefaultFormat)
                format = table.rowFormat[slot];
            if (format == tableDefaultFormat)
                format = automaticFormat;
            entrySeries_[e] = i;
            entryFormat_[e] = format;
            entryCode_[e++] = (transformFrom & 0xff) | (conversionFrom & conversionBits) |
                              (slot == 1 ? secondRowBit : 0);
        }
    }
    // With several row blocks each one ends in a blank row. Its entry keeps the -1 from layout and
    // so shows as empty.
    rowsPerBlock_ = e + hasYearRows_;
}

bool GroupReport::computeBlocks()
{
    const GrpReportSpec &table = *group_.reportSpec();
    const int dataFrequency = dates_.frequency;
    // Other data frequencies have no split into years and periods here, so the report is refused
    // with an error.
    if (!isReportFrequency(dataFrequency)) {
        setErrorCode(errReportFrequency);
        return false;
    }
    for (std::size_t b = 0; b < 2; ++b) {
        int code = table.blockFrequency[b] == nativeCode ? dataFrequency : table.blockFrequency[b];
        int columns = code == noneCode ? 0 : periodsOfCode(code);
        // Data cannot be split finer than it is: a monthly block on quarterly data asks for 12
        // columns against 4 periods and becomes quarterly. An unknown code ends the same way.
        if (code != noneCode && (columns == 0 || columns > periodsPerYear_)) {
            columns = periodsPerYear_;
            code = dataFrequency;
        }
        blockCode_[b] = code;
        columnsPerYear_[b] = columns;
        // Observations gathered in one column: monthly data in a quarterly block gives 12 / 4 = 3.
        obsPerColumn_[b] = columns > 0 ? periodsPerYear_ / columns : 0;
    }
    // Compared after the fallback above, so quarterly data with a quarterly and a monthly block
    // shows its figures once, not twice.
    if (blockCode_[0] == blockCode_[1]) {
        blockCode_[1] = noneCode;
        columnsPerYear_[1] = 0;
        obsPerColumn_[1] = 0;
    }
    hasSecondBlock_ = blockCode_[1] != noneCode ? 1 : 0;
    return true;
}

void GroupReport::blockSizes()
{
    for (std::size_t b = 0; b < 2; ++b) {
        blockGap_[b] = 0;
        blockColumns_[b] = 0;
        if (blockCode_[b] == noneCode)
            continue;
        const bool annual = blockCode_[b] == annualCode;
        // Outside mode 0 an annual block has one column per year of the sample, while other blocks
        // have the fixed number of columns from the specification.
        if (layoutMode_ != 0) {
            blockColumns_[b] = annual ? yearsPerBlock_ : periodColumns_;
            continue;
        }
        if (!annual) {
            setRuleAfterRow(0);
            blockGap_[b] = yearsPerBlock_ > 0 ? 1 : 0;
        }
        // Each year has its period columns and one gap column, with no gap after the last year:
        // five quarterly years take (4 + 1) * 5 - 1 = 24 columns. An annual block has no gaps and
        // takes 5.
        blockColumns_[b] = (columnsPerYear_[b] + blockGap_[b]) * yearsPerBlock_ - blockGap_[b];
    }
    // Column 0 holds the labels. With 24 columns in the first block, column 25 separates the
    // blocks and the second starts at 26.
    blockFirstColumn_[0] = 1;
    blockFirstColumn_[1] = hasSecondBlock_ ? blockColumns_[0] + 2 : 0;
}

// Translates a table position into the cursor fields that the label, header, data and value code
// reads, so it must run before any of them. It can return early and leave the year, period and
// observation of an earlier position behind; a cursorBlock_ of -1 tells readers to ignore them.
void GroupReport::locate(int col, int row)
{
    cursorColumn_ = col;
    cursorRow_ = row;
    cursorBlock_ = -1;
    if (hasSecondBlock_ && col >= blockFirstColumn_[1])
        cursorBlock_ = 1;
    else if (col >= blockFirstColumn_[0] && col < blockFirstColumn_[0] + blockColumns_[0])
        cursorBlock_ = 0;
    const std::size_t b = cursorBlock_ < 0 ? 0 : static_cast<std::size_t>(cursorBlock_);
    cursorBlockColumn_ = cursorBlock_ < 0 ? 0 : col - blockFirstColumn_[b];
    // In a quarterly block each year is 5 columns wide, so offsets 4, 9 and so on are gaps between
    // years and belong to no block.
    if (cursorBlock_ >= 0 && layoutMode_ == 0 && cursorBlockColumn_ > 0 && blockGap_[b] &&
        cursorBlockColumn_ % (columnsPerYear_[b] + 1) == columnsPerYear_[b])
        cursorBlock_ = -1;
    cursorRowBlock_ = rowsPerBlock_ > 0 ? (row - 1) / rowsPerBlock_ : 0;
    cursorEntry_ = rowsPerBlock_ > 0 ? (row - 1) % rowsPerBlock_ : -1;
    // The heading row needs the row test: with a one-row block its entry, -1 % 1, comes out as 0
    // and would pick the first member.
    cursorMember_ = row > 0 && cursorEntry_ >= 0 ? entrySeries_[std::size_t(cursorEntry_)] : -1;
    if (col == 0)
        buildLabel();
    cursorFloor_ = 0;
    if (cursorBlock_ < 0)
        return;
    const int k = obsPerColumn_[b];
    const bool annual = blockCode_[b] == annualCode;
    if (!annual && layoutMode_ == 2) {
        // Columns start at the boundary of the period holding the sample's
        // first observation; earlier observations stay out of the first cell.
        const int boundary = sampleFirst_ - (startPeriodOffset_ % k);
        // For monthly data in quarterly columns and a sample starting in May, the period offset 4
        // gives 4 % 3 = 1, so column 0 starts in April and the floor keeps April itself out of the
        // sum.
        cursorObservation_ = boundary + cursorBlockColumn_ * k;
        cursorFloor_ = sampleFirst_;
        return;
    }
    if (!annual && layoutMode_ == 1) {
        // Counts back from the sample's end, so the last column holds its last observation.
        // Monthly data ending in May with four quarterly columns: the last column starts in April
        // and column 0 starts nine months earlier, in July. The floor stays 0, so columns can
        // reach back before the sample.
        const int p = periodOf(sampleLast_);
        cursorObservation_ =
            sampleLast_ - ((p - 1) % k) - (periodColumns_ - cursorBlockColumn_ - 1) * k;
        return;
    }
    const int w = columnsPerYear_[b] + blockGap_[b];
    cursorPeriod_ = cursorBlockColumn_ % w + 1;
    const int yearOffset = cursorBlockColumn_ / w;
    cursorYear_ = yearOffset + cursorRowBlock_ * yearsPerBlock_ + firstYear_;
    // The last row block can hold fewer years than the others; its unused columns are left empty.
    if (cursorYear_ > lastYear_) {
        cursorBlock_ = -1;
        return;
    }
    // The base is the first period of the sample's first year. Quarterly data from 1990:1 at
    // observation 0 with 5 years per row: second block, second year, third quarter is 20 + 0 + 2 +
    // 4 = 26, which is 1996:3. The max covers the heading row above one-row blocks, where the row
    // block is -1.
    cursorObservation_ = periodsPerYear_ * yearsPerBlock_ * std::max(cursorRowBlock_, 0) +
                         (sampleFirst_ - startPeriodOffset_) + (cursorPeriod_ - 1) * k +
                         yearOffset * periodsPerYear_;
}

// Fills labelText_ for the located row. A header text or a label set for the row wins; otherwise a
// second row shows just its indented suffix, and a first row the member's name, or its text if it
// is an expression, with the suffix.
void GroupReport::buildLabel()
{
    labelText_ = vstring();
    if (cursorMember_ < 0)
        return;
    const int code = entryCode_[static_cast<std::size_t>(cursorEntry_)];
    const ReportEntrySpec *row = group_.reportEntryOf(cursorMember_);
    if (code & headerRowBit) {
        if (row && row->headerText)
            labelText_ = *row->headerText;
        return;
    }
    const std::size_t slot = (code & secondRowBit) ? 1 : 0;
    if (row && row->rowLabel[slot]) {
        labelText_ = *row->rowLabel[slot];
        return;
    }
    if (slot == 1) {
        labelText_ = vstring("   ") + transformSuffix(code);
        return;
    }
    const nobject *member = group_.getMember(cursorMember_);
    const auto *values = dynamic_cast<const series *>(member);
    if (values && values->isExpressionSeries()) {
        std::string text = group_.getMemberText(cursorMember_).toStdString();
        // Cut before the suffix is added, so a long expression does not push the suffix off.
        if (text.size() > expressionLabelLength)
            text.resize(expressionLabelLength);
        labelText_ = vstring(text);
    } else if (member) {
        labelText_ = useDisplayNames_ ? member->displayName() : member->nameText();
        if (const int lag = group_.memberLag(cursorMember_))
            labelText_ = labelText_ + "(" + formatInt(lag) + ")";
    }
    labelText_ = labelText_ + transformSuffix(code);
}

// An observation before the storage, or one the column has no value for, reads as NA, so callers
// can step back in time without testing bounds.
double GroupReport::memberAt(int member, long long t) const
{
    if (t < 0)
        return naValue;
    const double *value = group_.memberColumn(member).at(t);
    return value ? *value : naValue;
}

// Turns the located cell's observations into one number, or NA when none is usable. The
// transformation comes either before or after the aggregation. Example: with previous-year
// quarters summing to 40 and this year's to 44, code 0x200 with 0x04 in an annual column gives 44
// / 40 - 1 = 0.1, shown as 10.
double GroupReport::columnValue() const
{
    if (cursorBlock_ < 0 || cursorEntry_ < 0 || cursorMember_ < 0)
        return naValue;
    const std::size_t b = static_cast<std::size_t>(cursorBlock_);
    const int k = obsPerColumn_[b];
    const int c = entryCode_[static_cast<std::size_t>(cursorEntry_)];
    int low = 0;
    int high = k - 1;
    if (c & 0x400)
        high = 0;
    else if (c & 0x800)
        low = k - 1;
    const bool levels = (c & levelsBit) != 0;
    const bool aggregateFirst = (c & (0x1000 | 0x200)) && !levels;
    const bool difference = (c & 0xc0) != 0;
    // The distance to the comparison value: a year for the year-on-year codes, otherwise one
    // column. In a quarterly column of monthly data that is 12 or 3 observations.
    const long long m = (c & 0x88) ? periodsPerYear_ : k;
    double sum = 0;
    int count = 0;
    double previousSum = 0;
    int previousCount = 0;
    for (int offset = low; offset <= high; ++offset) {
        const long long t = static_cast<long long>(cursorObservation_) + offset;
        // Just the current observation is held to the sample; the earlier one it is compared with
        // may lie before it, so the first column can still show a change.
        if (t > sampleLast_ || t < cursorFloor_)
            continue;
        const double x = memberAt(cursorMember_, t);
        double v = x;
        if (aggregateFirst) {
            // Earlier values are summed and counted apart from current ones, so an NA on one side
            // does not remove its partner on the other.
            const double before = t - m >= 0 ? memberAt(cursorMember_, t - m) : naValue;
            if (!isNA(before)) {
                previousSum += before;
                ++previousCount;
            }
        } else if (!levels) {
            const double before = t - m >= 0 ? memberAt(cursorMember_, t - m) : naValue;
            // A percentage change from 0 is undefined and becomes NA; a difference from 0 is kept.
            if (isNA(x) || isNA(before) || (!difference && before == 0))
                v = naValue;
            else
                v = difference ? x - before : x / before - 1;
        }
        // An NA observation is skipped, so a column with gaps shows the sum or mean of what is
        // there.
        if (isNA(v))
            continue;
        sum += v;
        ++count;
    }
    if (count == 0)
        return naValue;
    double value = sum;
    if (count > 1 && (c & (0x1000 | 0x100)))
        value /= count;
    if (aggregateFirst) {
        if (previousCount == 0)
            return naValue;
        double previous = previousSum;
        // Code 0x200 compares sums, so just 0x1000 divides here; the current side was averaged
        // above under the same bit.
        if (previousCount > 1 && (c & 0x1000))
            previous /= previousCount;
        if (difference) {
            value -= previous;
        } else {
            if (previous == 0)
                return naValue;
            value = value / previous - 1;
        }
    }
    // Compounds the change to a yearly rate while it is still a fraction: 0.01 in a quarterly
    // column gives 1.01^4 - 1 = 0.0406, shown as 4.06. This must come before the scaling to
    // percent.
    if ((c & 0x10) && columnsPerYear_[b] > 1)
        value = std::pow(1 + value, columnsPerYear_[b]) - 1;
    if (c & (0x04 | 0x08 | 0x10))
        value *= 100;
    return value;
}

cell *GroupReport::headerCell()
{
    if (cursorBlock_ < 0)
        return nullptr;
    const std::size_t b = static_cast<std::size_t>(cursorBlock_);
    strRefCell &text = textPrototype();
    int flags = cellReadOnly | cellRightJustified;
    vstring label;
    // With year rows the years stand inside the table and the heading names just the periods.
    // Without them the heading has to carry the year itself.
    if (hasYearRows_) {
        switch (blockCode_[b]) {
        case freqQuarterly:
            label = "Q" + formatInt(cursorPeriod_);
            break;
        case freqMonthly:
            label = vstring(monthNames[(cursorPeriod_ - 1) % 12]);
            break;
        case freqSemiannual:
            label = "P" + formatInt(cursorPeriod_);
            break;
        case freqAnnual:
            // An annual block is headed by a single word over its middle column, and only as the
            // second block; with five years that is offset 2.
            if (cursorBlock_ != 1 || cursorBlockColumn_ != blockColumns_[1] / 2)
                return nullptr;
            label = vstring("Year");
            if (yearsPerBlock_ > 1) {
                const int blanks = std::max(0, (columnWidth(cursorColumn_) - 80) / 15);
                label = vstring(std::string(static_cast<std::size_t>(blanks), ' ')) + label;
                flags = cellReadOnly;
            }
            break;
        default:
            return nullptr;
        }
    } else {
        label = formatInt(yearOf(cursorObservation_));
        // The period is counted in the block's own columns: May in a quarterly block is 4 / 3 + 1
        // = 2, so 1990:2.
        if (blockCode_[b] != annualCode)
            label =
                label + ":" + formatInt((periodOf(cursorObservation_) - 1) / obsPerColumn_[b] + 1);
    }
    const int widthInCharacters = columnWidth(blockFirstColumn_[b]) / 10;
    std::string shown = label.toStdString();
    // A label too wide for the column loses its first two characters, the century: in a column of
    // 5 characters 1990:2 becomes 90:2.
    if (static_cast<int>(shown.size()) >= widthInCharacters && shown.size() >= 2)
        shown.erase(0, 2);
    text.setText(vstring(shown));
    text.setFlags(static_cast<std::uint8_t>(flags));
    return &text;
}

cell *GroupReport::dataCell()
{
    if (cursorBlock_ < 0 || cursorEntry_ < 0)
        return nullptr;
    const std::size_t b = static_cast<std::size_t>(cursorBlock_);
    strRefCell &text = textPrototype();
    if (cursorMember_ == yearRowEntry) {
        if (blockCode_[b] != annualCode) {
            text.setFlags(cellReadOnly | cellSingleRuleUnder);
            // The year stands over one period column near the middle, the third of four quarters
            // or the seventh of twelve months. The other columns get empty text so that the rule
            // runs under the whole year and breaks at the gap.
            text.setText(cursorPeriod_ == columnsPerYear_[b] / 2 + 1 ? formatInt(cursorYear_)
                                                                     : vstring());
        } else {
            text.setFlags(cellReadOnly | cellRightJustified | cellUnderlined);
            text.setText(formatInt(cursorYear_));
        }
        return &text;
    }
    const int code = entryCode_[static_cast<std::size_t>(cursorEntry_)];
    if (cursorMember_ < 0 || (code & headerRowBit))
        return nullptr;
    const auto *values = dynamic_cast<const series *>(group_.getMember(cursorMember_));
    // A value can be typed over only when the cell shows one stored observation unchanged: one
    // observation per column, levels, and a series that is a user object. setCString repeats these
    // tests.
    const bool editable =
        obsPerColumn_[b] == 1 && values && values->isUserObject() && (code & levelsBit);
    const auto flags =
        static_cast<std::uint8_t>(cellRightJustified | (editable ? 0 : cellReadOnly));
    const double value = columnValue();
    if (isNA(value)) {
        text.setFlags(flags);
        text.setText(naText_);
        return &text;
    }
    valueCell_.setFlags(flags);
    valueCell_.setFormat(entryFormat_[static_cast<std::size_t>(cursorEntry_)]);
    // valueCell_ is refilled for each number, so a caller must be done with a returned cell before
    // it asks for the next one.
    valueCell_.setNumber(value, 0);
    return &valueCell_;
}

// Builds cells on request and stores none. Null means the position is outside the table; gaps, the
// corner and unused rows get a blank read-only cell instead.
cell *GroupReport::getCell(int col, int row)
{
    if (!checkIndex(col, row, false))
        return nullptr;
    cell *built = nullptr;
    if (col != 0 || row != 0) {
        locate(col, row);
        if (row == 0) {
            built = headerCell();
        } else if (col == 0) {
            strRefCell &text = textPrototype();
            // Rows with a member have editable labels, which setCString stores in the group.
            text.setFlags(cursorMember_ >= 0 ? 0 : cellReadOnly);
            text.setText(labelText_);
            built = &text;
        } else {
            built = dataCell();
        }
    }
    if (built)
        return built;
    strRefCell &empty = textPrototype();
    empty.setText(vstring());
    empty.setFlags(cellCentred | cellReadOnly);
    return &empty;
}

// Walks the values of each row over all row blocks, picks a format for automatic rows, then sets
// the column widths from the row that needs the most room. It moves the cursor fields as it goes.
void GroupReport::fitNumbers()
{
    int widest = 4;
    int spacing = 30;
    const int columns = columnCount();
    for (std::size_t entry = 0; entry < entrySeries_.size(); ++entry) {
        if (entrySeries_[entry] < 0 || (entryCode_[entry] & headerRowBit))
            continue;
        int largest = -100;
        int smallest = 100;
        bool negative = false;
        bool whole = true;
        bool anyValue = false;
        for (int rowBlock = 0; rowBlock <= extraBlocks_; ++rowBlock) {
            const int row = 1 + rowBlock * rowsPerBlock_ + static_cast<int>(entry);
            for (int col = 1; col < columns; ++col) {
                locate(col, row);
                if (cursorBlock_ < 0)
                    continue;
                double v = columnValue();
                if (isNA(v))
                    continue;
                anyValue = true;
                if (v < 0) {
                    negative = true;
                    v = -v;
                }
                if (v > 1e-10) {
                    // The power of ten of the value: 1234.5 gives 3. The small addend keeps a
                    // logarithm that falls just short of a whole number from being cut to the one
                    // below.
                    const int m = static_cast<int>(std::trunc(std::log10(v) + 2.5e-8));
                    largest = std::max(largest, m);
                    smallest = std::min(smallest, m);
                    if (v != std::floor(v))
                        whole = false;
                }
            }
        }
        int &format = entryFormat_[entry];
        if (format == automaticFormat) {
            // Whole numbers get no decimals. Others get fewer as they grow: with a largest power
            // of 0 and a smallest of -1 the row has max(2, 1) = 2 decimals, with a largest of 3 it
            // has 1. Rows of zeros keep the starting limits and count as whole. Values too large,
            // too small or too far apart get -7.
            if (!anyValue)
                format = -5;
            else if (largest < 8 && smallest > -5 && (largest - smallest < 6 || whole))
                format = whole         ? 0
                         : largest < 2 ? std::max(2 - largest, -smallest)
                         : largest < 4 ? 1
                                       : 0;
            else
                format = -7;
        }
        // Room in characters: -1234.5 with one decimal needs 3 + 1 + 1 + 2 = 7, the integer digits
        // being one more than the power and the point taking the other place. A negative format -n
        // reserves n + 2.
        const int needed =
            format < 0 ? -format + 2 : std::max(largest, 0) + (negative ? 1 : 0) + format + 2;
        if (needed > widest) {
            widest = needed;
            spacing = negative ? 20 : 30;
        }
    }
    const int minimum = layoutMode_ != 0 ? 6 : 5;
    if (widest < minimum) {
        // Widening the numbers to the minimum is taken out of the padding, 10 units a character:
        // from 4 to 5 characters the padding drops from 30 to 20.
        spacing -= 10 * (minimum - widest);
        widest = minimum;
    }
    spacing = std::max(spacing, 0);
    columnPadding_ = spacing;
    for (std::size_t b = 0; b < 2; ++b) {
        if (blockCode_[b] == noneCode)
            continue;
        const int w = columnsPerYear_[b] + 1;
        // Runs one column past the block, which can be the separator; the break stops it at the
        // table's edge.
        for (int at = 0; at <= blockColumns_[b]; ++at) {
            const int col = blockFirstColumn_[b] + at;
            if (col >= columns)
                break;
            const bool yearGap = layoutMode_ == 0 && blockGap_[b];
            // The first column of a block, and of each year in a block with gaps, gets no padding,
            // since the column before it already separates it.
            if (at == 0 || (yearGap && at % w == 0))
                setColumnWidth(col, widest * 10);
            else if (yearGap && at % w == columnsPerYear_[b])
                setColumnWidth(col, spacing + 20);
            else
                setColumnWidth(col, widest * 10 + spacing);
        }
    }
    // Set after the loop because the first block's pass may have given the separator the width of
    // a value column.
    if (hasSecondBlock_ && blockFirstColumn_[1] - 1 < columns)
        setColumnWidth(blockFirstColumn_[1] - 1, spacing + 20);
    fitLabelColumn(false);
}

// Sizes column 0 from the labels of the first row block, which the later blocks repeat. It uses
// columnPadding_, so fitNumbers must have set that, and locating each row moves the cursor.
void GroupReport::fitLabelColumn(bool forPrinting)
{
    ScreenFontHook &measure = fixedFontTableMeasure();
    FontDescription shown = font();
    const int w = std::max(measure.characterWidth(shown), 1);
    auto widestLabel = [&](const FontDescription &measured) {
        int widest = 0;
        for (int row = 1; row <= rowsPerBlock_ && row < rowCount(); ++row) {
            locate(0, row);
            widest = std::max(widest, measure.textWidth(measured, labelText_.view()));
        }
        return widest;
    };
    const int x = widestLabel(shown);
    // The text width in characters, rounded to nearest, plus one: 57 wide at 8 per character gives
    // 7 + 1 = 8, so 80 plus the padding.
    int width = columnPadding_ + ((2 * x + w) / (2 * w) + 1) * 10;
    // On screen the column must also hold the labels in bold; for printing and frozen copies this
    // allowance is left out.
    if (!forPrinting) {
        FontDescription bold = shown;
        bold.weight = 700;
        const int x2 = widestLabel(bold);
        width = std::max(width, ((x2 + w / 2 + 6) / w) * 10 + 10);
    }
    setColumnWidth(0, width);
}

bool GroupReport::setCString(int col, int row, const char *text)
{
    // getCell serves as the permission test: headings, gaps, year rows and computed values come
    // back read-only and are refused.
    cell *target = getCell(col, row);
    if (!target || (target->flags() & cellReadOnly))
        return false;
    locate(col, row);
    const vstring typed(text ? text : "");
    if (col == 0) {
        if (cursorMember_ < 0)
            return false;
        const int code = entryCode_[static_cast<std::size_t>(cursorEntry_)];
        if (code & headerRowBit)
            group_.setEntryHeader(typed, cursorMember_);
        else
            group_.setEntryRowLabel(typed, cursorMember_, (code & secondRowBit) ? 1 : 0);
        fitLabelColumn(false);
        setModifiedFlag(1);
        return true;
    }
    if (cursorBlock_ < 0 || cursorMember_ < 0 || cursorObservation_ < 0)
        return false;
    auto *values = dynamic_cast<series *>(group_.getMember(cursorMember_));
    const int code = entryCode_[static_cast<std::size_t>(cursorEntry_)];
    if (!values || !values->isUserObject() || !(code & levelsBit) ||
        obsPerColumn_[static_cast<std::size_t>(cursorBlock_)] != 1)
        return false;
    double *slot = group_.memberColumn(cursorMember_).at(cursorObservation_);
    if (!slot)
        return false;
    *slot = toNumberLenient(typed.view());
    // The value was written straight into the member's storage, so the group and the dependents
    // have to be told separately.
    group_.markMemberModified(cursorMember_);
    // The lag turns the report's observation into the series' own: typing at observation 5 of a
    // member with lag -1 changes observation 4 of the series.
    values->notifyDependents(cursorObservation_ + group_.memberLag(cursorMember_), 1);
    return true;
}

void GroupReport::setTitle(const vstring &title)
{
    // Sets the shown title and hands it to the group, so that it is not kept in this table alone.
    Table::setTitle(title);
    group_.setReportTitle(title);
}

void GroupReport::setFont(const FontDescription *newFont)
{
    if (!newFont)
        return;
    // Stored in the specification as well, where applyFontOfSpec finds it when the report is built
    // again.
    if (GrpReportSpec *spec = group_.ensureReportSpec())
        recordOfFont(*newFont, spec->font);
    Table::setFont(newFont);
    fitLabelColumn(false);
}

void GroupReport::reapplyRowFilter()
{
    layout(true);
}

bool GroupReport::isLive() const
{
    return true;
}

bool GroupReport::refresh(ObjectPane *)
{
    // The size is taken before the new layout so that the result can tell the caller whether the
    // table's dimensions changed.
    const int columnsBefore = columnCount();
    const int rowsBefore = rowCount();
    layout(true);
    setModifiedFlag(0);
    return columnsBefore != columnCount() || rowsBefore != rowCount();
}

void GroupReport::print(const vstring &title, bool ask, platform::Window *parent)
{
    // The label column is narrowed for the printout and set back afterwards, so the screen keeps
    // its room for bold labels.
    fitLabelColumn(true);
    Table::print(title, ask, parent);
    fitLabelColumn(false);
}

nobject *GroupReport::freezeCopy()
{
    // The copy is made while the label column has its print width; the report's own width is
    // restored before returning.
    fitLabelColumn(true);
    nobject *copy = Table::freezeCopy();
    fitLabelColumn(false);
    return copy;
}

void installGroupReportView()
{
    // Registers the builder for the report view of groups. It gives null for an object that is not
    // a group, and makeForGroup adds null when an error is pending.
    registerViewBuilder(ViewClassKind::group, groupReport,
                        [](const ViewRequest &request) -> viewObject * {
                            auto *group = dynamic_cast<series_list *>(&request.object);
                            if (!group)
                                return nullptr;
                            return GroupReport::makeForGroup(*group);
                        });
}

} // namespace zolvin
