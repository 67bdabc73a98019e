// frequency_conversion_settings.cpp: the frequency-conversion record, its dialog, and SETCONVERT.
#include "series/frequency_conversion_settings.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "series/series.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "workfile/convert/frequency_conversion.h"
#include "workfile/store/workfile.h"

#include <string>

namespace zolvin {

namespace {

// Size of one method group, and also the offset of the low-to-high group in the record: entry
// `highChoices` is that group's program-default choice.
constexpr int highChoices = 8;     // entries 0-7
constexpr int propagateEntry = 16; // the NA check box

// The settings' high-to-low method, where 0 and 1 both mean average.
int settingsHighToLow()
{
    // The low four bits hold the high-to-low method, so settings of 0x486 give 6 here.
    const int method = zolvinIni().frequencyConversion & 0xF;
    return method > 1 ? method : 1;
}

// The settings' low-to-high method (unshifted), where 0 and 1 both mean constant-match average.
int settingsLowToHigh()
{
    // The low-to-high method sits in bits 8 to 11. It is moved down before the comparison, so
    // 0x486 gives 4 and 0x101 gives 1.
    const int method = (zolvinIni().frequencyConversion >> 8) & 0xF;
    return method > 1 ? method : 1;
}

// The program-default choices take the settings' methods (the high-to-low
// one also the settings' propagate bit); the low-to-high field is shifted.
void resolveDefaults(FreqConvTransfer &record, int low)
{
    // A default high-to-low choice overwrites the propagate entry too, whatever the word or the
    // check box had put there. With settings of 0x486 the record gets method 6 and propagation on.
    if (record.states[0] != 0) {
        record.highToLow = settingsHighToLow();
        record.states[propagateEntry] = (zolvinIni().frequencyConversion & propagateNABit) != 0;
    }
    if (record.states[highChoices] != 0)
        low = settingsLowToHigh();
    // `low` arrives unshifted and is shifted only here, so callers must not pass a value already
    // in word position: 4 becomes 0x400.
    record.lowToHigh = low << 8;
}

// The index of the last chosen entry of a group of eight from first; 0 when none.
int lastChosen(const FreqConvTransfer &record, int first)
{
    // A result of 0 is ambiguous: either entry 0 is chosen or nothing is. The caller has to treat
    // both as the program default.
    int chosen = 0;
    for (int k = 0; k < highChoices; ++k)
        if (record.states[first + k] != 0)
            chosen = k;
    return chosen;
}

// Ties the entries of the record to the control ids. It works on the reference it is given, so the
// record must outlive the dialog.
class FreqConvDialog final : public platform::Dialog {
public:
    FreqConvDialog(FreqConvTransfer &record, int global)
        : Dialog(nullptr, global ? "DateFormat" : "FreqConversion"), record_(record)
    {
    }

protected:
    // The index k serves as method number, as entry within its group and as offset from the
    // group's first control id. The date entries 17 to 20 are named for both forms, though only
    // the program-default template contains their controls.
    void exchange(platform::Transfer &transfer) override
    {
        for (int k = 0; k < highChoices; ++k)
            transfer.radio(freqConvHighFirst + k, record_.states[k]);
        for (int k = 0; k < highChoices; ++k)
            transfer.radio(freqConvLowFirst + k, record_.states[highChoices + k]);
        transfer.check(freqConvPropagate, record_.states[propagateEntry]);
        transfer.radio(freqConvMonthFirst, record_.states[17]);
        transfer.radio(freqConvDayFirst, record_.states[18]);
        transfer.radio(freqConvColon, record_.states[19]);
        transfer.radio(freqConvFrequency, record_.states[20]);
    }

private:
    FreqConvTransfer &record_; // the dialog's copy of the caller's record
};

// The dialog's template, by name: the two method groups and the NA box; the
// date display choices only in the program-default form.
platform::DialogTemplate freqConvTemplate(bool global)
{
    using platform::ControlKind;
    // The order of the labels is part of the stored format: the label at index k describes method
    // k, so reordering them would change what a saved word means to the user.
    static const char *const highLabels[highChoices] = {
        "Use &default",      "&Average observations", "&Sum observations",    "&First observation",
        "&Last observation", "Ma&ximum observation",  "Mi&nimum observation", "No down conversion"};
    static const char *const lowLabels[highChoices] = {
        "Use d&efault",         "&Constant-match average",
        "Constant-match s&um",  "&Quadratic-match average",
        "Quadratic-match su&m", "L&inear-match last",
        "Cu&bic-match last",    "No up conversion"};
    platform::DialogTemplate form{global ? "DateFormat" : "FreqConversion",
                                  global ? "Default Frequency Conversion & Date Display"
                                         : "Frequency Conversion",
                                  {360, global ? 250 : 200},
                                  {}};
    form.controls.push_back(
        {ControlKind::staticText, -1, "High to low frequency", {8, 6, 170, 16}});
    // Each row is 12 units high with a step of 14, so the last one (k = 7) spans 116 to 128 and
    // ends above the check box at 136.
    for (int k = 0; k < highChoices; ++k)
        form.controls.push_back({ControlKind::radio,
                                 freqConvHighFirst + k,
                                 highLabels[k],
                                 {8, 18 + 14 * k, 170, 30 + 14 * k}});
    form.controls.push_back(
        {ControlKind::staticText, -1, "Low to high frequency", {180, 6, 350, 16}});
    for (int k = 0; k < highChoices; ++k)
        form.controls.push_back({ControlKind::radio,
                                 freqConvLowFirst + k,
                                 lowLabels[k],
                                 {180, 18 + 14 * k, 350, 30 + 14 * k}});
    form.controls.push_back(
        {ControlKind::check, freqConvPropagate, "Conversion propagates &NAs", {8, 136, 200, 148}});
    if (global) {
        form.controls.push_back({ControlKind::staticText, -1, "Date display", {8, 156, 170, 166}});
        form.controls.push_back(
            {ControlKind::radio, freqConvMonthFirst, "&Month/Day/Year", {8, 168, 170, 180}});
        form.controls.push_back(
            {ControlKind::radio, freqConvDayFirst, "&Day/Month/Year", {8, 182, 170, 194}});
        form.controls.push_back({ControlKind::staticText, -1, "Delimiter", {180, 156, 350, 166}});
        form.controls.push_back({ControlKind::radio, freqConvColon, "Colon", {180, 168, 350, 180}});
        form.controls.push_back(
            {ControlKind::radio, freqConvFrequency, "Frequency letter", {180, 182, 350, 194}});
    }
    // The taller program-default form moves the buttons below the date rows, which end at 194.
    const int buttonTop = global ? 220 : 170;
    form.controls.push_back(
        {ControlKind::defaultButton, 1, "OK", {100, buttonTop, 170, buttonTop + 18}});
    form.controls.push_back(
        {ControlKind::pushButton, 2, "Cancel", {190, buttonTop, 260, buttonTop + 18}});
    return form;
}

// SETCONVERT: the letters of the argument text.
viewObject *runSetConvert(const ViewRequest &request)
{
    if (auto *values = dynamic_cast<series *>(&request.object))
        values->setFrequencyConversion(request.arguments);
    return nullptr;
}

// "Conversion Options...": the dialog on the series' word.
viewObject *runConversionOptions(const ViewRequest &request)
{
    if (auto *values = dynamic_cast<series *>(&request.object))
        values->editFrequencyConversion();
    return nullptr;
}

} // namespace

void FreqConvTransfer::setMethodWord(int word)
{
    // Only the two radio groups are cleared; entry 16 is assigned below and the date entries 17 to
    // 20 keep their values.
    for (int k = 0; k < 2 * highChoices; ++k)
        states[k] = 0;
    highToLow = word & 0xF;
    int low = (word >> 8) & 0xF;
    // The raw field may be 0 or 8 to 15 at this point. Entry 0 is then chosen, which makes
    // `resolveDefaults` replace the field. The word 0x88 with settings of 0x606 ends as method 6
    // with propagation off, because the settings' bit wins.
    states[highToLow >= 1 && highToLow <= 7 ? highToLow : 0] = 1;
    states[highChoices + (low >= 1 && low <= 7 ? low : 0)] = 1;
    states[propagateEntry] = (word & propagateNABit) != 0;
    resolveDefaults(*this, low);
}

int FreqConvTransfer::methodWord() const
{
    const bool highDefault = states[0] != 0;
    const int high = highDefault ? 0 : highToLow;
    // `lowToHigh` is already in word position, so the parts can simply be combined: 2, 0x500 and
    // the propagate bit give 0x582. The default entries are tested rather than the fields, since
    // the fields hold resolved settings that must not be stored as explicit choices.
    const int low = states[highChoices] != 0 ? 0 : lowToHigh;
    const int propagate = !highDefault && states[propagateEntry] != 0 ? propagateNABit : 0;
    return high | low | propagate;
}

void setupFreqConvTransfer(FreqConvTransfer &record, int word, int monthFirst,
                           int frequencyDelimiter)
{
    record.states[17] = monthFirst;
    record.states[18] = !monthFirst;
    record.states[20] = frequencyDelimiter;
    record.states[19] = !frequencyDelimiter;
    record.setMethodWord(word);
}

int runFreqConvDialog(FreqConvTransfer &record, int global)
{
    platform::registerDialogTemplate(freqConvTemplate(global != 0));
    // The dialog edits a copy, so Cancel or a dialog that cannot run leaves the caller's record as
    // it was.
    FreqConvTransfer buffer = record;
    const int button = runWorkfileDialog([&buffer, global] {
        FreqConvDialog dialog(buffer, global);
        return dialog.Execute();
    });
    if (button < 0)
        return -1;
    if (button != 1)
        return 0;
    record = buffer;
    record.highToLow = lastChosen(record, 0);
    const int low = lastChosen(record, highChoices);
    // Without a low-to-high choice the default entry is set, so that `resolveDefaults` takes the
    // settings' method and `methodWord` stores 0 for this field.
    if (low == 0)
        record.states[highChoices] = 1;
    resolveDefaults(record, low);
    return 1;
}

void installFrequencyConversionViews()
{
    registerViewBuilder(ViewClassKind::series, seriesSetConvert, runSetConvert);
    registerViewBuilder(ViewClassKind::series, seriesConversionMenu, runConversionOptions);
}

// ---- The series' own setting ----------------------------------------------------------------

void series::setFrequencyConversion(const vstring &text)
{
    if (errorPending())
        return;
    // The letters are parsed before anything is stored, so a failing text such as "sz" keeps the
    // old word and does not mark the series modified. "s d" stores 0x202.
    const int word = parseFrequencyConversionLetters(text);
    if (errorPending())
        return;
    setConversionWord(word);
    markModified();
}

void series::editFrequencyConversion()
{
    if (errorPending())
        return;
    FreqConvTransfer record;
    // The date arguments only fill entries 17 to 20; this form has no controls for them and
    // `methodWord` ignores them.
    setupFreqConvTransfer(record, conversionWord(), 1, 0);
    // Cancel (0) and a dialog that could not run (-1) both leave the series untouched. OK marks it
    // modified even when the word comes out the same.
    if (runFreqConvDialog(record, 0) != 1)
        return;
    setConversionWord(record.methodWord());
    markModified();
}

} // namespace zolvin
