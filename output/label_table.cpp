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
constexpr int labelFirstListRow = 7;   // the remarks and history begin here
constexpr int labelCaptionFlags = 0x03; // right justified, read only
constexpr int labelTitleFlags = 0x05;   // centred, read only
constexpr int labelReadOnlyFlags = 0x01;
constexpr int labelSpanningRow = 0x20;
constexpr int labelTableKind = 7;

// The label view's table: a plain table of the label view's kind.
class LabelTable final : public DenseTable {
public:
    explicit LabelTable(int rows) : DenseTable(2, rows, labelValueWidth, false)
    {
        setKindCode(labelTableKind);
    }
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

} // namespace

DenseTable *makeLabelTable(nobject &obj)
{
    if (errorPending())
        return nullptr;
    const nobLabel *label = obj.labelRecord();
    const int remarks = label ? label->remarks.count() : 0;
    const int history = label ? label->history.count() : 0;
    const int rows = std::max(labelMinimumRows, labelFirstListRow + remarks + 1 + history + 1);
    auto table = std::make_unique<LabelTable>(rows);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, labelCaptionWidth);
    table->setColumnWidth(1, labelValueWidth);
    table->setShowGrid(true);
    table->setFixedTopRow(true);
    table->setRuleAfterRow(0);
    table->setRowFlags(0, labelSpanningRow);
    const std::string title = titleWord(typeNameOf(obj)) + " Description";
    table->setTitle(vstring(title.c_str()));
    (void)table->setTextWithFlags(0, 0, vstring(title.c_str()), labelTitleFlags);
    const vstring name = obj.name();
    const struct {
        const char *caption;
        vstring value;
        int flags;
    } fields[] = {
        {"Name: ", name.length() == 0 ? vstring("Untitled") : name, 0},
        {labelDisplayNameCaption, obj.labelField(labelDisplayName), 0},
        {"Last Update: ", obj.labelField(labelLastUpdated), labelReadOnlyFlags},
        {"Description: ", obj.labelField(labelDescription), 0},
        {"Source: ", obj.labelField(labelSource), 0},
        {"Units: ", obj.labelField(labelUnits), 0},
        {"Remarks: ", vstring(), 0}};
    int row = 1;
    for (const auto &field : fields) {
        (void)table->setTextWithFlags(0, row, vstring(field.caption), labelCaptionFlags);
        if (field.value.length() > 0)
            (void)table->setTextWithFlags(1, row, field.value, field.flags);
        ++row;
    }
    // Remarks from row 7, an empty line, then the history.
    for (int i = 0; i < remarks; ++i)
        (void)table->setTextWithFlags(1, labelFirstListRow + i, label->remarks.at(i), 0);
    for (int i = 0; i < history; ++i) {
        const int at = labelFirstListRow + remarks + 1 + i;
        if (i == 0)
            (void)table->setTextWithFlags(0, at, vstring("History: "), labelCaptionFlags);
        (void)table->setTextWithFlags(1, at, label->history.at(i), 0);
    }
    table->setModifiedFlag(0);
    return table.release();
}

void installLabelViews()
{
    static LabelViews hook;
    installTableHook(&hook);
}

} // namespace zolvin
