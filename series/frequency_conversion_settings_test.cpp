// frequency_conversion_settings_test.cpp: SETCONVERT and the series' conversion dialog: the word
// the letters and the dialog's choices store, the defaults the dialog shows, Cancel.
#include "series/frequency_conversion_settings.h"

#include "core/dates/basedate.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "series/series.h"
#include "series/series_services.h"
#include "series/series_view_codes.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_services.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zolvin {
namespace {

class FrequencyConversionSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installWorkfileServices();
        installSeriesServices();
        workfileHooks().canShowDialog = [] { return true; };
        workfileHooks().executeDialog = [](const std::function<int()> &dialog) { return dialog(); };
        wf = std::make_unique<workfile>();
        setCurrentWorkfile(wf.get());
        ASSERT_TRUE(wf->create(freqAnnual, vstring("2001"), vstring("2004")));
        x = new series(vstring("X"), true, true);
    }
    void TearDown() override
    {
        wf.reset();
        setCurrentWorkfile(nullptr);
        workfileHooks() = WorkfileHooks{};
        zolvinIni() = TZolvinIni();
        clearError();
    }
    // Runs a series procedure with the argument text.
    void run(int code, const char *arguments)
    {
        int ran = code;
        (void)x->runCommand(ran, {}, vstring(arguments));
    }
    // The radio and check ids chosen in the dialog as it opened.
    static std::vector<int> chosen(platform::Dialog &dialog)
    {
        std::vector<int> ids;
        for (int id = 670; id <= 696; ++id)
            if (auto *button = dynamic_cast<platform::Button *>(dialog.control(id)))
                if (button->isChecked())
                    ids.push_back(id);
        return ids;
    }

    std::unique_ptr<workfile> wf;
    series *x = nullptr;
};

TEST_F(FrequencyConversionSettingsTest, SetConvertStoresTheLettersOrKeepsTheWord)
{
    run(seriesSetConvert, "s d");
    ASSERT_EQ(errorCode(), errNone);
    EXPECT_EQ(x->conversionWord(), 0x202);
    run(seriesSetConvert, "sz");
    EXPECT_EQ(errorCode(), 806);
    EXPECT_EQ(errorDetail(), vstring("sz"));
    EXPECT_EQ(x->conversionWord(), 0x202);
}

TEST_F(FrequencyConversionSettingsTest, DialogShowsDefaultsAndStoresTheChoices)
{
    zolvinIni().frequencyConversion = 0x101;
    std::vector<int> shown;
    // Word 0, OK unchanged: both "use default" choices, and 0 is stored.
    x->setConversionWord(0);
    platform::scriptedDialogs()
        .script("FreqConversion")
        .then([&shown](platform::Dialog &dialog) { shown = chosen(dialog); })
        .press(1);
    (void)x->makeView(seriesConversionMenu, 0);
    ASSERT_EQ(errorCode(), errNone);
    EXPECT_EQ(shown, (std::vector<int>{674, 689}));
    EXPECT_EQ(x->conversionWord(), 0);
    // Sum and quadratic-match sum with propagation: 0x482.
    platform::scriptedDialogs()
        .script("FreqConversion")
        .check(freqConvHighFirst + 2)
        .check(freqConvLowFirst + 4)
        .check(freqConvPropagate)
        .press(1);
    (void)x->makeView(seriesConversionMenu, 0);
    EXPECT_EQ(x->conversionWord(), 0x482);
    // The stored word shows as chosen; Cancel after other choices keeps it.
    platform::scriptedDialogs()
        .script("FreqConversion")
        .then([&shown](platform::Dialog &dialog) { shown = chosen(dialog); })
        .check(freqConvHighFirst + 5)
        .press(2);
    (void)x->makeView(seriesConversionMenu, 0);
    EXPECT_EQ(shown, (std::vector<int>{676, 682, 693}));
    EXPECT_EQ(x->conversionWord(), 0x482);
}

TEST(FreqConvTransfer, DefaultChoicesResolveToTheSettings)
{
    struct Case {
        int word, settings;
        int highToLow, lowToHigh, propagate, stored;
    };
    const Case cases[] = {
        {0x0, 0x101, 1, 0x100, 0, 0x0},     // both defaults: the settings' average, constant match
        {0x0, 0x486, 6, 0x400, 1, 0x0},     // the settings' minimum, its NA bit, quadratic sum
        {0x0, 0x000, 1, 0x100, 0, 0x0},     // settings' 0 counts as 1
        {0x402, 0x101, 2, 0x400, 0, 0x402}, // explicit fields are kept
        {0x88, 0x606, 6, 0x600, 0, 0x0},    // a high field above 7 is the default
        {0x582, 0x101, 2, 0x500, 1, 0x582},
    };
    for (const Case &c : cases) {
        zolvinIni().frequencyConversion = c.settings;
        FreqConvTransfer record;
        record.setMethodWord(c.word);
        EXPECT_EQ(record.highToLow, c.highToLow) << std::hex << c.word;
        EXPECT_EQ(record.lowToHigh, c.lowToHigh) << std::hex << c.word;
        EXPECT_EQ(record.states[16], c.propagate) << std::hex << c.word;
        EXPECT_EQ(record.methodWord(), c.stored) << std::hex << c.word;
    }
    zolvinIni() = TZolvinIni();
}

} // namespace
} // namespace zolvin
