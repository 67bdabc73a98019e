// var_spec_sheet.cpp: the "VAR Specification" sheet: its record, its three pages and the sheet
// the Estimate loop asks.
#include "var/var_spec_sheet.h"

#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/current_workfile_hook.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/number_text.h"
#include "output/text_object.h"
#include "platform/ui/controls.h"
#include "platform/ui/property_sheet.h"
#include "var/johansen_spec.h"
#include "var/var_dialogs_internal.h"
#include "var/var_lists.h"
#include "var/var_object.h"
#include "workfile/store/workfile.h"

#include <string_view>

namespace zolvin {

namespace {

using platform::Transfer;

// The trend codes of cases 1 .. 5.
constexpr std::array<int, 5> specTrendCodes{3, 4, 0, 1, 2};

// The workfile's current sample text; empty without one.
vstring specSheetSampleText()
{
    // Both the workfile and its sample are tested, since either may be absent. An empty result
    // then leaves the specification's sample text empty in applySpecificationRecord.
    if (const workfile *wf = currentWorkfile(); wf && wf->currentSample())
        return wf->currentSample()->text();
    return vstring();
}

// The text without its "C" words, each word followed by one blank.
std::string specWithoutConstant(const std::string &text)
{
    // Upper-casing comes first so that a typed "c" is met in the same form as "C". The result is
    // therefore upper case, and callers that show it put it back into dialog case.
    vstring words = vstring(std::string_view(text)).upperCased();
    removeConstantTerm(words);
    return words.toStdString();
}

// Counts words as the command tokenizer splits them. The rank check takes its k from here and the
// sheet its limit on endogenous names, so both see the same number.
int specTokenCount(const std::string &text)
{
    command words(vstring(std::string_view(text)).upperCased());
    return words.countTokens();
}

// The leading digits' value; 0 when none.
int specLeadingInteger(const std::string &text)
{
    // Blanks and tabs are skipped, then digits are read up to the first other character: "2 x"
    // gives 2, while "-1" and "" give 0, which the rank check refuses.
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    long value = 0;
    // The bound stops the loop once the value has nine digits: 99999999 may still grow to
    // 999999999, which fits an int, and further digits are ignored.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && value < 100000000; ++at)
        value = value * 10 + (text[at] - '0');
    return static_cast<int>(value);
}

// The help of the VEC restrictions for the endogenous names typed.
std::string specRestrictionHelp(const std::string &endogenous, int impose)
{
    // The names are passed upper-cased with their count, and the text is copied out before the
    // local help object goes away.
    const vstring names = vstring(std::string_view(endogenous)).upperCased();
    TextObject help;
    writeCointRestrictionHelp(help, impose, names, specTokenCount(endogenous));
    std::string text;
    help.copyTextTo(text);
    return text;
}

// The page base of the sheet: refreshed after set-up and on activation; its
// controls read into the record when it stops being active.
class VAROptPage : public platform::PropertyPage {
public:
    // The page keeps a reference, not a copy, so the record has to outlive the sheet that holds
    // the page.
    VAROptPage(const char *templateName, VARSpecTransfer &record)
        : PropertyPage(templateName), record_(record)
    {
    }
    virtual void refresh() = 0;
    void SetActive() override { refresh(); }
    bool KillActive() override
    {
        // Storing on leaving lets the next page's refresh, which reads the shared record, see what
        // was just entered here.
        storeRecord();
        return true;
    }

protected:
    bool SetupWindow() override
    {
        // The base set-up runs before refresh because refresh works on the page's controls. If it
        // fails, no control is touched.
        if (!PropertyPage::SetupWindow())
            return false;
        refresh();
        return true;
    }
    void loadRecord()
    {
        // The derived page's exchange lists its controls once, and the transfer's direction
        // decides which way the values go. Here the record overwrites the controls.
        Transfer transfer(*this, Transfer::Direction::toControls);
        exchange(transfer);
    }

