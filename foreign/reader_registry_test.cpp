// reader_registry_test.cpp: the kinds of foreign files found by extension, type option and
// content, and every reader's fuzz target.
#include "foreign/reader_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace zolvin {
namespace {

using namespace std::string_view_literals;

// Names mix letter cases on purpose, so a case-sensitive extension look-up fails here. The rows
// expecting text pin the fallback: no dot, nothing after the dot, an unknown or too long
// extension, or a dot that belongs to a folder before either separator.
TEST(ReaderRegistry, FindsTheKindByExtension)
{
    const struct {
        const char *name;
        ForeignFileKind kind;
    } cases[] = {
        {"gdp.wk3", ForeignFileKind::lotus3},    {"GDP.WK1", ForeignFileKind::lotus},
        {"gdp.Wks", ForeignFileKind::lotus},     {"gdp.xls", ForeignFileKind::excel},
        {"gdp.XLW", ForeignFileKind::excel},     {"gdp.csv", ForeignFileKind::text},
        {"gdp.txt", ForeignFileKind::text},      {"gdp", ForeignFileKind::text},
        {"gdp.xlsx", ForeignFileKind::text},    // more than three characters after the dot
        {"old.xls/gdp", ForeignFileKind::text}, // the dot is in a folder's name
        {"old.wk1\\gdp", ForeignFileKind::text}, {"gdp.", ForeignFileKind::text},
        {"a.b.wk1", ForeignFileKind::lotus},
    };
    for (const auto &test : cases)
        EXPECT_EQ(readerForFileName(vstring(test.name)).kind, test.kind) << test.name;
}

TEST(ReaderRegistry, FindsTheKindOfTypeOptions)
{
    const struct {
        std::string_view word;
        ForeignFileKind kind;
    } words[] = {{"TXT", ForeignFileKind::text},   {"PRN", ForeignFileKind::text},
                 {"DAT", ForeignFileKind::text},   {"CSV", ForeignFileKind::text},
                 {"WKS", ForeignFileKind::lotus},  {"WK1", ForeignFileKind::lotus},
                 {"WK3", ForeignFileKind::lotus3}, {"XLS", ForeignFileKind::excel}};
    for (const auto &test : words) {
        const ForeignReader *reader = readerOfTypeWord(test.word);
        ASSERT_NE(reader, nullptr) << test.word;
        EXPECT_EQ(reader->kind, test.kind) << test.word;
    }
    // XLW is an extension of the Excel reader but not a type word, so the two lists must stay
    // separate. Lower-case "txt" is refused because the look-up expects upper case, and the empty
    // word must match no entry.
    for (std::string_view unknown : {"XLW"sv, "XLSX"sv, "txt"sv, ""sv})
        EXPECT_EQ(readerOfTypeWord(unknown), nullptr) << unknown;

    const struct {
        char letter;
        ForeignFileKind kind;
        bool bySeries;
    } letters[] = {{'O', ForeignFileKind::text, false},   {'C', ForeignFileKind::text, false},
                   {'S', ForeignFileKind::text, true},    {'R', ForeignFileKind::text, true},
                   {'W', ForeignFileKind::lotus, false},  {'X', ForeignFileKind::lotus, true},
                   {'Y', ForeignFileKind::lotus3, false}, {'Z', ForeignFileKind::lotus3, true},
                   {'E', ForeignFileKind::excel, false},  {'F', ForeignFileKind::excel, true}};
    for (const auto &test : letters) {
        // The flag starts as the opposite of the expected answer, so a look-up that finds the
        // reader but forgets to set the flag fails.
        bool bySeries = !test.bySeries;
        const ForeignReader *reader = readerOfTypeLetter(test.letter, bySeries);
        ASSERT_NE(reader, nullptr) << test.letter;
        EXPECT_EQ(reader->kind, test.kind) << test.letter;
        EXPECT_EQ(bySeries, test.bySeries) << test.letter;
    }
    bool bySeries = false;
    for (char unknown : {'A', 'T', 'o', '\0'})
        EXPECT_EQ(readerOfTypeLetter(unknown, bySeries), nullptr) << unknown;
}

TEST(ReaderRegistry, SniffsTheKindFromTheFirstBytes)
{
    // These two strings stand on either side of the text check's limit: index 16384 is the first
    // byte past the 16,384 bytes checked, index 16383 the last one inside. Both must outlive the
    // table below, whose views point into them.
    std::string late(20000, 'x');
    late[16384] = '\0'; // past the bytes the text check reads
    std::string early = late;
    early[16383] = '\0';
    // Heads holding zero bytes need the sv suffix: a plain literal would become a view ending at
    // its first zero.
    const struct {
        std::string_view head;
        const char *kind; // null: no kind accepts the bytes
    } cases[] = {
        {"1,2\n3,4\n", "text"},
        {"", "text"},
        {late, "text"},
        {early, nullptr},
        {"\0\0\x02\0\x06\x04\x06\0"sv, "lotus"}, // WK1
        {"\0\0\x02\0\x04\x04"sv, "lotus"},       // WKS
        {"\0\0\x02\0\x07\x04"sv, nullptr},       // an unknown version
        {"\0\0\x02\0"sv, nullptr},               // cut before the version
        {"\0\0\x1a\0\0\x10\x04\0"sv, "lotus3"},
        {"\x09\x08\x10\0\0\x06\x05\0"sv, "excel"}, // BIFF5 and 8
        {"\x09\x02\x06\0"sv, "excel"},             // BIFF3
        {"\x09\x08"sv, "text"},                    // too short for a record
        {"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1\0\0"sv, "excel compound"},
        {"\xd0\xcf\x11\xe0\xa1\xb1\x1a"sv, "text"}, // a signature cut short
    };
    for (const auto &test : cases) {
        const ForeignReader *reader = readerBySniff(test.head);
        // A head that no kind accepts must give null; the row ends here because the assertion
        // below requires a reader.
        if (!test.kind) {
            EXPECT_EQ(reader, nullptr) << test.head.size();
            continue;
        }
        ASSERT_NE(reader, nullptr) << test.kind;
        EXPECT_STREQ(reader->kindName, test.kind);
    }
}

TEST(ReaderRegistry, EveryKindHasOneEntryAndEveryReaderAFuzzTarget)
{
    std::set<ForeignFileKind> kinds;
    for (const ForeignReader &reader : foreignReaders()) {
        // insert reports false for a kind already in the set, which exposes two table entries
        // sharing a kind.
        EXPECT_TRUE(kinds.insert(reader.kind).second) << reader.kindName;
        // Addresses are compared, not contents: the look-up must return the table's own entry.
        EXPECT_EQ(&readerOfKind(reader.kind), &reader) << reader.kindName;
        ASSERT_NE(reader.sniff, nullptr) << reader.kindName;
        // A kind without a transfer must carry the name that its error shows; it has no reader to
        // fuzz, so the remaining checks are skipped.
        if (!reader.transfer) {
            EXPECT_STREQ(reader.unavailableName, "Lotus and Excel files");
            continue;
        }
        ASSERT_NE(reader.fuzzTarget, nullptr) << reader.kindName;
        // The path is built from the source folder, so the test needs the source tree present when
        // it runs.
        const std::filesystem::path source = std::filesystem::path(ZOLVIN_SOURCE_DIR) / "foreign" /
                                             (std::string(reader.fuzzTarget) + ".cpp");
        EXPECT_TRUE(std::filesystem::exists(source)) << source;
    }
    // The five are text, lotus, lotus3, excel and excel compound; adding a kind to the table means
    // raising this number.
    EXPECT_EQ(kinds.size(), 5u);
    EXPECT_EQ(foreignReaders().front().kind, ForeignFileKind::text);
}

} // namespace
} // namespace zolvin
