// table_edit_dialogs.cpp: the table editing dialogs: their templates, their records' transfer and
// the insert/delete dialog's answer to its mode radios.
#include "output/table_edit_dialogs.h"

#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace zolvin {

namespace {

using platform::ControlKind;

// Control ids tie a template's entry to the record field that `exchange` pairs with it, so an id
// changed here moves both sides together. Several ids serve two dialogs: 878 to 881 appear in the
// column width and number format forms, 905 and 907 in the insert/delete and line forms. Within
// one form each id must stay unique.
enum TableEditControl : int {
    teAllRadio = 878,
    teSelectedRadio = 879,
    teFirstField = 880,
    teLastField = 881,
    teWidthField = 882,
    teCharactersField = 883,
    teFixedCharactersRadio = 884,
    teFixedDecimalRadio = 885,
    teDecimalsField = 886,
    teNoChangeRadio = 887,
    teLeftRadio = 888,
    teRightRadio = 889,
    teCentreRadio = 890,
    teInsertRadio = 900,
    teDeleteRadio = 901,
    teColumnsRadio = 902,
    teRowsRadio = 903,
    teFirstCellLabel = 904,
    teFirstCellField = 905,
    teSecondLabel = 906,
    teSecondField = 907,
    teAddLineRadio = 910,
    teRemoveLineRadio = 911,
    teLineRowField = 912,
};

// Field sizes count the terminating zero.
constexpr int teAddressFieldSize = 13;
// Leaves 4 characters for typing, enough for the upper limit of 127 on both characters and
// decimals.
constexpr int teShortFieldSize = 5;
// Leaves 10 characters; the insert/delete and the line dialogs share it.
constexpr int teInsDelFieldSize = 11;

// Asked for at each dialog's construction, so the owner is the frame window of that moment rather
// than one remembered from start-up.
platform::Window *teMainWindow()
{
    return platform::shellWindows().frame;
}

// Binds the column width form to its record. The dialog keeps only a reference, so the record must
// outlive it.
class ColumnWidthDialog final : public platform::Dialog {
public:
    // The name must match the one `teColumnWidthTemplate` gives its form, since the name is all
    // that links the class to its layout.
    explicit ColumnWidthDialog(ColumnWidthDialogData &data)
        : Dialog(teMainWindow(), "COLUMNWIDTH"), data_(data)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.edit(teFirstField, data_.firstColumn, teAddressFieldSize);
        transfer.edit(teLastField, data_.lastColumn, teAddressFieldSize);
        transfer.edit(teWidthField, data_.width, teAddressFieldSize);
        // Each radio has an int of its own, so the record itself does not stop both from being set
        // or both from being 0; whoever fills it sets exactly one.
        transfer.radio(teAllRadio, data_.allColumns);
        transfer.radio(teSelectedRadio, data_.selected);
    }

private:
    ColumnWidthDialogData &data_;
};

// Serves two forms with one record. This works because `teNumberFormatTemplate` puts the same
// control ids on both, so `exchange` needs no branch on the form in use.
class NumbFormatDialog final : public platform::Dialog {
public:
    NumbFormatDialog(NumbFormatDialogData &data, bool justification)
        : Dialog(teMainWindow(), justification ? "JUSTIFY" : "NUMERICFORMAT"), data_(data)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The format radios and their fields are transferred for the justification form too,
        // because that form carries them as well. A control dropped from one form would need a
        // branch here.
        transfer.radio(teAllRadio, data_.allCells);
        transfer.radio(teSelectedRadio, data_.selectedCells);
        transfer.edit(teFirstField, data_.upperLeft, teAddressFieldSize);
        transfer.edit(teLastField, data_.lowerRight, teAddressFieldSize);
        transfer.edit(teCharactersField, data_.characters, teShortFieldSize);
        transfer.edit(teDecimalsField, data_.decimals, teShortFieldSize);
        transfer.radio(teFixedCharactersRadio, data_.fixedCharacters);
        transfer.radio(teFixedDecimalRadio, data_.fixedDecimal);
        transfer.radio(teNoChangeRadio, data_.noChange);
        transfer.radio(teRightRadio, data_.right);
        transfer.radio(teLeftRadio, data_.left);
        transfer.radio(teCentreRadio, data_.centre);
    }

private:
    NumbFormatDialogData &data_;
};

// Adds behaviour to the plain transfer: choosing Insert or Delete rewrites two labels and two
// fields, because the second field means a count in one mode and a cell address in the other.
class DInsDelDialog final : public platform::Dialog {
public:
    explicit DInsDelDialog(DInsDelDialogData &data)
        : Dialog(teMainWindow(), "DENSEINSDEL"), data_(data)
    {
        // Each radio reports under its own id, and the handler is told which mode that id stands
        // for.
        addCommand(teInsertRadio, [this] { modeChosen(true); });
        addCommand(teDeleteRadio, [this] { modeChosen(false); });
    }
    bool followsControls() const override { return true; }

protected:
    // `lastCell` is left out on purpose: it has no control and only feeds `modeChosen`, which puts
    // it into the second field.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(teInsertRadio, data_.insert);
        transfer.radio(teDeleteRadio, data_.remove);
        transfer.radio(teColumnsRadio, data_.columns);
        transfer.radio(teRowsRadio, data_.rows);
        transfer.edit(teFirstCellField, data_.firstCell, teInsDelFieldSize);
        transfer.edit(teSecondField, data_.second, teInsDelFieldSize);
    }

