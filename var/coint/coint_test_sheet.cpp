// coint_test_sheet.cpp: the "Johansen Cointegration Test" sheet of a VAR's test and the test's
// settings moved to and from its record.
#include "var/coint/coint_test_sheet.h"

#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "output/text_object.h"
#include "platform/ui/busy.h"
#include "platform/ui/property_sheet.h"
#include "var/coint/johansen.h"
#include "var/var_dialogs_internal.h"
#include "var/var_lists.h"
#include "var/var_object.h"

#include <cstdio>
#include <string_view>

namespace zolvin {

namespace {

using platform::Transfer;

// The case codes of the sheet's flags A, B, C, D, E and the summary.
constexpr std::array<int, 6> cointSheetCaseCodes{johansenCaseA, johansenCaseB, johansenCaseC,
                                                 johansenCaseD, johansenCaseE, 5};

// Both directions of the transfer pass through here, so the settings hold the exogenous text
// upper-cased and without its constant term whichever way it came; the trend case decides about
// the constant instead.
std::string cointSheetWithoutConstant(const std::string &text)
{
    vstring words = vstring(std::string_view(text)).upperCased();
    removeConstantTerm(words);
    return words.toStdString();
}

// The page base of the sheet: refreshed after set-up and on activation; its
// controls read into the record when it stops being active.
class CointOptPage : public platform::PropertyPage {
public:
    CointOptPage(const char *templateName, std::string title, CointTestTransfer &record)
        : PropertyPage(templateName, std::move(title)), record_(record)
    {
    }
    virtual void refresh() {}
    void SetActive() override { refresh(); }
    // Always lets the page go: the typed texts are stored as they stand and turned into numbers
    // only in readDialogRecord.
    bool KillActive() override
    {
        storeRecord();
        return true;
    }

protected:
    bool SetupWindow() override
    {
        // refresh works on the page's controls, so the base set-up has to succeed before it runs.
        if (!PropertyPage::SetupWindow())
            return false;
        refresh();
        return true;
    }

    // The caller's record, shared by the pages of one sheet and written through this reference, so
    // it has to outlive them.
    CointTestTransfer &record_;
};

// "Cointegration Test Specification:": the trend case, the exogenous series and the lags.
class CointExogPage final : public CointOptPage {
public:
    explicit CointExogPage(CointTestTransfer &record) : CointOptPage("CointExog", {}, record) {}

protected:
    void exchange(Transfer &transfer) override
    {
        // The flags go by position, not by case code: control 3159 with flag 0 is case A, whose
        // code is 3. cointSheetCaseCodes does the translation.
        for (int i = 0; i < 5; ++i)
            transfer.radio(3159 + i, record_.trendRadio[static_cast<std::size_t>(i)]);
        transfer.radio(3150, record_.trendRadio[5]);
        transfer.editWhole(3151, record_.exogenous, 127);
        transfer.editWhole(3152, record_.lags, 127);
    }
};

// "VEC Restrictions" of the test: the restriction text and the iteration controls.
class CointRestrictPage final : public CointOptPage {
public:
    CointRestrictPage(CointTestTransfer &record, const VAR &var)
        : CointOptPage("VARRestrictPage", "VEC Restrictions", record), var_(var)
    {
        // The click is stored first because refresh decides from the record, not from the check
        // box; in the other order the controls would follow the previous state.
        addCommand(3158, [this] {
            storeRecord();
            refresh();
        });
    }

