// label_table.cpp: the label view: the rows of a named object's label laid out as a table.
#include "output/label_table.h"

#include "core/objects/nobject.h"
#include "core/objects/object_label.h"
#include "core/objects/table_hook.h"
#include "core/text/error_state.h"
#include "output/dense_table.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace zolvin {

namespace {

constexpr int labelCaptionWidth = 130; // tenths
constexpr int labelValueWidth = 2560;  // tenths
constexpr int labelMinimumRows = 23;
constexpr int labelFirstListRow = 7;    // the remarks and history begin here
constexpr int labelCaptionFlags = 0x03; // right justified, read only
constexpr int labelTitleFlags = 0x05;   // centred, read only
constexpr int labelReadOnlyFlags = 0x01;
constexpr int labelSpanningRow = 0x20;
constexpr int labelTableKind = 7;

// The label view's table: the object's label laid out in rows, and the cells a user types
// into written back to the object (its name, label fields and note lines), after which the
// rows are laid out again from the object. It never owns its object: the window showing the
// view holds the object while the view lives.
class LabelTable final : public DenseTable {
public:
    explicit LabelTable(nobject &obj)
        : DenseTable(2, labelMinimumRows, labelValueWidth, false), described_(obj)
    {
        setKindCode(labelTableKind);
    }
    // Lays the rows out from the object as it is now.
    void fill();
    // A typed cell: see `setCString`.
    bool setText(int col, int row, const vstring &text) override
    {
        return setCString(col, row, text.text());
    }
    bool setCString(int col, int row, const char *text) override;
    // Prints without the empty rows at the bottom (down to the remarks' first row) and with
    // the value column narrowed to 650 tenths, as a page holds it; both put back afterwards.
    void print(const vstring &title, bool ask, platform::Window *parent) override;
    using DenseTable::print;

private:
    // Writes the typed text where the row shows it on the object.
    void applyEdit(int row, const vstring &text);

    nobject &described_;
};

// The type name as a title word: "SERIES" gives "Series".
std::string titleWord(const vstring &typeName)
{
    std::string word = typeName.toStdString();
    for (std::size_t i = 0; i < word.size(); ++i)
        word[i] = static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(word[i]))
                                           : std::tolower(static_cast<unsigned char>(word[i])));
    return word;
}

class LabelViews final : public TableHook {
public:
    viewObject *makeLabelView(nobject &obj) override { return makeLabelTable(obj); }
};

void LabelTable::fill()
{
    const nobLabel *label = described_.labelRecord();
    const int remarks = label ? label->remarks.count() : 0;
    const int history = label ? label->history.count() : 0;
    const int rows = std::max(labelMinimumRows, labelFirstListRow + remarks + 1 + history + 1);
    // Every row below the title is written afresh: the note lines may have moved.
    if (rowCount() > 1)
        deleteRowsCols(0, rowCount() - 1, 0, 1);
    if (!resize(2, rows))
        return;
    setColumnWidth(0, labelCaptionWidth);
    setColumnWidth(1, labelValueWidth);
    setShowGrid(true);
    setFixedTopRow(true);
    setEditable(true);
    setRuleAfterRow(0);
    setRowFlags(0, labelSpanningRow);
    if (title().isEmpty()) {
        const std::string word = titleWord(typeNameOf(described_)) + " Description";
        setTitle(vstring(word.c_str()));
    }
    (void)setTextWithFlags(0, 0, title(), labelTitleFlags);
    const vstring name = described_.name();
    const struct {
        const char *caption;
        vstring value;
        int flags;
    } fields[] = {{"Name: ", name.length() == 0 ? vstring("Untitled") : name, 0},
                  {labelDisplayNameCaption, described_.labelField(labelDisplayName), 0},
                  {"Last Update: ", described_.labelField(labelLastUpdated), labelReadOnlyFlags},
                  {"Description: ", described_.labelField(labelDescription), 0},
                  {"Source: ", described_.labelField(labelSource), 0},
                  {"Units: ", described_.labelField(labelUnits), 0},
                  {"Remarks: ", vstring(), 0}};
    int row = 1;
    for (const auto &field : fields) {
        (void)setTextWithFlags(0, row, vstring(field.caption), labelCaptionFlags);
        (void)setTextWithFlags(1, row, field.value, field.flags);
        ++row;
    }
    // Remarks from row 7, an empty line, then the history.
    for (int i = 0; i < remarks; ++i)
        (void)setTextWithFlags(1, labelFirstListRow + i, label->remarks.at(i), 0);
    for (int i = 0; i < history; ++i) {
        const int at = labelFirstListRow + remarks + 1 + i;
        if (i == 0)
            (void)setTextWithFlags(0, at, vstring("History: "), labelCaptionFlags);
        (void)setTextWithFlags(1, at, label->history.at(i), 0);
    }
}

bool LabelTable::setCString(int col, int row, const char *text)
{
    if (row < 0 || col < 0 || col > 1 || (col == 0 && row > 0) || errorPending())
        return false;
    const vstring typed(text ? text : "");
    if (row == 0)
        setTitle(typed);
    else
        applyEdit(row, typed);
    {
        // The rows follow the object whatever the edit did; a refused name stays pending.
        const GlobalErrorHolder held;
        fill();
    }
    setModifiedFlag(3);
    if (errorPending())
        showPendingError();
    return true;
}

void LabelTable::print(const vstring &title, bool ask, platform::Window *parent)
{
    constexpr int printedValueWidth = 650; // tenths
    int row = rowCount() - 1;
    const auto isEmpty = [this](int at) {
        return cellText(1, at, false).value_or(vstring()).isEmpty();
    };
    for (; row > labelFirstListRow && isEmpty(row); --row)
        setRowFlags(row, rowFlags(row) | rowHidden);
    setColumnWidth(1, printedValueWidth);
    Table::print(title, ask, parent);
    setColumnWidth(1, labelValueWidth);
    for (int hidden = rowCount() - 1; hidden > row; --hidden)
        setRowFlags(hidden, rowFlags(hidden) & ~rowHidden);
}

void LabelTable::applyEdit(int row, const vstring &text)
{
    // Rows 2-6: display name, last update (read only), description, source, units.
    static constexpr int fieldOfRow[] = {
        -1, -1, labelDisplayName, labelLastUpdated, labelDescription, labelSource, labelUnits};
    if (row == 1) {
        vstring name;
        name.assignUpperCase(text.text());
        if (name != described_.name())
            (void)described_.rename(name, true, true);
        return;
    }
    if (row < labelFirstListRow) {
        const int field = fieldOfRow[row];
        if (field != labelLastUpdated)
            described_.setLabelField(field, text);
        return;
    }
    described_.setNoteLine(row - labelFirstListRow, text);
}

} // namespace

DenseTable *makeLabelTable(nobject &obj)
{
    if (errorPending())
        return nullptr;
    auto table = std::make_unique<LabelTable>(obj);
    if (errorPending())
        return nullptr;
    table->fill();
    if (errorPending())
        return nullptr;
    table->setModifiedFlag(0);
    return table.release();
}

void installLabelViews()
{
    static LabelViews hook;
    installTableHook(&hook);
}

} // namespace zolvin
