// language_words_test.cpp: tests of the language keyword tables.
#include "command/language_words.h"

#include "command/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zolvin {
namespace {

// The counts leave out the null-name terminator. They pin the table contents, so adding or
// dropping a word, even a synonym in the function code table, means changing the number here.
TEST(LanguageWords, TableSizes)
{
    EXPECT_EQ(keywordTableSize(commandWords()), 146);
    // The 6 operator words plus 207 keywords of the call and bare functions.
    EXPECT_EQ(keywordTableSize(functionWords), 213);
    // The 16 fixed statement words plus 27 keywords of statement-syntax functions.
    EXPECT_EQ(keywordTableSize(languageWords), 43);
    EXPECT_EQ(keywordTableSize(equationMemberWords), 22);
}

// Walks the command words and finds each in the dispatcher's table, so a word the dispatcher lacks
// fails here by name.
TEST(LanguageWords, CommandWordsAreTheDispatchersKeywords)
{
    const KeywordEntry *words = commandWords();
    std::set<std::string> seen;
    for (int i = 0; i < keywordTableSize(words); ++i) {
        EXPECT_EQ(words[i].code, commandWordCode) << words[i].name;
        EXPECT_EQ(words[i].subcode, commandWordCode) << words[i].name;
        const CommandTableEntry *entry = findCommandEntry(words[i].name);
        // ASSERT rather than EXPECT, because the next check reads through entry and must not run
        // on null.
        ASSERT_NE(entry, nullptr) << words[i].name;
        EXPECT_STREQ(entry->keyword, words[i].name);
        // insert answers false in second for a word already in the set, which exposes duplicates.
        EXPECT_TRUE(seen.insert(words[i].name).second) << "twice: " << words[i].name;
    }
    // The table keeps its own order: ADD first, STOMNA before STATUSLINE, XY last.
    EXPECT_STREQ(words[0].name, "ADD");
    // STOMNA ahead of STATUSLINE is not alphabetical, so a search that relies on sorted words
    // would not work on this table.
    EXPECT_STREQ(words[118].name, "STOMNA");
    EXPECT_STREQ(words[119].name, "STATUSLINE");
    EXPECT_STREQ(words[145].name, "XY");
    // The terminator sits at the index equal to the size; keywordTableSize stops counting on its
    // null name.
    EXPECT_EQ(words[146].name, nullptr);
    // A miss answers code 0, the same code the terminator carries, so no real word may use 0.
    EXPECT_EQ(lookupKeyword(words, "kernel"), 0);
    EXPECT_EQ(lookupKeyword(words, "do_"), commandWordCode);
}

// The dispatcher's entry is found for the whole upper-case keyword only: not for a prefix, a
// longer word, lower case, or words before the first and after the last in spelling order.
TEST(LanguageWords, CommandEntryNeedsTheWholeUpperCaseKeyword)
{
    // POO sorts between PON and POOL, so a search that accepted the nearest entry would fail here.
    for (const char *word : {"", "A", "AD", "ADDX", "add", "POO", "POOLS", "ZZZ", "XYZ"})
        EXPECT_EQ(findCommandEntry(word), nullptr) << word;
    for (const char *word : {"ADD", "PON", "POOL", "XY"}) {
        const CommandTableEntry *entry = findCommandEntry(word);
        ASSERT_NE(entry, nullptr) << word;
        EXPECT_STREQ(entry->keyword, word);
    }
}

TEST(LanguageWords, LookupIsWholeWordAndCaseInsensitive)
{
    struct Case {
        const KeywordEntry *table;
        const char *word;
        int code;
        int subcode;
    };
    // A word's meaning depends on the table: NRND gives 278 with 616 as a statement word, but 294
    // with 1313 inside a statement.
    const Case cases[] = {
        {languageWords, "matplace", 278, 624},
        {languageWords, "MatPlace", 278, 624},
        {languageWords, "MATPLAC", 0, 0},
        {languageWords, "MATPLACES", 0, 0},
        {languageWords, "NRND", 278, 616},
        {languageWords, "RNORM", 278, 616},
        {languageWords, "RND", 278, 628},
        {languageWords, "matrix", 258, 1406},
        {languageWords, "sym", 258, 1418},
        {languageWords, "endif", 285, 1202},
        {languageWords, "while", 289, 289},
        {languageWords, "GENR", 0, 0},
        {functionWords, "nrnd", 294, 1313},
        {functionWords, "@nrnd", 294, 1313},
        {functionWords, "rnd", 294, 1319},
        {functionWords, "@COV", 293, 1504}, // the function, not the equation member
        {functionWords, "@sqrt", 293, 793},
        {functionWords, "and", 276, 276},
        {functionWords, "@toc", 294, 791},
        {functionWords, "@nosuch", 0, 0},
        {equationMemberWords, "@COV", 264, 264},
        {equationMemberWords, "@stderrs", 264, 23},
        {equationMemberWords, "@tstats", 264, 24},
        {equationMemberWords, "@r2", 263, 263},
    };
    for (const Case &c : cases) {
        // Starts at -1 so that the rows expecting 0, such as MATPLAC, prove that a miss writes the
        // subcode too.
        int subcode = -1;
        EXPECT_EQ(lookupKeyword(c.table, c.word, &subcode), c.code) << c.word;
        EXPECT_EQ(subcode, c.subcode) << c.word;
    }
}

TEST(LanguageWords, SynonymsShareTheirFunctionCode)
{
    const char *pairs[][2] = {
        {"@CEIL", "@CEILING"},    {"@COND", "@CONDITION"},   {"@DET", "@DETERMINANT"},
        {"@MED", "@MEDIAN"},      {"@MOD", "@MODULUS"},      {"@SQR", "@SQRT"},
        {"@LENGTH", "@STRLEN"},   {"@PERMUTE", "@SHUFFLE"},  {"@DIGAMMA", "@PSI"},
        {"@LOGIT", "@CLOGISTIC"}, {"@CLOGLOG", "@QEXTREME"}, {"@NRND", "@RNORM"},
    };
    for (const auto &pair : pairs) {
        int first = 0;
        int second = 0;
        lookupKeyword(functionWords, pair[0], &first);
        lookupKeyword(functionWords, pair[1], &second);
        // Without this check two unknown words would pass as synonyms, both with subcode 0.
        EXPECT_NE(first, 0) << pair[0];
        EXPECT_EQ(first, second) << pair[0] << " " << pair[1];
    }
}

} // namespace
} // namespace zolvin
