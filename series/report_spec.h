// report_spec.h: the report settings a group keeps for its dated data table: one table
// specification per group (`GrpReportSpec`) and one row specification per member
// (`ReportEntrySpec`), carried here with their defaults and workfile records.
#pragma once

#include "core/text/vstring.h"

#include <array>
#include <cstdint>
#include <optional>

namespace zolvin {

// Bytes of the font description inside a table specification's record.
inline constexpr int reportFontBytes = 50;

// The row specification of one member: display code and number format of its
// two data rows, their own labels and an extra header row. A plain value: a
// copy is a deep copy.
struct ReportEntrySpec {
    std::array<std::int32_t, 2> rowCode{0x4020, 0x4020}; // display code of each row
    std::array<std::int32_t, 2> rowFormat{-99, -99};     // number format of each row
    std::array<std::optional<vstring>, 2> rowLabel;      // own label of each row; none: generated
    std::optional<vstring> headerText;                   // extra row above the data; none: no row
};

// The table specification of a group: the table defaults for the rows of
// every member (in the base part; rowLabel[0] is the title) and the layout.
struct GrpReportSpec : ReportEntrySpec {
    // The defaults: levels averaged and no second row (0x1002, 0x1001),
    // formats -999, the native frequency then annual, layout 0, the periods
    // and years of a row block of the current workfile, no font, display
    // names used, "-- " for values that cannot be computed.
    GrpReportSpec();

    std::array<std::int32_t, 2> blockFrequency{51, 0}; // column frequency of each column block
    std::int32_t layoutMode = 0;                       // 0 years in row blocks; 1, 2 one row
    std::int32_t periodColumns = 1;                    // columns of the non-annual block
    std::int32_t yearsPerRow = 1;                      // years in one row block (layout 0)
    std::array<std::uint8_t, reportFontBytes> font{};  // the font record; all zero for none
    std::int32_t useDisplayNames = 1;                  // generated labels use display names
    vstring naText = "-- ";                            // shown for a value that cannot be computed
};

} // namespace zolvin
