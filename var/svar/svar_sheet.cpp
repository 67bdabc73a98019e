// svar_sheet.cpp: the "SVAR Options" sheet: the identifying restrictions (text or pattern
// matrices) and the optimization control of the structural VAR.
#include "var/svar/svar_sheet.h"

#include "var/svar/svar_results.h"

#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "var/var_dialogs_internal.h"
#include "var/var_object.h"

#include <array>

namespace zolvin {

namespace {

using platform::Transfer;

// The flags of the record's choices as the pages show them.
struct SVARPageFlags {
    int text = 1;
    int matrix = 0;
    int longRun = 0;
    int shortRun = 1;
    // Indexed like svarSheetStartKinds, not by start kind: index 1 is user specified, whose kind
    // is 3.
    std::array<int, 4> start{1, 0, 0, 0}; // fixed, user specified, uniform, normal
};

// The start kinds of the radios 3316, 3314, 3317, 3318.
constexpr std::array<int, 4> svarSheetStartKinds{svarStartFixed, svarStartUser, svarStartUniform,
                                                 svarStartNormal};

// "Identifying Restrictions": the text form or the pattern matrices.
class SVARRestrictPage final : public platform::PropertyPage {
public:
    // The page keeps references to the record and the flags, so both must outlive it. The two
    // pairs of radios switch the layout as they are clicked: 3303 and 3304 between text and
    // matrices, 3305 and 3306 between long run and short run.
    SVARRestrictPage(SVARTransfer &record, SVARPageFlags &flags)
        : PropertyPage("SVARrestrict"), record_(record), flags_(flags)
    {
        addCommand(3303, [this] { showTextForm(); });
        addCommand(3304, [this] { showMatrixForm(); });
        addCommand(3305, [this] { longRunLayout(true); });
        addCommand(3306, [this] { longRunLayout(false); });
    }

protected:
    bool SetupWindow() override
    {
        // The base set-up goes first, because showMatrixForm reads the state of radio 3305.
        if (!PropertyPage::SetupWindow())
            return false;
        if (flags_.matrix)
            showMatrixForm();
        else
            showTextForm();
        return true;
    }
    // The radios are bound to the flags, not to record.form, which runSVARPropertySheet works out
    // after OK.
    void exchange(Transfer &transfer) override
    {
        transfer.editWhole(3301, record_.restrictionText, 3599);
        transfer.editWhole(3302, record_.helpText, 3599);
        transfer.radio(3303, flags_.text);
        transfer.radio(3304, flags_.matrix);
        transfer.radio(3305, flags_.longRun);
        transfer.radio(3306, flags_.shortRun);
        transfer.editWhole(3307, record_.aName, 15);
        transfer.editWhole(3308, record_.bName, 15);
        transfer.editWhole(3309, record_.lrName, 15);
    }

private:
    // Hides the same controls that showMatrixForm shows. The two id lists must stay alike, or a
    // control would remain visible in the wrong form. The help text 3302 is in neither, so
    // switching leaves it alone.
    void showTextForm()
    {
        showControl(*this, 3301, true);
        for (int id : {3310, 3305, 3306, 3307, 3308, 3309, 3322, 3323, 3324})
            showControl(*this, id, false);
    }
    void showMatrixForm()
    {
        showControl(*this, 3301, false);
        for (int id : {3310, 3305, 3306, 3307, 3308, 3309, 3322, 3323, 3324})
            showControl(*this, id, true);
        // Showing the controls does not settle which name fields accept input, so the layout is
        // applied again from the long-run radio.
        longRunLayout(isControlChecked(*this, 3305));
    }
    void longRunLayout(bool longRun)
    {
        // A long-run pattern takes just the LR name; the short-run form takes the A and B names
        // instead.
        enableControl(*this, 3307, !longRun);
        enableControl(*this, 3308, !longRun);
        enableControl(*this, 3309, longRun);
    }

    SVARTransfer &record_;
    SVARPageFlags &flags_;
};

// "Optimization Control": sign normalization, iterations and starting values.
// The trace box and the implicit-form names are shown but bound to nothing.
class SVAROptimOptionPage final : public platform::PropertyPage {
public:
    SVAROptimOptionPage(SVARTransfer &record, SVARPageFlags &flags)
        : PropertyPage("SVARoptim"), record_(record), flags_(flags)
    {
    }

protected:
    void exchange(Transfer &transfer) override
    {
        transfer.check(3311, record_.signNormalization);
        transfer.editWhole(3313, record_.maxIterations, 15);
        transfer.editWhole(3315, record_.convergence, 15);
        // The ids are out of numeric order so that start[0] to start[3] line up with
        // svarSheetStartKinds.
        transfer.radio(3316, flags_.start[0]);
        transfer.radio(3314, flags_.start[1]);
        transfer.radio(3317, flags_.start[2]);
        transfer.radio(3318, flags_.start[3]);
        transfer.editWhole(3321, record_.fixedStart, 15);
    }

private:
    SVARTransfer &record_;
    SVARPageFlags &flags_;
};

class SVARPropertySheet final : public SVAROptionsSheet {
public:
    bool run(VAR &var, SVARTransfer &record) override
    {
        return runSVARPropertySheet(nullptr, record, var) == platform::buttonOk;
    }
};

} // namespace

// Translates the record's form and start kind into radio flags, runs the sheet, and translates
// them back after OK. On any other result those two fields keep their values.
int runSVARPropertySheet(platform::Window *parent, SVARTransfer &record, const VAR &var)
{
    registerVarDialogTemplates();
    SVARPageFlags flags;
    flags.matrix = record.form == 1 || record.form == 2 ? 1 : 0;
    flags.text = 1 - flags.matrix;
    flags.longRun = record.form == 2 ? 1 : 0;
    flags.shortRun = 1 - flags.longRun;
    // Clears the default choice of fixed start first; otherwise a start kind of 1 would leave both
    // the fixed and the uniform radio set.
    flags.start = {0, 0, 0, 0};
    for (std::size_t i = 0; i < svarSheetStartKinds.size(); ++i)
        if (svarSheetStartKinds[i] == record.startKind)
            flags.start[i] = 1;
    // The pages refer to flags, which is declared before the sheet and so is destroyed after it.
    platform::PropertySheet sheet(dialogParent(parent, var), "SVAR Options");
    sheet.addPage(new SVARRestrictPage(record, flags));
    sheet.addPage(new SVAROptimOptionPage(record, flags));
    const int result = sheet.Execute();
    if (result != platform::buttonOk)
        return result;
    // Text wins over the long-run flag, which may still be set from the hidden matrix controls:
    // text 1 with longRun 1 gives form 0, while text 0 with longRun 1 gives form 2.
    record.form = flags.text ? 0 : flags.longRun ? 2 : 1;
    // With no start flag set, the record keeps its earlier start kind.
    for (std::size_t i = 0; i < svarSheetStartKinds.size(); ++i)
        if (flags.start[i])
            record.startKind = svarSheetStartKinds[i];
    return result;
}

SVAROptionsSheet &defaultSVAROptionsSheet()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // and must not delete it.
    static SVARPropertySheet sheet;
    return sheet;
}

} // namespace zolvin
