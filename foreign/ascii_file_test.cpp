// ascii_file_test.cpp: the items of text files: delimiters, quotes, line ends, comments and the
// options, read from memory streams; the item length bound; the NUL check.
#include "foreign/ascii_file.h"

#include "core/text/error_state.h"
#include "core/text/na.h"
#include "foreign/transfer_arguments.h"
#include "numeric/matrix/matrix.h"
#include "workfile/store/memory_spec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

namespace zolvin {
namespace {

// The info of a text read into a matrix under the options as typed, the
// delimiter chosen by the scan unless an option gives one.
FileInfo infoFor(const nvMatrix &target, std::initializer_list<const char *> typed,
                 IOSpecification &stream, vstring (&slots)[20])
{
    int slot = 0;
    for (const char *option : typed)
        slots[slot++] = option;
    FileInfo info;
    parseTransferCommand(target, info, "DATA.TXT", slots, false);
    bool namesGiven = false;
    EXPECT_TRUE(parseTransferOptions(info, namesGiven));
    scanDelimiters(stream, info.ascii);
    EXPECT_TRUE(parseTransferOptions(info, namesGiven));
    return info;
}

// The items of the bytes, each "row,column=" followed by the number (%g),
// NA, the text in quotes, or "-" for an empty item; blank-separated.
std::string itemsOf(std::initializer_list<const char *> typed, const std::string &bytes)
{
    Matrix target(10, 10);
    MemorySpec stream(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size());
    vstring slots[20];
    const FileInfo info = infoFor(target, typed, stream, slots);
    AsciiFile file(target, info, stream);
    if (!file.openRead())
        return "error " + std::to_string(errorCode());
    std::string items;
    for (;;) {
        const AsciiFile::Item item = file.readItem();
        if (errorPending())
            return items + "error " + std::to_string(errorCode());
        if (item.atEnd && !item.hasText)
            return items;
        items +=
            std::to_string(item.cell.observation) + "," + std::to_string(item.cell.member) + "=";
        if (!item.hasText)
            items += "-";
        else if (!item.isNumber)
            items += "'" + file.itemText() + "'";
        else if (!std::isfinite(item.value))
            items += "NA";
        else {
            char number[32];
            std::snprintf(number, sizeof number, "%g", item.value);
            items += number;
        }
        items += " ";
        if (item.atEnd)
            return items;
    }
}

TEST(AsciiFile, ReadsItemsByTheOptions)
{
    const struct {
        std::initializer_list<const char *> options;
        const char *bytes;
        const char *items;
    } cases[] = {
        {{}, "1,,3\n", "0,0=1 0,1=- 0,2=3 "},
        {{"NEGPAREN"}, "(12)\n", "0,0=-12 "},
        {{"CURRENCY=$", "ALLOWCOMMA", "D=T"}, "$1,234\n", "0,0=1234 "},
        {{}, "1D3\n", "0,0=1000 "},
        {{"NA=-999"}, "-999\n", "0,0=NA "},
        {{}, "\"1,5\",2\n", "0,0='1,5' 0,1=2 "},
        {{"allowcomma"}, "\"1,5\",2\n", "0,0=15 0,1=2 "},
        {{}, "\"a\"\"b\"\n", "0,0='a\"b' "},
        {{}, "1  2   3\n", "0,0=1 0,1=2 0,2=3 "},
        {{}, "1\r2\n3\r\n4", "0,0=1 1,0=2 2,0=3 3,0=4 "},
        {{"COMMENT=#"}, "# x\n5\n", "0,0=5 "},
        {{},
         "\xEF\xBB\xBF"
         "7\n",
         "0,0=7 "},
        {{"NORECT"}, "1 2\n3", "0,0=1 0,1=2 0,2=3 "},
        {{"SKIPROW=1", "SKIPCOL=1"}, "x,y\na,4\n", "-1,-1='x' -1,0='y' 0,-1='a' 0,0=4 "},
        {{"T"}, "1,2\n", "0,0=1 1,0=2 "},
        // Dropped: no text; a rectangular read keeps its place (by series too),
        // the free format gives it no position.
        {{"DROPSTRINGS"}, "a,2\n", "0,0=- 0,1=2 "},
        {{"DROPSTRINGS", "T"}, "1,a,3\n", "0,0=1 0,0=- 2,0=3 "},
        {{"DROPSTRINGS", "NORECT"}, "a 2\n3", "0,0=- 0,0=2 0,1=3 "},
        {{"SINGLEQUOTE"}, "'1,5',2\n", "0,0='1,5' 0,1=2 "},
        {{}, "", ""},
    };
    for (const auto &c : cases) {
        clearError();
        EXPECT_EQ(itemsOf(c.options, c.bytes), c.items) << c.bytes;
    }
    clearError();
}

TEST(AsciiFile, RefusesItemsLongerThanTheBoundAndFilesWithNul)
{
    // An item of 1 MiB + 1 bytes: error 47 naming the line and item.
    std::string longItem = "1,2\n3," + std::string(maxAsciiItemBytes + 1, '9');
    EXPECT_EQ(itemsOf({}, longItem), "0,0=1 0,1=2 1,0=3 error 47");
    EXPECT_NE(std::strstr(errorDetail().c_str(), "line 2, item 2 is longer than 1,048,576 bytes"),
              nullptr)
        << errorDetail().c_str();
    clearError();
    // Exactly the bound is an item (a number beyond the double range: NA).
    EXPECT_EQ(itemsOf({}, std::string(maxAsciiItemBytes, '1') + "5"), "error 47");
    clearError();
    EXPECT_EQ(itemsOf({}, std::string(maxAsciiItemBytes - 1, '1') + "5"), "0,0=NA ");
    // A NUL byte among the first 16,384 bytes: not text.
    EXPECT_EQ(itemsOf({}, std::string("1,2\n\0\0", 6)), "error 616");
    clearError();
}

} // namespace
} // namespace zolvin
