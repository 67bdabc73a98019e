// file_dialog_test.cpp: the terminal file dialog's text and answers, and typed names under the
// start folder.
#include "platform/ui/file_dialog.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zolvin::platform {
namespace {

// Checks the terminal driver through a reader and an output stream supplied by the test, so no
// real terminal is involved, and checks pathInFolder directly. The request built here gives the
// start folder and the two filters that the expected paths and the expected listing depend on.
FileDialogRequest openRequest()
{
    FileDialogRequest request;
    request.title = "Open";
    request.startFolder = "/data/Work";
    request.filters = {{"Workfile(*.zf1)", "*.zf1"}, {"Text-ASCII(*.*)", "*.*"}};
    return request;
}

TEST(TerminalFileDialogs, ShowsTitleAndFiltersThenTakesOneLineAsThePath)
{
    struct Case {
        const char *typed; // nullptr: end of input
        bool accepted;
        const char *path;
    };
    // Blanks around a name are cut but the one inside stays, an absolute name ignores the start
    // folder, and a line of blanks cancels just as an empty one does.
    const Case cases[] = {
        {"  My Data.zf1 ", true, "/data/Work/My Data.zf1"},
        {"/abs/x.prg", true, "/abs/x.prg"},
        {"", false, ""},
        {"   ", false, ""},
        {nullptr, false, ""},
    };
    for (const Case &c : cases) {
        std::ostringstream shown;
        std::string prompted;
        TerminalFileDialogs dialogs(
            [&](const std::string &prompt, std::string &line) {
                prompted = prompt;
                // Returning false stands for the end of input, which must cancel like an empty
                // line.
                if (!c.typed)
                    return false;
                line = c.typed;
                return true;
            },
            &shown);
        const FileDialogResult result = dialogs.runFileDialog(openRequest());
        // The listing is the same in every case, since it is written before anything is read.
        EXPECT_EQ(shown.str(), "Open\n  1. Workfile(*.zf1)\n  2. Text-ASCII(*.*)\n");
        EXPECT_EQ(prompted, "File name (an empty line cancels)? ");
        EXPECT_EQ(result.accepted, c.accepted);
        if (c.accepted) {
            // ASSERT stops here on a wrong count, so paths[0] below is not read from an empty
            // list.
            ASSERT_EQ(result.paths.size(), 1u);
            EXPECT_EQ(result.paths[0], c.path);
            EXPECT_EQ(result.filterIndex, 1);
        } else {
            EXPECT_TRUE(result.paths.empty());
        }
    }
}

TEST(FileDialogPaths, TypedNamesResolveUnderTheStartFolder)
{
    EXPECT_EQ(pathInFolder("/a/b", "c.zf1"), "/a/b/c.zf1");
    // A folder that already ends in a slash gets no second one.
    EXPECT_EQ(pathInFolder("/a/b/", "sub/c.zf1"), "/a/b/sub/c.zf1");
    EXPECT_EQ(pathInFolder("/", "c"), "/c");
    EXPECT_EQ(pathInFolder("/a/b", "/x/y"), "/x/y");
}

} // namespace
} // namespace zolvin::platform
