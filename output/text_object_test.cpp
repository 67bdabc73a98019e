// text_object_test.cpp: the text object's appenders, line readers, line index, specification
// lines and plain files.
#include "output/text_object.h"

#include "core/text/error_state.h"
#include "output/output_test_fixtures_internal.h"
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// Every line of the text read in the mode from the start.
std::vector<std::string> linesOf(TextObject &text, int mode)
{
    // Reading starts with firstLine, which rewinds the cursor, so one text can be listed again in
    // another mode without a reset. Limit 0 lets every later read run to the end of the text.
    std::vector<std::string> lines;
    for (auto line = text.firstLine(mode); line; line = text.readLine(mode, 0))
        lines.push_back(line->toStdString());
    return lines;
}

class TextObjectTest : public OutputWorkfileTest {};

TEST_F(TextObjectTest, ReadsLinesInBothModes)
{
    TextObject text;
    text.appendLine("a");
    text.appendLine("");
    text.appendLine("  b");
    // Each append adds CR LF: 3 bytes for "a", 2 for the empty line and 5 for "  b", 10 in all.
    EXPECT_EQ(text.view(), "a\r\n\r\n  b\r\n");
    EXPECT_EQ(linesOf(text, skipEmptyLines), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(linesOf(text, everyLine), (std::vector<std::string>{"a", "", "  b"}));
    EXPECT_EQ(text.countLines(), 2);

    // Tabs come back as blanks; texts of no or only blank lines count none.
    TextObject tabs;
    tabs.appendLine("x\ty");
    EXPECT_EQ(linesOf(tabs, everyLine), (std::vector<std::string>{"x y"}));
    TextObject empty;
    EXPECT_EQ(empty.countLines(), 0);
    // A text without bytes has no line at all, not one empty line, even when empty lines are asked
    // for.
    EXPECT_FALSE(empty.firstLine(everyLine));
    // Here the text does hold 7 bytes, but a tab counts as a blank too, so neither line is counted
    // or indexed.
    ASSERT_TRUE(empty.assignBytes("  \r\n\t\r\n"));
    EXPECT_EQ(empty.countLines(), 0);
    EXPECT_EQ(empty.buildLineIndex(), 0);

    // A pending error stops readers and appenders.
    setErrorCode(errUserBreak);
    EXPECT_FALSE(text.firstLine(everyLine));
    text.appendLine("more");
    clearError();
    // Still the 10 bytes from above; an append that went through would have made it 16.
    EXPECT_EQ(text.length(), 10);
}

TEST_F(TextObjectTest, EveryKindOfLineEndReadsTheSameLines)
{
    const std::vector<std::string> expected{"one", "", "two"};
    // With a two-byte end the pair must count once, while two equal ends in a row must not merge:
    // "one", CR, CR, "two", CR gives one empty line in the middle.
    for (const std::string end : {"\r", "\n", "\n\r", "\r\n"}) {
        const std::filesystem::path path = folder / "ends.txt";
        // The text comes from a file because appendLine would write CR LF whatever end is wanted
        // here.
        file_testing::writeFileText(path, "one" + end + end + "two" + end);
        TextObject text;
        ASSERT_TRUE(text.loadFile(vstring(std::string_view(path.string()))));
        EXPECT_EQ(linesOf(text, everyLine), expected) << "line end of " << end.size() << " bytes";
        EXPECT_EQ(linesOf(text, skipEmptyLines), (std::vector<std::string>{"one", "two"}));
    }
}

TEST_F(TextObjectTest, LineIndexAndItsErrors)
{
    TextObject text;
    text.appendLine("zero");
    text.appendLine("");
    text.appendLine("one");
    text.appendLine("two");
    EXPECT_FALSE(text.lineAt(0));
    EXPECT_EQ(errorCode(), errLineStartsUnset);
    clearError();
    // The 0 is also a valid line number, so only the error code tells the two apart.
    EXPECT_EQ(text.currentLineNumber(), 0);
    EXPECT_EQ(errorCode(), errLineStartsUnset);
    clearError();

    ASSERT_EQ(text.buildLineIndex(), 3);
    EXPECT_EQ(text.lineAt(2)->toStdString(), "two");
    EXPECT_EQ(text.lineAt(0)->toStdString(), "zero");
    EXPECT_EQ(text.currentLineNumber(), 0);
    EXPECT_EQ(text.lineAt(1)->toStdString(), "one");
    EXPECT_EQ(text.currentLineNumber(), 1);
    EXPECT_FALSE(text.lineAt(3));
    EXPECT_EQ(errorCode(), errIndexRange);
    clearError();
    EXPECT_FALSE(text.lineAt(-1));
    EXPECT_EQ(errorCode(), errIndexRange);
    clearError();
}

TEST_F(TextObjectTest, SpecificationLines)
{
    TextObject text;
    text.appendLine("@LOGL LL");
    text.appendLine("' a comment");
    text.appendLine("PARAM 1 2");
    text.appendLine("y = c(1) + c(2)*x");
    // Keywords match as whole words, so PARAMS is an ordinary name and the line is kept.
    text.appendLine("PARAMS = 3");
    // Case does not matter for keywords, and below a parenthesis directly after @derivstep does
    // not hide it either.
    text.appendLine("@param c(1) 0.5");
    // The cut falls at the quote mark, so the blank before it stays in the expected result.
    text.appendLine("z = log(x) ' in logs");
    text.appendLine("@derivstep(1) 1e-6");
    text.appendLine("f(\"a b) = 1"); // the ten-character cut leaves a quote open
    std::vector<std::string> found;
    for (auto line = text.firstSpecLine(); line; line = text.nextSpecLine())
        found.push_back(line->toStdString());
    EXPECT_EQ(found, (std::vector<std::string>{"y = c(1) + c(2)*x", "PARAMS = 3", "z = log(x) ",
                                               "f(\"a b) = 1"}));
    EXPECT_FALSE(errorPending());
}

TEST_F(TextObjectTest, PayloadGrowsToExactlyWhatIsNeeded)
{
    TextObject text(1);
    EXPECT_EQ(text.payloadSize(), 2);
    text.appendLine("0123456789");
    // Ten characters, CR LF and the zero make 13 bytes, with no spare room added.
    EXPECT_EQ(text.payloadSize(), 13);
    TextObject other;
    other.appendLine("x");
    text.appendText(&other);
    text.appendText(nullptr);
    EXPECT_EQ(text.view(), "0123456789\r\nx\r\n");
    // The source is the text that grows, so its 15 bytes must be doubled to 30 without reading
    // from a payload that has moved.
    text.appendText(&text);
    EXPECT_EQ(text.length(), 30);
    text.trimBuffer();
    EXPECT_EQ(text.payloadSize(), 31);

    // The caller owns the frozen copy, hence the unique_ptr.
    std::unique_ptr<nobject> frozen(text.freezeCopy());
    auto *copy = dynamic_cast<TextObject *>(frozen.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->view(), text.view());
    EXPECT_EQ(copy->viewFlag(), 0);
    EXPECT_EQ(text.viewFlag(), 1);
    EXPECT_EQ(text.typeCode(), 6);
}

TEST_F(TextObjectTest, SetCopyAndAssignWholeTexts)
{
    TextObject text(40);
    ASSERT_TRUE(text.setText("abc"));
    EXPECT_EQ(text.view(), "abc");
    EXPECT_EQ(text.payloadSize(), 4); // the text and its zero, the spare room gone
    // The destination takes its size from the text: a long text is never cut.
    std::string copied = "left over";
    const std::string longText(5000, 'x');
    ASSERT_TRUE(text.setText(longText));
    text.copyTextTo(copied);
    EXPECT_EQ(copied, longText);

    ASSERT_TRUE(text.setText("line 1\r\nline 2"));
    TextObject copy(text);
    EXPECT_EQ(copy.view(), text.view());
    EXPECT_EQ(copy.typeCode(), 6);
    TextObject other;
    other.appendLine("old");
    other.assign(text);
    EXPECT_EQ(other.view(), "line 1\r\nline 2");
    // The last line has no CR LF; the terminating zero ends it.
    EXPECT_EQ(linesOf(other, 0), (std::vector<std::string>{"line 1", "line 2"}));
    other.assign(other); // itself: unchanged
    EXPECT_EQ(other.view(), "line 1\r\nline 2");

    // While an error is pending nothing changes and nothing is copied.
    setErrorCode(errSyntax);
    EXPECT_FALSE(text.setText("new"));
    // Assigning an empty text would normally clear the target, so its old contents show that the
    // call did nothing.
    other.assign(TextObject());
    text.copyTextTo(copied);
    clearError();
    EXPECT_EQ(text.view(), "line 1\r\nline 2");
    EXPECT_EQ(other.view(), "line 1\r\nline 2");
    EXPECT_EQ(copied, "");
}

TEST_F(TextObjectTest, FilesRoundTripAndFailWithTheirName)
{
    TextObject text;
    text.appendLine("first\tline");
    // The literal is split because the "e" would otherwise be read as another hex digit of \x9F.
    text.appendLine("Gr\xC3\xB6\xC3\x9F"
                    "e");
    // The bytes are joined in a separate string first, since the view points into the payload
    // being replaced. The lone CR at the end shows that saving does not rewrite line ends.
    ASSERT_TRUE(text.assignBytes(std::string(text.view()) + "no end \r"));
    text.setUnsavedChanges(true);
    const vstring path = pathOf("Saved.TXT");
    ASSERT_TRUE(text.saveFile(path));
    EXPECT_FALSE(text.unsavedChanges());
    EXPECT_EQ(file_testing::fileText(folder / "Saved.TXT"), std::string(text.view()));
    EXPECT_EQ(zolvinIni().recentFiles[0], path); // the name keeps its case
    TextObject back;
    ASSERT_TRUE(back.loadFile(path));
    EXPECT_EQ(back.view(), text.view());

    // A missing file: 9 with the file as subject; the text stays.
    const vstring missing = pathOf("missing.txt");
    EXPECT_FALSE(back.loadFile(missing));
    EXPECT_EQ(errorCode(), errFileNotFound);
    EXPECT_EQ(errorSubject(), missing);
    clearError();
    EXPECT_EQ(back.view(), text.view());

    // storeAs onto an existing file without replacing: 802, the file as it was.
    TextObject other;
    other.appendLine("other");
    // A null database selects the plain-file path of storeAs.
    EXPECT_FALSE(other.storeAs(path, nullptr, false));
    EXPECT_EQ(errorCode(), errObjectAlreadyExists);
    clearError();
    EXPECT_EQ(file_testing::fileText(folder / "Saved.TXT"), std::string(text.view()));
    EXPECT_TRUE(other.storeAs(path, nullptr, true));
    EXPECT_EQ(file_testing::fileText(folder / "Saved.TXT"), "other\r\n");

    // A file too large for a 32-bit length: 47, not a wrapped length.
    const std::filesystem::path huge = folder / "huge.txt";
    file_testing::writeFileText(huge, "");
    std::error_code failure;
    // 2^31 bytes is one more than a signed 32-bit length can hold. A file system that refuses the
    // size sets the error code, and the check is then skipped.
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 31, failure);
    if (!failure) {
        EXPECT_FALSE(back.loadFile(vstring(std::string_view(huge.string()))));
        EXPECT_EQ(errorCode(), errReadingFile);
        clearError();
        EXPECT_EQ(back.view(), text.view());
    }
}

} // namespace
} // namespace zolvin