    // Shared by the three pages: the type chosen on "Basics" decides what the other two enable,
    // and the endogenous names typed there feed the restriction help.
    VARSpecTransfer &record_;
};

// "Basics": VAR or VEC, the lists, the lags and the sample.
class VARVECSpecPage final : public VAROptPage {
public:
    explicit VARVECSpecPage(VARSpecTransfer &record)
        : VAROptPage("VARVECSpecPage", record), vec_(record.vectorErrorCorrection != 0)
    {
        // The flag is set before refresh, because refresh picks the exogenous text and the
        // captions by vec_ and not by the radio fields of the record.
        addCommand(703, [this] {
            vec_ = false;
            refresh();
        });
        addCommand(704, [this] {
            vec_ = true;
            refresh();
        });
    }

    // A VAR's exogenous list begins with exactly one "C"; a VEC's has none.
    void refresh() override
    {
        // The controls are read first, otherwise loadRecord at the end would overwrite anything
        // typed since the last store.
        storeRecord();
        // Removing the constant before adding it keeps repeated refreshes from piling up "C"
        // words: "X C" becomes "C X" for a VAR and just "X" after switching to a VEC.
        const std::string rest = specWithoutConstant(record_.exogenous);
        record_.exogenous = dialogCaseText(vec_ ? rest : "C " + rest);
        setControlText(*this, 709, vec_ ? "Do NOT include C or Trend in VEC's" : "");
        setControlText(*this, 710,
                       vec_ ? "&Lag Intervals for D( Endogenous ):"
                            : "&Lag Intervals for Endogenous:");
        loadRecord();
    }

protected:
    void exchange(Transfer &transfer) override
    {
        // The two radio fields mirror each other as 0 or 1. Each edit limit is one less than the
        // capacity noted beside its field in the record.
        transfer.radio(703, record_.unrestrictedVar);
        transfer.radio(704, record_.vectorErrorCorrection);
        transfer.editWhole(700, record_.endogenous, 1023);
        transfer.editWhole(701, record_.exogenous, 255);
        transfer.editWhole(705, record_.lags, 127);
        transfer.editWhole(706, record_.sample, 511);
    }

private:
    bool vec_; // the type chosen on this page
};

// "Cointegration": the rank and the trend case, for a VEC only.
class CointSpecPage final : public VAROptPage {
public:
    explicit CointSpecPage(VARSpecTransfer &record) : VAROptPage("CointSpecPage", record) {}

    void refresh() override
    {
        // The type comes from the record, where "Basics" has stored it, so switching type there
        // takes effect when this page is next activated.
        const bool var = record_.unrestrictedVar != 0;
        setControlText(*this, 3190, "Options do not apply to Unrestricted VAR");
        showControl(*this, 3190, var);
        for (int id : {3183, 3164, 3165})
            showControl(*this, id, !var);
        // The range covers the five trend radios from 3159 and the count edit 3164, so for a VAR
        // the edit is disabled as well as hidden.
        for (int id = 3159; id <= 3183; ++id)
            enableControl(*this, id, !var);
    }

protected:
    void exchange(Transfer &transfer) override
    {
        // Index i stands for trend case i + 1: control 3162 is index 3, hence case 4.
        // trendCodeOfRecord relies on this order.
        for (int i = 0; i < 5; ++i)
            transfer.radio(3159 + i, record_.trendRadio[static_cast<std::size_t>(i)]);
        transfer.editWhole(3164, record_.cointegratingCount, 5);
    }
};

// "VEC Restrictions": the restriction text and the iteration controls of
// restricted estimation, with the help for the endogenous names.
class VARRestrictPage final : public VAROptPage {
public:
    explicit VARRestrictPage(VARSpecTransfer &record) : VAROptPage("VARRestrictPage", record)
    {
        // The new state of the check box must reach the record before refresh, which decides from
        // imposeRestrictions what to enable.
        addCommand(3158, [this] {
            storeRecord();
            refresh();
        });
    }

