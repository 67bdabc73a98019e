// option_words_test.cpp: the option-list reader: words present and absent, values, checked
// integers and numbers, repeated words; and the plain upper-case and trim helpers.
#include "core/text/option_words.h"

#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/text_case.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

class OptionWordsTest : public ::testing::Test {
protected:
    void SetUp() override { clearError(); }
    void TearDown() override { clearError(); }

    // The reader over the slots, padded with empty slots as the interpreter leaves them.
    static OptionWords read(std::vector<const char *> items)
    {
        std::vector<vstring> slots;
        for (const char *item : items)
            slots.emplace_back(item);
        slots.resize(20);
        return OptionWords(slots);
    }
};

TEST_F(OptionWordsTest, WordsAndValuesIgnoreCaseAndBlanks)
{
    const OptionWords options = read({" stat ", "Lag = 3", "", "FILE=My Name.csv", "b="});
    struct Case {
        const char *word;
        bool present;
        const char *value;
    };
    const Case cases[] = {
        {"STAT", true, ""},     {"stat", true, ""},     {"LAG", true, "3"},
        {"lag", true, "3"},     {"file", true, "My Name.csv"}, // value keeps its case
        {"B", true, ""},        {"ST", false, ""},      {"LAGS", false, ""},
        {"", false, ""},        {"3", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(options.has(c.word), c.present);
        EXPECT_EQ(options.text(c.word).toStdString(), c.value);
    }
    EXPECT_FALSE(options.empty());
    EXPECT_TRUE(read({}).empty());
    EXPECT_TRUE(read({"  ", ""}).empty());
    const std::vector<vstring> words = options.words();
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0].toStdString(), "STAT");
    EXPECT_EQ(words[3].toStdString(), "B");
    EXPECT_FALSE(errorPending());
}

TEST_F(OptionWordsTest, IntegersAreCheckedAgainstTheirRange)
{
    struct Case {
        const char *item;
        int min;
        int max;
        bool ok;
        int value; // after the read (the default 99 stays on failure)
        int error;
    };
    const Case cases[] = {
        {"N=5", 1, 10, true, 5, errNone},
        {"N=1", 1, 10, true, 1, errNone},      // the ends belong to the range
        {"N=10", 1, 10, true, 10, errNone},
        {"N=-3", -5, 5, true, -3, errNone},
        {"N=+4", 0, 5, true, 4, errNone},
        {"N=0", 1, 10, false, 99, errArgumentOutOfRange},
        {"N=11", 1, 10, false, 99, errArgumentOutOfRange},
        {"N=99999999999999", 1, 10, false, 99, errArgumentOutOfRange}, // beyond int
        {"N=2.5", 1, 10, false, 99, errIntegerArgument},
        {"N=NA", 1, 10, false, 99, errIntegerArgument},
        {"N=abc", 1, 10, false, 99, errIntegerArgument},
        {"N=", 1, 10, false, 99, errIntegerArgument},
        {"N", 1, 10, false, 99, errIntegerArgument},    // the word without a value
        {"M=4", 1, 10, true, 99, errNone},              // absent: the default stays
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        clearError();
        int value = 99;
        EXPECT_EQ(read({c.item}).integer("n", c.min, c.max, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(errorCode(), c.error);
    }
}

TEST_F(OptionWordsTest, NumbersAllowNaAndRejectOtherText)
{
    struct Case {
        const char *item;
        bool ok;
        double value; // after the read; the default 7 stays on failure
        bool na;
    };
    const Case cases[] = {
        {"X=0.25", true, 0.25, false}, {"X=-1e-3", true, -1e-3, false},
        {"X=+ 2", true, 2.0, false},   {"X=NA", true, 0, true},
        {"x=na", true, 0, true},       {"X=1.2.3", false, 7, false},
        {"X=abc", false, 7, false},    {"X=", false, 7, false},
        {"X=1 2", false, 7, false},    {"Y=3", true, 7, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        clearError();
        double value = 7;
        EXPECT_EQ(read({c.item}).number("X", value), c.ok);
        if (c.na)
            EXPECT_TRUE(isNA(value));
        else
            EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(errorCode(), c.ok ? errNone : errNonNumericArgument);
    }
}

TEST_F(OptionWordsTest, TheLastOfARepeatedWordCounts)
{
    const OptionWords options = read({"LAG=2", "A", "lag=4", "A"});
    int lag = 0;
    EXPECT_TRUE(options.integer("LAG", 0, 10, lag));
    EXPECT_EQ(lag, 4);
    EXPECT_EQ(options.text("LAG").toStdString(), "4");
    // A bad value given last is an error even after a good one.
    int value = 0;
    clearError();
    EXPECT_FALSE(read({"LAG=2", "LAG=x"}).integer("LAG", 0, 10, value));
    EXPECT_EQ(value, 0);
    // The word alone after word=value: present, and its value now empty.
    const OptionWords flag = read({"SE=BOOT", "SE"});
    EXPECT_TRUE(flag.has("SE"));
    EXPECT_FALSE(flag.hasValue("SE"));
    EXPECT_TRUE(read({"SE", "SE="}).hasValue("SE"));
    EXPECT_EQ(flag.text("SE").toStdString(), "");
}

TEST_F(OptionWordsTest, GivenKeepsEveryOptionInOrder)
{
    // The readers whose later words undo earlier ones walk the options as given.
    const OptionWords options = read({"c", "", " o = My Name ", "s", "C=", "=3"});
    const struct {
        const char *word;
        const char *value;
        bool hasValue;
        const char *typed;
    } expected[] = {
        {"C", "", false, "c"},
        {"O", "My Name", true, "o = My Name"},
        {"S", "", false, "s"},
        {"C", "", true, "C="},
        {"", "3", true, "=3"},
    };
    const auto given = options.given();
    ASSERT_EQ(given.size(), std::size(expected)); // the empty slot is left out
    for (std::size_t i = 0; i < given.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(given[i].word.toStdString(), expected[i].word);
        EXPECT_EQ(given[i].value.toStdString(), expected[i].value);
        EXPECT_EQ(given[i].hasValue, expected[i].hasValue);
        EXPECT_EQ(given[i].typed.toStdString(), expected[i].typed);
    }
    EXPECT_TRUE(read({}).given().empty());
}

TEST(TextHelpers, UpperCaseAndTrimTouchOnlyAsciiAndBlanks)
{
    EXPECT_EQ(asciiUpperCopy("abc-Xy_1 \xC3\xA9"), "ABC-XY_1 \xC3\xA9"); // UTF-8 stays
    EXPECT_EQ(asciiUpperCopy(""), "");
    EXPECT_EQ(asciiLowerCopy("ABC-xY_1 \xC3\x89"), "abc-xy_1 \xC3\x89");
    EXPECT_EQ(trimmedBlanks(" \t a b \r\n"), "a b");
    EXPECT_EQ(trimmedBlanks("   "), "");
    EXPECT_EQ(trimmedBlanks("\xC3\xA9 "), "\xC3\xA9");
}

} // namespace
} // namespace zolvin
