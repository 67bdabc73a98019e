// johansen_dialog.cpp: the "Johansen" options dialog of the cointegration test: the trend
// case, the lag pairs and the exogenous series, written back into the object's option bytes
// and the caller's texts after every run, Cancel included.
#include "var/coint/johansen.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/text/vstring.h"
#include "output/correlogram.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "workfile/store/workfile.h"

#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// These ids tie the template's controls to the fields moved in exchange(), so an id must stay the
// same in both. Their numeric order says nothing about the trend case codes.
enum CointDialogControl : int {
    caseCRadio = 691,
    caseDRadio = 692,
    caseARadio = 693,
    caseERadio = 694,
    exogenousEdit = 690,
    lagEdit = 701,
    summaryRadio = 740,
    caseBRadio = 741,
};
constexpr int cointDialogEditSize = 128; // characters + 1

// The digits in the labels are not the stored codes: "&3)" belongs to case C, which is code 0, and
// "&1)" to case A, which is code 3. The mapping to codes is made in exchange().
platform::DialogTemplate cointDialogTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate form{"Johansen", "Johansen Cointegration Test", {320, 200}, {}};
    form.controls = {
        {ControlKind::staticText, -1, "Deterministic trend assumption of test", {8, 4, 200, 14}},
        {ControlKind::radio,
         caseCRadio,
         "&3) Intercept (no trend) in CE and VAR",
         {12, 16, 200, 26}},
        {ControlKind::radio,
         caseDRadio,
         "&4) Intercept and trend in CE - no trend in VAR",
         {12, 28, 200, 38}},
        {ControlKind::radio,
         caseERadio,
         "&5) Intercept and trend in CE - linear trend in VAR",
         {12, 40, 200, 50}},
        {ControlKind::radio,
         caseARadio,
         "&1) No intercept or trend in CE or VAR",
         {12, 52, 200, 62}},
        {ControlKind::radio,
         caseBRadio,
         "&2) Intercept (no trend) in CE - no intercept in VAR",
         {12, 64, 200, 74}},
        {ControlKind::radio,
         summaryRadio,
         "&6) Summarize all 5 sets of assumptions",
         {12, 76, 200, 86}},
        {ControlKind::staticText, -1, "&Lag intervals", {210, 4, 310, 14}},
        {ControlKind::edit, lagEdit, "", {210, 16, 310, 28}},
        {ControlKind::staticText, -1, "E&xogenous series", {8, 96, 200, 106}},
        {ControlKind::edit, exogenousEdit, "", {12, 108, 310, 120}},
        {ControlKind::defaultButton, 1, "&OK", {170, 176, 230, 192}},
        {ControlKind::pushButton, 2, "&Cancel", {240, 176, 300, 192}}};
    return form;
}