private:
    // Insert offers the first selected cell and a count of 1; Delete the selection's two corners.
    void modeChosen(bool insert)
    {
        // The cast gives null when the form has no such button, and the test below then leaves the
        // form as it is.
        auto *chosen =
            dynamic_cast<platform::Button *>(control(insert ? teInsertRadio : teDeleteRadio));
        // A command from a radio that is not checked must not rewrite the form, or the labels
        // could describe the mode that is not selected.
        if (!chosen || !chosen->isChecked())
            return;
        setLabel(teFirstCellLabel, insert ? "Insert at &cell:" : "&Delete from cell:");
        setLabel(teSecondLabel, insert ? "&Number to insert:" : "&to cell:");
        // Both values come from the record and not from what the fields show, so text typed before
        // a change of mode is replaced. With `firstCell` "B2" and `lastCell` "D5", Delete shows B2
        // and D5, and going back to Insert shows B2 and 1.
        setField(teFirstCellField, data_.firstCell);
        setField(teSecondField, insert ? std::string("1") : data_.lastCell);
    }
    // An id without a control changes nothing.
    void setLabel(int id, const char *text)
    {
        if (auto *label = dynamic_cast<platform::Control *>(control(id)))
            label->setText(text);
    }
    void setField(int id, const std::string &text)
    {
        if (auto *field = dynamic_cast<platform::Edit *>(control(id)))
            field->setFieldText(text);
    }

    DInsDelDialogData &data_;
};

// Reuses the two address ids of the insert/delete form, here for the first and last column of the
// line; the row has a field of its own.
class DLineDialog final : public platform::Dialog {
public:
    explicit DLineDialog(DLineDialogData &data) : Dialog(teMainWindow(), "TABLELINE"), data_(data)
    {
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(teAddLineRadio, data_.add);
        transfer.radio(teRemoveLineRadio, data_.remove);
        transfer.edit(teLineRowField, data_.row, teInsDelFieldSize);
        transfer.edit(teFirstCellField, data_.firstColumn, teInsDelFieldSize);
        transfer.edit(teSecondField, data_.lastColumn, teInsDelFieldSize);
    }

private:
    DLineDialogData &data_;
};

// Rectangles are left, top, right, bottom, so a corner of (30, 96) gives {30, 96, 80, 110}. The id
// 1 is also the result the run functions give for OK.
platform::ControlTemplate teOkButton(int x, int y)
{
    return {ControlKind::defaultButton, 1, "OK", {x, y, x + 50, y + 14}};
}

// Same size as the OK button, so equal y values line the two up.
platform::ControlTemplate teCancelButton(int x, int y)
{
    return {ControlKind::pushButton, 2, "Cancel", {x, y, x + 50, y + 14}};
}

platform::DialogTemplate teColumnWidthTemplate()
{
    platform::DialogTemplate form{"COLUMNWIDTH", "Column Width", {200, 120}, {}};
    // Static texts that no code looks up take the id -1; controls named in `exchange` need their
    // real ids.
    form.controls = {
        {ControlKind::radio, teAllRadio, "&All columns", {8, 8, 90, 18}},
        {ControlKind::radio, teSelectedRadio, "&Selected:", {8, 22, 60, 32}},
        {ControlKind::edit, teFirstField, "", {62, 20, 102, 32}},
        {ControlKind::staticText, -1, "to", {106, 22, 118, 32}},
        {ControlKind::edit, teLastField, "", {120, 20, 160, 32}},
        {ControlKind::staticText, -1, "Width:", {8, 44, 50, 54}},
        {ControlKind::edit, teWidthField, "", {62, 42, 102, 54}},
        {ControlKind::staticText,
         -1,
         "Width is measured in number of numeric characters.",
         {8, 62, 192, 82}},
        teOkButton(30, 96),
        teCancelButton(120, 96),
    };
    return form;
}