    void refresh() override
    {
        const bool vec = record_.vectorErrorCorrection != 0;
        // Both conditions are needed, since a record can keep imposeRestrictions at 1 while the
        // type is VAR. A VEC with the box cleared still shows the help and leaves the box usable,
        // with the restriction controls disabled.
        const bool impose = vec && record_.imposeRestrictions != 0;
        setControlText(*this, 3156,
                       vec ? specRestrictionHelp(record_.endogenous, record_.imposeRestrictions)
                           : "\r\n      Options do not apply to Unrestricted VARs");
        for (int id : {3158, 3169})
            enableControl(*this, id, vec);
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
};

} // namespace

// The first set flag wins: {0, 0, 0, 1, 0} stops at index 3 and gives code 1. The fallback 0 is
// also the code of case 3, which matches the fallback of trendCaseOfCode.
int trendCodeOfRecord(const VARSpecTransfer &record)
{
    for (std::size_t i = 0; i < specTrendCodes.size(); ++i)
        if (record.trendRadio[i] != 0)
            return specTrendCodes[i];
    return 0;
}

// The inverse search over the same table: code 4 sits at index 1 and gives case 2. The result lies
// in 1 .. 5 for any input, which fillSpecificationRecord needs when it turns it into an index.
int trendCaseOfCode(int trendCode)
{
    for (std::size_t i = 0; i < specTrendCodes.size(); ++i)
        if (specTrendCodes[i] == trendCode)
            return static_cast<int>(i) + 1;
    return 3;
}

void fillSpecificationRecord(const VAR &var, const VarSpecification &specification,
                             VARSpecTransfer &record)
{
    // The record is reset first because some fields are filled conditionally. Restriction text
    // left from an earlier use would otherwise survive when neither source below has one.
    record = VARSpecTransfer();
    const bool vec = specification.kind == 1;
    record.unrestrictedVar = vec ? 0 : 1;
    record.vectorErrorCorrection = vec ? 1 : 0;
    record.endogenous = dialogCaseText(specification.endogenousText.toStdString());
    const std::string exogenous = specification.exogenousText.toStdString();
    record.exogenous = dialogCaseText(vec ? specWithoutConstant(exogenous) : exogenous);
    record.lags = specification.lagText.toStdString();
    record.sample = applyOutputCase(specification.sampleText).toStdString();
    // The defaults are built even when the VAR keeps settings, so that the reference below has a
    // local object to bind to for the rest of the function.
    const JohansenSpec defaults(&var);
    const JohansenSpec *kept = var.johansenSpec.get();
    const JohansenSpec &settings = kept ? *kept : defaults;
    // A specification asked before carries its own settings; the VAR's otherwise.
    int trendCode = kept ? kept->trendCase : 0;
    VecEstimationSettings relation{
        settings.restrict, settings.maxIterations, settings.convergence, {}};
    if (specification.vecSettings) {
        // The trend code and the relation settings are replaced together, so the sheet does not
        // mix an earlier answer with the VAR's kept settings.
        trendCode = specification.trendCase;
        relation = *specification.vecSettings;
    }
    record.trendRadio = {0, 0, 0, 0, 0};
    // Subtracting 1 turns case 1 .. 5 into index 0 .. 4. Code 1, for instance, is case 4 and sets
    // the fourth flag.
    record.trendRadio[static_cast<std::size_t>(trendCaseOfCode(trendCode) - 1)] = 1;
    record.imposeRestrictions = relation.restrict != 0 ? 1 : 0;
    // An iteration limit that was kept or answered before is shown as an integer; a default one
    // goes through the general number format.
    record.maxIterations =
        (kept || specification.vecSettings ? formatInt(relation.maxIterations)
                                           : formatNumber(relation.maxIterations))
            .toStdString();
    record.convergence = formatNumber(relation.convergence).toStdString();
    record.cointegratingCount = formatInt(specification.cointCount).toStdString();
    // The test is for presence, not for content: a text the user cleared in an earlier round stays
    // cleared and does not fall back to the VAR's stored restrictions.
    if (specification.vecSettings && specification.vecSettings->restrictionText)
        record.restrictionText = *specification.vecSettings->restrictionText;
    else if (var.cointRestrictionText)
        var.cointRestrictionText->copyTextTo(record.restrictionText);
}

bool checkSpecificationRecord(const VARSpecTransfer &record)
{
    // An error already pending fails the check and is left as it is, not replaced by one of the
    // messages below.
    if (errorPending())
        return false;
    if (record.vectorErrorCorrection == 0)
        return true;
    const int k = specTokenCount(record.endogenous);
    if (k <= 1) {
        setErrorWithCStrings(errMessageInSubject, "VEC specification requires at least 2 series.",
                             nullptr);
        return false;
    }
    const int r = specLeadingInteger(record.cointegratingCount);
    // With "X Y Z" k is 3, so counts 1 and 2 pass while 0, 3 and an empty edit fail. The test for
    // k above comes first because with a single series no r could satisfy this one.
    if (r <= 0 || r >= k) {
        setErrorCode(errCointegrationCount);
        return false;
    }
    return true;
}

void applySpecificationRecord(const VARSpecTransfer &record, VarSpecification &specification)
{
    const bool vec = record.vectorErrorCorrection != 0;
    specification.kind = vec ? 1 : 0;
    specification.endogenousText = vstring(std::string_view(record.endogenous)).upperCased();
    specification.lagText = vstring(std::string_view(record.lags));
    const std::string exogenous = vec ? specWithoutConstant(record.exogenous) : record.exogenous;
    specification.exogenousText = vstring(std::string_view(exogenous)).upperCased();
    specification.sampleText = vstring(std::string_view(record.sample)).upperCased();
    // A blank sample is replaced by the workfile's current one, so the specification carries an
    // explicit text whenever a workfile sample exists.
    if (specification.sampleText.trimmed().isEmpty())
        specification.sampleText = specSheetSampleText();
    if (!vec) {
        // Dropping the settings matters because fillSpecificationRecord takes their presence as a
        // sign of an earlier VEC answer. The trend case and count keep their old values.
        specification.vecSettings.reset();
        return;
    }
    specification.trendCase = trendCodeOfRecord(record);
    specification.cointCount = specLeadingInteger(record.cointegratingCount);
    VecEstimationSettings settings;
    settings.restrict = record.imposeRestrictions != 0 ? 1 : 0;
    // These are conversions of typed text; ask tests for a pending error once this function has
    // returned.
    settings.maxIterations = toInt(record.maxIterations);
    settings.convergence = toNumber(record.convergence);
    settings.restrictionText = record.restrictionText;
    specification.vecSettings = settings;
}

int runVARSpecPropertySheet(platform::Window *parent, VARSpecTransfer &record, const VAR &var)
{
    // The templates are registered before the pages name them. All three pages write straight into
    // the caller's record, so it may hold new entries even when the result is not OK.
    registerVarDialogTemplates();
    platform::PropertySheet sheet(dialogParent(parent, var), "VAR Specification");
    sheet.addPage(new VARVECSpecPage(record));
    sheet.addPage(new CointSpecPage(record));
    sheet.addPage(new VARRestrictPage(record));
    return sheet.Execute();
}

bool VARSpecPropertySheet::ask(const VAR &var, VarSpecification &specification)
{
    if (errorPending())
        return false;
    VARSpecTransfer record;
    // Filling happens once, outside the loop, so a refused answer brings the sheet back with the
    // user's entries and not with the original specification.
    fillSpecificationRecord(var, specification, record);
    for (;;) {
        // Leaving by any button but OK changes just the local record; the caller's specification
        // stays as it was.
        if (runVARSpecPropertySheet(nullptr, record, var) != platform::buttonOk)
            return false;
        if (checkSpecificationRecord(record))
            break;
        showPendingError();
    }
    // The size limit applies to both types and is tested after the loop, so 31 names end the
    // dialog with the error pending instead of asking again, and the specification is not touched.
    if (specTokenCount(record.endogenous) > varMaxEndogenous) {
        setErrorCode(errTooManyVarEndogenous);
        return false;
    }
    applySpecificationRecord(record, specification);
    return !errorPending();
}

} // namespace zolvin
