// matrix_display.cpp: a matrix laid out as text in labelled, right-aligned columns.
#include "command/statement/matrix_display.h"

#include "core/objects/object.h"
#include "core/text/number_text.h"
#include "numeric/matrix/base_matrix.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The field of a matrix element in tables: the best fit in ten characters.
constexpr std::int8_t elementField = -10;
// Blanks between the row labels and each column.
constexpr std::size_t columnGap = 2;

// The element's text without the blanks of its field.
std::string elementText(const BaseMatrix &matrix, int column, int row)
{
    const double *element = matrix.elementAddress(column, row);
    const vstring field = formatNumberDigits(element ? *element : 0.0, elementField, 0);
    return field.trimmed().toStdString();
}

// Appends the text right-aligned in a field of the width, after the gap.
void appendAligned(std::string &line, const std::string &text, std::size_t width)
{
    line.append(columnGap + width - std::min(width, text.size()), ' ');
    line += text;
}

} // namespace

vstring matrixDisplayText(const BaseMatrix &matrix)
{
    const int rows = matrix.rowCount();
    const int columns = matrix.columnCount();
    std::size_t labelWidth = 0;
    if (rows > 0)
        labelWidth = ("R" + std::to_string(rows)).size();
    std::vector<std::string> texts;
    texts.reserve(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    std::vector<std::size_t> widths;
    std::string header(labelWidth, ' ');
    for (int col = 0; col < columns; ++col) {
        const std::string label = "C" + std::to_string(col + 1);
        std::size_t width = label.size();
        for (int row = 0; row < rows; ++row) {
            texts.push_back(elementText(matrix, col, row));
            width = std::max(width, texts.back().size());
        }
        widths.push_back(width);
        appendAligned(header, label, width);
    }
    // Without columns the header is only the label column's blanks.
    header.erase(header.find_last_not_of(' ') + 1);
    std::string shown = header + "\n";
    for (int row = 0; row < rows; ++row) {
        std::string line = "R" + std::to_string(row + 1);
        line.append(labelWidth - line.size(), ' ');
        for (int col = 0; col < columns; ++col) {
            const std::size_t at = static_cast<std::size_t>(col) * static_cast<std::size_t>(rows) +
                                   static_cast<std::size_t>(row);
            appendAligned(line, texts[at], widths[static_cast<std::size_t>(col)]);
        }
        shown += line + "\n";
    }
    return vstring(std::string_view(shown));
}

void displayMatrix(const BaseMatrix &matrix)
{
    const vstring type = typeNameOf(matrix);
    const vstring name(matrix.name());
    const vstring title = type + ": " + (name.isEmpty() ? vstring("UNTITLED") : name);
    platform::showTextView(type.toStdString(), title.toStdString(),
                           matrixDisplayText(matrix).toStdString());
}

} // namespace zolvin