std::vector<std::string> cointDialogWords(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

// The dialog over its record; the settings are written back when it goes,
// whatever ended it.
class COINTDialog final : public platform::Dialog {
public:
    // Fills the record before the dialog runs. A caller's text wins over the option bytes, and the
    // bytes win over the default lag. The record is held by reference and read again in the
    // destructor, so it must outlive the dialog.
    COINTDialog(nobject &owner, const std::string *exogenousText, std::string *lagText,
                std::string *exogenousOut, CointDialogRecord &record)
        : Dialog(nullptr, "Johansen"), owner_(owner), lagText_(lagText),
          exogenousOut_(exogenousOut), record_(record)
    {
        record_ = CointDialogRecord();
        const workfile *wf = currentWorkfile();
        // Without a workfile or a current sample the default is worked out for 0 observations.
        defaultLags_ = defaultCointegrationLags(
            wf && wf->currentSample() ? wf->currentSample()->included() : 0);
        // The trend case is the remainder of option byte 2 by 7. A byte of 17 gives 3 and selects
        // case A; remainders 5 and 6 open on radio 0.
        const int trendCase = owner_.optionByte(2) % 7;
        record_.trendRadio[trendCase < 5 ? trendCase : 0] = 1;
        if (lagText_ && !lagText_->empty()) {
            record_.lagText = (*lagText_)[0] == '0' ? std::string("0 0") : *lagText_;
        } else {
            // Byte 3 holds the last lag plus one, so 0 means that none is stored. A byte of 5
            // shows "1 4", a byte of 1 shows "0".
            int c = owner_.optionByte(3) - 1;
            if (c < 0)
                c = defaultLags_;
            record_.lagText = c == 0 ? std::string("0") : "1 " + std::to_string(c);
        }
        if (exogenousText && !exogenousText->empty()) {
            const vstring text{std::string_view(*exogenousText)};
            // The extra character is room for the copy's terminator, and the resize below cuts it
            // off again.
            std::string buffer(text.length() + 1, '\0');
            text.copyInDialogCase(buffer.data());
            buffer.resize(text.length());
            record_.exogenousText = buffer;
        }
    }
    // Turns the record back into option bytes and texts. It runs however the dialog ended, so the
    // record's state at that moment is what gets stored.
    ~COINTDialog() override
    {
        int chosen = 0;
        for (int i = 0; i < 6; ++i)
            if (record_.trendRadio[i] != 0)
                chosen = i;
        // Only the remainder by 7 is replaced. With case 3 chosen, a byte of 19 becomes 14 + 3 =
        // 17.
        owner_.setOptionByte(2, owner_.optionByte(2) / 7 * 7 + chosen);
        std::string lags = record_.lagText;
        if (!lags.empty() && lags[0] == '0')
            lags = "0";
        const std::vector<std::string> words = cointDialogWords(lags);
        // An empty field counts as the single word "-1", which gives the text "0 0" and a byte of
        // 0.
        const std::string last = words.empty() ? std::string("-1") : words.back();
        const int count = words.empty() ? 1 : static_cast<int>(words.size());
        const int lastLag = std::atoi(last.c_str());
        // A single number is the upper end of a range from 1, so "4" becomes "1 4". Zero, a
        // negative number or a word that is no number becomes "0 0"; two or more words stay as
        // typed.
        if (count < 2)
            lags = lastLag <= 0 ? std::string("0 0") : "1 " + last;
        if (lagText_)
            *lagText_ = lags;
        // A last lag equal to the default is stored as 0, so a later dialog works the default out
        // afresh from its own sample. Lags outside 0 to 24 are stored as 0 too.
        owner_.setOptionByte(
            3, lastLag > 24 || lastLag < 0 || lastLag == defaultLags_ ? 0 : lastLag + 1);
        if (exogenousOut_) {
            std::string upper = record_.exogenousText;
            // The cast keeps characters above 127 from reaching toupper as negative values, for
            // which it is undefined.
            for (char &c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            *exogenousOut_ = upper;
        }
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The index into trendRadio is the trend case code itself, which lets the destructor store
        // the index it finds; 5 is the summary of all cases.
        transfer.radio(caseCRadio, record_.trendRadio[johansenCaseC]);
        transfer.radio(caseDRadio, record_.trendRadio[johansenCaseD]);
        transfer.radio(caseERadio, record_.trendRadio[johansenCaseE]);
        transfer.radio(caseARadio, record_.trendRadio[johansenCaseA]);
        transfer.radio(caseBRadio, record_.trendRadio[johansenCaseB]);
        transfer.radio(summaryRadio, record_.trendRadio[5]);
        transfer.edit(lagEdit, record_.lagText, cointDialogEditSize);
        transfer.edit(exogenousEdit, record_.exogenousText, cointDialogEditSize);
    }

private:
    nobject &owner_;
    std::string *lagText_;
    std::string *exogenousOut_;
    CointDialogRecord &record_;
    // Kept from the constructor so that the destructor compares with the same default the user was
    // shown.
    int defaultLags_ = 1;
};

int runCointegrationDialog(nobject &owner, std::string &lagText, std::string &exogenousText)
{
    const std::string exogenousIn = exogenousText;
    return executeDialog([&]() -> int {
        CointDialogRecord record;
        // The dialog is declared after the record and so is destroyed first, while the record is
        // still alive. Its destructor updates both texts as the lambda returns, after Execute()
        // has given its result.
        COINTDialog dialog(owner, &exogenousIn, &lagText, &exogenousText, record);
        return dialog.Execute();
    });
}

void registerCointegrationDialog()
{
    platform::registerDialogTemplate(cointDialogTemplate());
}

} // namespace zolvin
