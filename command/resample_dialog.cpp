// resample_dialog.cpp: the Resample dialog: NA handling, weights, the name pattern, the samples
// to draw from and to fill, and the block size; drawing without replacement turns the weights,
// the block size and the NA exclusions off.
#include "command/resample_dialog.h"

#include "command/command_interpreter.h"
#include "core/text/error_state.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

namespace zolvin {

namespace {

// Shows the Resample dialog over a caller's record and reports which button closed it. The
// template and the dialog class meet through the name "BootStrapGroup" and these control ids, so
// an id must agree in the template, in exchange and in the enabling code. Ticking the permute box
// forces the NA choice to include and greys out the options that do not apply. The form has to be
// installed before RESAMPLE can open it.
enum ResampleControl : int {
    excludeRadio = 3550,
    copyRowsRadio = 3551,
    weightEdit = 3552,
    patternEdit = 3553,
    inputSampleEdit = 3554,
    outputSampleEdit = 3555,
    blockEdit = 3556,
    includeRadio = 3557,
    permuteCheck = 3558,
};

// Edit limits, counting the terminating zero.
constexpr int shortField = 16;
// One place goes to the terminating zero, so 127 characters of sample text fit, and 15 in a short
// field.
constexpr int sampleField = 128;

// The dialog holds a reference to the record, not a copy, so the record must outlive it.
class BootStrapDialog final : public platform::Dialog {
public:
    explicit BootStrapDialog(ResampleDialogData &data)
        : Dialog(nullptr, "BootStrapGroup"), data_(data)
    {
        addCommand(permuteCheck, [this] { toggleWithoutReplacement(); });
    }

protected:
    bool SetupWindow() override
    {
        // The base class setup comes first, because enableDrawOptions looks the controls up by id.
        if (!Dialog::SetupWindow())
            return false;
        // A record that already has permute set opens with the four draw options greyed, without
        // waiting for a click.
        enableDrawOptions(data_.permute == 0);
        return true;
    }
    // Each line pairs one control with one field of the record; a new field needs a line here as
    // well as a control in the template.
    void exchange(platform::Transfer &transfer) override
    {
        transfer.check(permuteCheck, data_.permute);
        transfer.radio(includeRadio, data_.includeNA);
        transfer.radio(excludeRadio, data_.excludeNA);
        transfer.radio(copyRowsRadio, data_.copyNARows);
        transfer.edit(weightEdit, data_.weightName, shortField);
        transfer.edit(patternEdit, data_.namePattern, shortField);
        transfer.edit(inputSampleEdit, data_.inputSampleText, sampleField);
        transfer.edit(outputSampleEdit, data_.outputSampleText, sampleField);
        transfer.edit(blockEdit, data_.blockSize, shortField);
    }

private:
    // Drawing without replacement includes the NAs and takes no weights and
    // no blocks.
    void toggleWithoutReplacement()
    {
        auto *check = dynamic_cast<platform::Button *>(control(permuteCheck));
        // A missing check box counts as not ticked.
        const bool permute = check && check->isChecked();
        if (permute) {
            // The three radio buttons are set one by one, so the old choice is cleared explicitly.
            // Unticking the box later enables the others again but does not bring the former
            // choice back.
            setRadio(includeRadio, true);
            setRadio(excludeRadio, false);
            setRadio(copyRowsRadio, false);
        }
        enableDrawOptions(!permute);
    }
    void setRadio(int id, bool checked)
    {
        if (auto *button = dynamic_cast<platform::Button *>(control(id)))
            button->setChecked(checked);
    }
    void enableDrawOptions(bool enabled)
    {
        // The include radio, the name pattern and both samples stay usable, as they still apply
        // when drawing without replacement.
        for (int id : {weightEdit, blockEdit, excludeRadio, copyRowsRadio})
            if (platform::Window *field = control(id))
                field->enableWindow(enabled);
    }

    ResampleDialogData &data_;
};

// Rectangles are left, top, right, bottom: the weight field {144, 70, 270, 82} is 126 wide and 12
// high. The id -1 marks labels that no code looks up, and the buttons' ids 1 and 2 match the
// results for OK and Cancel.
platform::DialogTemplate bootStrapTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"BootStrapGroup", "Resample", {280, 230}, {}};
    form.controls = {
        {ControlKind::check, permuteCheck, "&Draw without replacement", {8, 6, 270, 16}},
        {ControlKind::staticText, -1, "NA handling", {8, 22, 270, 30}},
        {ControlKind::radio, includeRadio, "&Include NAs in draws", {16, 32, 270, 42}},
        {ControlKind::radio, excludeRadio, "&Exclude NAs from draws", {16, 44, 270, 54}},
        {ControlKind::radio,
         copyRowsRadio,
         "Exclude NAs from draws but copy NA &rows to output",
         {16, 56, 270, 66}},
        {ControlKind::staticText, -1, "&Weight series (optional):", {8, 72, 140, 82}},
        {ControlKind::edit, weightEdit, "", {144, 70, 270, 82}},
        {ControlKind::staticText, -1, "&Name for new series:", {8, 88, 140, 98}},
        {ControlKind::edit, patternEdit, "", {144, 86, 270, 98}},
        {ControlKind::staticText, -1, "&Sample to draw:", {8, 104, 140, 114}},
        {ControlKind::edit, inputSampleEdit, "", {144, 102, 270, 114}},
        {ControlKind::staticText, -1, "Sample to &fill:", {8, 120, 140, 130}},
        {ControlKind::edit, outputSampleEdit, "", {144, 118, 270, 130}},
        {ControlKind::staticText, -1, "&Block size:", {8, 136, 140, 146}},
        {ControlKind::edit, blockEdit, "", {144, 134, 270, 146}},
        {ControlKind::defaultButton, 1, "OK", {70, 200, 130, 216}},
        {ControlKind::pushButton, 2, "Cancel", {150, 200, 210, 216}}};
    return form;
}

} // namespace

int runResampleDialog(ResampleDialogData &data)
{
    // The refusal comes before a dialog is built, so the record is left untouched.
    if (!shouldShowDialog()) {
        setErrorCode(errBatchMode);
        return -1;
    }
    return executeDialog([&data] {
        // The dialog lives inside the lambda and is destroyed as soon as Execute has given its
        // result.
        BootStrapDialog dialog(data);
        return dialog.Execute();
    });
}

void installResampleDialogForm()
{
    // The template is registered before RESAMPLE gets the function that needs it.
    platform::registerDialogTemplate(bootStrapTemplate());
    installResampleDialog(&runResampleDialog);
}

} // namespace zolvin