    void refresh() override
    {
        showRestrictionHelp();
        const bool impose = record_.imposeRestrictions != 0;
        // The check box 3158 stays out of this list, as disabling it would leave no way to switch
        // the restrictions back on.
        for (int id : {3153, 3154, 3155, 3173, 3170, 3171, 3172})
            enableControl(*this, id, impose);
    }

protected:
    void exchange(Transfer &transfer) override
    {
        transfer.check(3158, record_.imposeRestrictions);
        transfer.editWhole(3153, record_.restrictionText, 2399);
        transfer.editWhole(3154, record_.maxIterations, 15);
        transfer.editWhole(3155, record_.convergence, 15);
    }

private:
    void showRestrictionHelp()
    {
        // Built anew on each refresh because the text depends on the impose flag; the token count
        // of the endogenous text gives the number of series.
        TextObject help;
        writeCointRestrictionHelp(help, record_.imposeRestrictions,
                                  var_.endogenousText.upperCased(),
                                  command(var_.endogenousText).countTokens());
        std::string text;
        help.copyTextTo(text);
        setControlText(*this, 3156, text);
    }

    const VAR &var_;
};

} // namespace

int runCointTestPropertySheet(platform::Window *parent, CointTestTransfer &record,
                              int allowRestrictions, const VAR &var)
{
    registerVarDialogTemplates();
    platform::PropertySheet sheet(parent ? parent : platform::shellWindows().frame,
                                  "Johansen Cointegration Test");
    sheet.addPage(new CointExogPage(record));
    // Without the second page nothing here writes the record's restriction fields, so they come
    // back as they went in.
    if (allowRestrictions != 0)
        sheet.addPage(new CointRestrictPage(record, var));
    return sheet.Execute();
}

void Johansen::fillDialogRecord(CointTestTransfer &record, const TextObject *restrictionText)
{
    record = CointTestTransfer();
    exogenousText = cointSheetWithoutConstant(exogenousText);
    record.exogenous = dialogCaseText(exogenousText);
    record.lags = dialogCaseText(lagText);
    // Without a restriction text the impose flag keeps the 0 of the fresh record, even when
    // restrict is set.
    if (restrictionText) {
        restrictionText->copyTextTo(record.restrictionText);
        record.imposeRestrictions = restrict != 0 ? 1 : 0;
    }
    // A fresh record has case C's flag set; clearing it leaves exactly one flag after the choice
    // below. Trend case 4 (B) matches position 1 and gives 0 1 0 0 0 0.
    record.trendRadio = {0, 0, 0, 0, 0, 0};
    std::size_t chosen = 2;
    for (std::size_t i = 0; i < cointSheetCaseCodes.size(); ++i)
        if (cointSheetCaseCodes[i] == trendCase)
            chosen = i;
    record.trendRadio[chosen] = 1;
    record.maxIterations = formatInt(maxIterations).toStdString();
    char digits[64];
    std::snprintf(digits, sizeof digits, "%.10g", convergence);
    record.convergence = digits;
}

bool Johansen::readDialogRecord(const CointTestTransfer &record,
                                std::unique_ptr<TextObject> &restrictionText)
{
    if (errorPending())
        return false;
    exogenousText = cointSheetWithoutConstant(record.exogenous);
    lagText = record.lags;
    if (record.imposeRestrictions != 0) {
        if (!restrictionText)
            restrictionText = std::make_unique<TextObject>();
        // Only a text with something besides blanks, tabs and line ends replaces the stored one,
        // so an empty edit does not wipe earlier restrictions.
        if (record.restrictionText.find_first_not_of(" \t\r\n") != std::string::npos) {
            (void)restrictionText->setText(record.restrictionText);
            restrict = 1;
        }
    } else {
        restrict = 0;
    }
    // Minus one marks "no choice", since 0 is itself a code (case C). The first flag set wins:
    // flag 3 gives code 1, case D.
    int chosen = -1;
    for (std::size_t i = 0; i < cointSheetCaseCodes.size() && chosen < 0; ++i)
        if (record.trendRadio[i] != 0)
            chosen = cointSheetCaseCodes[i];
    if (chosen < 0) {
        setErrorWithText(errInternal, vstring(), vstring("no trend case chosen"));
        return false;
    }
    trendCase = chosen;
    maxIterations = toInt(record.maxIterations);
    convergence = toNumber(record.convergence);
    return true;
}

} // namespace zolvin
