// message_log_test.cpp: the solve log: sections, cut lines, and a pending error left alone.
#include "model/message_log.h"

#include "core/dates/sample.h"
#include "core/objects/nobject.h"
#include "core/objects/window_hook.h"
#include "core/text/error_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolvin {
namespace {

TEST(MessageLogTest, LinesAreCutAndKeptOnlyWithinASection)
{
    const std::string long200(200, 'a');
    struct Case {
        int maxLength;
        std::string stored; // the line as the text holds it
    } const cases[] = {
        {-1, std::string(128, 'a') + " ..."},
        {300, long200},
        {200, long200},
        {199, std::string(199, 'a') + " ..."},
    };
    for (const Case &c : cases) {
        MessageLog log(nullptr, 0, 0);
        log.addLine(vstring("before the section"));
        EXPECT_EQ(log.length(), 0); // dropped: no section yet
        log.begin(0);
        EXPECT_TRUE(log.isActive());
        log.addLine(vstring(std::string_view(long200)), c.maxLength);
        EXPECT_EQ(std::string(log.view()), c.stored + "\r\n") << c.maxLength;
    }
}

TEST(MessageLogTest, BeginEmptiesAndEndKeepsTheLogActive)
{
    MessageLog log(nullptr, 0, 0);
    log.begin(0);
    log.addLine(vstring("Solving"));
    log.end();
    log.addLine(vstring("after the end"));
    EXPECT_EQ(std::string(log.view()), "Solving\r\nafter the end\r\n");
    log.begin(0);
    EXPECT_EQ(log.length(), 0);
    EXPECT_TRUE(log.isActive());
}

TEST(MessageLogTest, APendingErrorSurvivesLogging)
{
    clearError();
    MessageLog log(nullptr, 0, 0);
    log.begin(0);
    setErrorWithText(errMissingValue, vstring("X"), vstring("in the solve"));
    log.addLine(vstring("Convergence not achieved"));
    log.addDateTime();
    EXPECT_EQ(errorCode(), errMissingValue);
    EXPECT_EQ(std::string(errorSubject().text()), "X");
    EXPECT_EQ(std::string(errorDetail().text()), "in the solve");
    clearError();
    const std::string text(log.view());
    EXPECT_EQ(text.substr(0, 26), "Convergence not achieved\r\n");
    // "Date: mm/dd/yy  Time: HH:MM"
    ASSERT_EQ(text.size(), 26u + 27u + 2u);
    EXPECT_EQ(text.substr(26, 6), "Date: ");
    EXPECT_EQ(text.substr(40, 8), "  Time: ");
}

// The owner's window as the log sees it: showing the log makes the pane
// that receives the lines.
struct Pane : TextPaneLink {
    bool storeText(bool) override { return true; }
    void appendLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

struct OwnerWindows : WindowHook {
    ObjectWindow *showObject(nobject &, viewObject *view, int) override
    {
        ++shown;
        if (auto *text = dynamic_cast<TextObject *>(view))
            text->setShownPane(&pane);
        return window;
    }
    Pane pane;
    int shown = 0;
    ObjectWindow *window = nullptr;
};

TEST(MessageLogTest, LinesAppearInTheOwnersWindowWhileASectionRuns)
{
    struct Owner : nobject {
    } owner;
    OwnerWindows windows;
    installWindowHook(&windows);
    // Without a window the whole text is collected, no pane.
    MessageLog log(&owner, 0, 0);
    log.begin(1);
    log.addLine(vstring("Block 1"));
    EXPECT_EQ(windows.shown, 0);
    EXPECT_EQ(std::string(log.view()), "Block 1\r\n");
    // With a window the owner shows the log, and each line reaches its pane
    // as it comes; at the end the owner shows the whole text again.
    windows.window = reinterpret_cast<ObjectWindow *>(&windows);
    owner.setWindow(windows.window);
    log.begin(1);
    EXPECT_EQ(windows.shown, 1);
    log.addLine(vstring("Block 1"));
    log.addLine(vstring("Block 2"));
    EXPECT_EQ(windows.pane.lines, (std::vector<std::string>{"Block 1", "Block 2"}));
    log.end();
    EXPECT_EQ(windows.shown, 2);
    log.addLine(vstring("after"));
    EXPECT_EQ(windows.pane.lines.size(), 2u);
    EXPECT_EQ(std::string(log.view()), "Block 1\r\nBlock 2\r\nafter\r\n");
    // begin(0) shows nothing.
    log.begin(0);
    EXPECT_EQ(windows.shown, 2);
    owner.setWindow(nullptr);
    log.setShownPane(nullptr);
    installWindowHook(nullptr);
}

// A window whose pane takes the view it shows and releases the one it
// showed before, as panes do when they are replaced or closed.
struct TakingWindows : WindowHook {
    ObjectWindow *showObject(nobject &, viewObject *view, int) override
    {
        if (held)
            (void)releaseIfUnnamed(held);
        held = dynamic_cast<nobject *>(view);
        if (auto *text = dynamic_cast<TextObject *>(view))
            text->setShownPane(&pane);
        return window;
    }
    bool takesView(const nobject &, const viewObject *) const override { return true; }
    Pane pane;
    nobject *held = nullptr;
    ObjectWindow *window = nullptr;
};

TEST(MessageLogTest, APaneReleasingTheLogLeavesItToItsOwner)
{
    struct Owner : nobject {
    } owner;
    TakingWindows windows;
    installWindowHook(&windows);
    owner.setWindow(reinterpret_cast<ObjectWindow *>(&windows));
    MessageLog log(&owner, 0, 0);
    log.begin(1); // shown: the pane holds the log
    log.addLine(vstring("one"));
    log.end(); // shown again: the first pane's release must not delete it
    EXPECT_EQ(std::string(log.view()), "one\r\n");
    EXPECT_EQ(windows.held, &log);
    EXPECT_FALSE(releaseIfUnnamed(windows.held)) << "the owner still holds the log";
    EXPECT_EQ(log.referenceCount(), 1);
    owner.setWindow(nullptr);
    log.setShownPane(nullptr);
    installWindowHook(nullptr);
}

} // namespace
} // namespace zolvin
