// function_codes_test.cpp: the function code table has each code and each keyword once, and the
// lookup by code finds every record.
#include "core/text/function_codes.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

namespace zolvin {
namespace {

TEST(FunctionCodes, NoCodeStandsTwice)
{
    std::map<int, int> records;
    for (const FunctionCodeEntry &entry : functionCodeTable)
        ++records[entry.code];
    for (const auto &[code, count] : records)
        EXPECT_EQ(count, 1) << "code " << code << " has " << count << " records";
}

// A word belongs to one function within the table it is looked up in: the
// words that open a statement, or the words inside one. A code's synonyms
// are its own further keywords, never a second record.
TEST(FunctionCodes, EachWordNamesOneFunctionOfItsTable)
{
    std::map<std::string, int> statementWords;
    std::map<std::string, int> insideWords;
    for (const FunctionCodeEntry &entry : functionCodeTable) {
        SCOPED_TRACE("code " + std::to_string(entry.code));
        const bool written = entry.syntax != FunctionSyntax::node;
        EXPECT_EQ(entry.keywords[0] != nullptr, written);
        auto &words = entry.syntax == FunctionSyntax::statement ? statementWords : insideWords;
        for (const char *word : entry.keywords) {
            if (!word)
                continue;
            const std::string text(word);
            EXPECT_FALSE(text.empty());
            for (const char c : text)
                EXPECT_FALSE(std::islower(static_cast<unsigned char>(c))) << text;
            const auto [place, added] = words.emplace(text, entry.code);
            EXPECT_TRUE(added) << text << " names " << place->second << " and " << entry.code;
        }
    }
}

TEST(FunctionCodes, LookupByCode)
{
    for (const FunctionCodeEntry &entry : functionCodeTable)
        EXPECT_EQ(findFunctionCode(entry.code), &entry) << entry.code;
    struct Case {
        int code;
        const char *firstWord; // null: no function has the code; "": one without a word
    };
    const Case cases[] = {
        {-1, nullptr},        {0, nullptr},    {599, nullptr}, {600, "RBETA"}, {630, nullptr},
        {699, nullptr},       {700, "ABS"},    {793, "SQR"},   {799, nullptr}, {1204, "@ISNA"},
        {1300, "@KRONECKER"}, {1327, nullptr}, {1525, ""},     {1547, "@VAR"}, {1602, "@ISOBJECT"},
        {1603, nullptr},      {2000, nullptr},
    };
    for (const Case &c : cases) {
        const FunctionCodeEntry *entry = findFunctionCode(c.code);
        if (!c.firstWord) {
            EXPECT_EQ(entry, nullptr) << c.code;
            continue;
        }
        ASSERT_NE(entry, nullptr) << c.code;
        EXPECT_STREQ(entry->keywords[0] ? entry->keywords[0] : "", c.firstWord);
    }
}

} // namespace
} // namespace zolvin