// The flag changes the name, the caption and the text of the first format radio. Ids and positions
// stay equal, which `NumbFormatDialog` relies on.
platform::DialogTemplate teNumberFormatTemplate(bool justification)
{
    platform::DialogTemplate form{justification ? "JUSTIFY" : "NUMERICFORMAT",
                                  justification ? "Justification" : "Number Format",
                                  {230, 170},
                                  {}};
    // The format and justification choices are separate radio groups, each headed by a static text
    // that stands between them in the list.
    form.controls = {
        {ControlKind::radio, teAllRadio, "&All cells", {8, 8, 90, 18}},
        {ControlKind::radio, teSelectedRadio, "&Selected cells:", {8, 22, 80, 32}},
        {ControlKind::edit, teFirstField, "", {84, 20, 124, 32}},
        {ControlKind::staticText, -1, "to", {128, 22, 140, 32}},
        {ControlKind::edit, teLastField, "", {142, 20, 182, 32}},
        {ControlKind::edit, teCharactersField, "", {100, 46, 130, 58}},
        {ControlKind::edit, teDecimalsField, "", {100, 62, 130, 74}},
        {ControlKind::staticText, -1, "Format", {8, 38, 90, 46}},
        {ControlKind::radio,
         teFixedCharactersRadio,
         justification ? "&Fixed digits:" : "&Fixed characters",
         {8, 48, 96, 58}},
        {ControlKind::radio, teFixedDecimalRadio, "Fixed &decimal:", {8, 64, 96, 74}},
        {ControlKind::staticText, -1, "Justification", {8, 82, 90, 90}},
        {ControlKind::radio, teNoChangeRadio, "&No change", {8, 92, 70, 102}},
        {ControlKind::radio, teRightRadio, "&Right", {74, 92, 120, 102}},
        {ControlKind::radio, teLeftRadio, "&Left", {124, 92, 170, 102}},
        {ControlKind::radio, teCentreRadio, "&Center", {174, 92, 222, 102}},
        teOkButton(40, 146),
        teCancelButton(140, 146),
    };
    return form;
}

// Both labels have ids because `modeChosen` rewrites them. They start with the Insert wording, so
// a change to that text belongs in both places.
platform::DialogTemplate teInsDelTemplate()
{
    platform::DialogTemplate form{"DENSEINSDEL", "Insert-Delete", {200, 120}, {}};
    // Insert/Delete and Columns/Rows are two independent choices; the empty static text stands
    // between the pairs in the list.
    form.controls = {
        {ControlKind::radio, teInsertRadio, "&Insert", {8, 8, 70, 18}},
        {ControlKind::radio, teDeleteRadio, "&Delete", {8, 22, 70, 32}},
        {ControlKind::staticText, -1, "", {80, 8, 82, 32}},
        {ControlKind::radio, teColumnsRadio, "&Columns", {100, 8, 170, 18}},
        {ControlKind::radio, teRowsRadio, "&Rows", {100, 22, 170, 32}},
        {ControlKind::staticText, teFirstCellLabel, "Insert at &cell:", {8, 42, 100, 52}},
        {ControlKind::edit, teFirstCellField, "", {104, 40, 160, 52}},
        {ControlKind::staticText, teSecondLabel, "&Number to insert:", {8, 58, 100, 68}},
        {ControlKind::edit, teSecondField, "", {104, 56, 160, 68}},
        teOkButton(30, 96),
        teCancelButton(120, 96),
    };
    return form;
}

// The labels here stay fixed, so none of them needs an id.
platform::DialogTemplate teLineTemplate()
{
    platform::DialogTemplate form{"TABLELINE", "Horizontal Lines", {200, 120}, {}};
    form.controls = {
        {ControlKind::radio, teAddLineRadio, "&Add line", {8, 8, 80, 18}},
        {ControlKind::radio, teRemoveLineRadio, "&Remove line", {8, 22, 80, 32}},
        {ControlKind::staticText, -1, "Row:", {8, 42, 60, 52}},
        {ControlKind::edit, teLineRowField, "", {64, 40, 110, 52}},
        {ControlKind::staticText, -1, "From column:", {8, 58, 60, 68}},
        {ControlKind::edit, teFirstCellField, "", {64, 56, 110, 68}},
        {ControlKind::staticText, -1, "to", {114, 58, 126, 68}},
        {ControlKind::edit, teSecondField, "", {130, 56, 176, 68}},
        teOkButton(30, 96),
        teCancelButton(120, 96),
    };
    return form;
}

} // namespace

// The dialog lives only for this call, while the caller's record remains to be read afterwards.
int runColumnWidthDialog(ColumnWidthDialogData &data)
{
    ColumnWidthDialog dialog(data);
    return dialog.Execute();
}

// The flag selects only the form; the caller decides which fields of the shared record to use.
int runNumbFormatDialog(NumbFormatDialogData &data, bool justification)
{
    NumbFormatDialog dialog(data, justification);
    return dialog.Execute();
}

// `lastCell` must be filled beforehand, or choosing Delete empties the second field.
int runDInsDelDialog(DInsDelDialogData &data)
{
    DInsDelDialog dialog(data);
    return dialog.Execute();
}

int runDLineDialog(DLineDialogData &data)
{
    DLineDialog dialog(data);
    return dialog.Execute();
}

// Has to run before the first dialog is opened, since the dialogs refer to their forms by name.
// The number format builder is called twice, once for each name it can produce.
void installTableEditDialogs()
{
    platform::registerDialogTemplate(teColumnWidthTemplate());
    platform::registerDialogTemplate(teNumberFormatTemplate(false));
    platform::registerDialogTemplate(teNumberFormatTemplate(true));
    platform::registerDialogTemplate(teInsDelTemplate());
    platform::registerDialogTemplate(teLineTemplate());
}

} // namespace zolvin
