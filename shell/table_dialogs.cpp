// table_dialogs.cpp: the copy precision and table title dialogs over their templates.
#include "shell/table_dialogs.h"

#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace zolvin {

namespace {

// The same ids tie the buttons built in `copyFormatTemplate` to the record fields in `exchange`,
// so the two places must keep using these constants.
constexpr int formattedRadio = 870;
constexpr int unformattedRadio = 871;

// `CopyDialog`: the two radio buttons over the record.
class CopyDialog final : public platform::Dialog {
public:
    CopyDialog(platform::Window *parent, CopyDialogData &data)
        : Dialog(parent, "CopyFormat"), data_(data)
    {
    }

protected:
    // Binds each radio button to its own int of the record; the choice therefore ends up in the
    // caller's `CopyDialogData`, not in the dialog.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.radio(formattedRadio, data_.formatted);
        transfer.radio(unformattedRadio, data_.unformatted);
    }

private:
    // Held by reference, so the record must outlive the dialog; `runCopyDialog` declares it first
    // for that reason.
    CopyDialogData &data_;
};

platform::DialogTemplate copyFormatTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"CopyFormat", "Copy Precision", {230, 76}, {}};
    form.controls = {{ControlKind::radio,
                      formattedRadio,
                      "&Formatted - Copy numbers as they appear in table",
                      {8, 8, 222, 20}},
                     {ControlKind::radio,
                      unformattedRadio,
                      "&Unformatted - Copy numbers at highest precision ",
                      {8, 24, 222, 36}},
                     {ControlKind::defaultButton, 1, "OK", {50, 52, 110, 66}},
                     {ControlKind::pushButton, 2, "Cancel", {120, 52, 180, 66}}};
    return form;
}

platform::DialogTemplate tableTitleTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"TableTitle", "Table Title", {240, 60}, {}};
    form.controls = {{ControlKind::staticText, 100, "Title", {8, 6, 232, 16}},
                     {ControlKind::edit, platform::OneEdit::fieldId, "", {8, 18, 232, 30}},
                     {ControlKind::defaultButton, 1, "OK", {60, 38, 120, 52}},
                     {ControlKind::pushButton, 2, "Cancel", {130, 38, 190, 52}}};
    return form;
}

} // namespace

bool runCopyDialog(platform::Window *parent, CopyPrecision defaultChoice, CopyPrecision &chosen)
{
    // Both fields start at 0 and exactly one is set to 1, so the dialog opens with a single button
    // marked.
    CopyDialogData data;
    (defaultChoice == CopyPrecision::formatted ? data.formatted : data.unformatted) = 1;
    CopyDialog dialog(parent, data);
    if (dialog.Execute() != platform::buttonOk)
        return false;
    // Written only after OK; on any other answer the caller's `chosen` keeps its value.
    chosen = data.unformatted ? CopyPrecision::unformatted : CopyPrecision::formatted;
    return true;
}

bool runTableTitleDialog(platform::Window *parent, std::string &title)
{
    // The limit handed over is 513, one more than the 512 characters of the longest title.
    platform::OneEdit dialog(parent, "TableTitle", maxTableTitle + 1, title);
    if (dialog.Execute() != platform::buttonOk)
        return false;
    title = dialog.text();
    return true;
}

// Must run before either dialog is opened, because the dialogs refer to their templates only by
// the names "CopyFormat" and "TableTitle".
void installTableDialogs()
{
    platform::registerDialogTemplate(copyFormatTemplate());
    platform::registerDialogTemplate(tableTitleTemplate());
}

} // namespace zolvin
