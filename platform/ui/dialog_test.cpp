// dialog_test.cpp: dialogs with typed records, nested runs, and the scripted, terminal and batch
// drivers.
#include "platform/ui/test_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace zolvin::platform {
namespace {

// A dialog with a check box, an edit field and a radio button, and its own record.
struct FindRecord {
    int matchCase = 0;
    std::string text;
    int downwards = 0;
};

DialogTemplate findTemplate()
{
    DialogTemplate dialog{"TestFindText", "Find", {300, 120}, {}};
    dialog.controls = {{ControlKind::check, 400, "&Match case", {10, 10, 100, 22}},
                       {ControlKind::edit, 1811, "", {10, 30, 280, 44}},
                       {ControlKind::radio, 1795, "&Down", {10, 50, 100, 62}},
                       {ControlKind::defaultButton, 1, "&OK", {60, 90, 120, 110}},
                       {ControlKind::pushButton, 2, "&Cancel", {140, 90, 200, 110}},
                       {ControlKind::pushButton, 3, "&More...", {220, 90, 280, 110}}};
    return dialog;
}

class FindDialog : public Dialog {
public:
    explicit FindDialog(Window *parent) : Dialog(parent, "TestFindText")
    {
        // "More..." opens a further dialog of the same kind inside this one.
        addCommand(3, [this] {
            FindDialog inner(this);
            inner.record.text = "inner";
            innerResult = inner.Execute();
            innerRecord = inner.record;
        });
    }
    FindRecord record;
    FindRecord innerRecord;
    int innerResult = 0;

protected:
    void exchange(Transfer &transfer) override
    {
        transfer.check(400, record.matchCase);
        transfer.edit(1811, record.text, 2048);
        transfer.radio(1795, record.downwards);
    }
};

TEST(Dialog, AScriptFillsTheRecordOnOk)
{
    TestDriver driver;
    registerDialogTemplate(findTemplate());
    driver.scriptDialog("TestFindText").check(400).type(1811, "x y").press(1);
    FindDialog dialog(nullptr);
    dialog.record.downwards = 1;
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.record.matchCase, 1);
    EXPECT_EQ(dialog.record.text, "x y");
    EXPECT_EQ(dialog.record.downwards, 1);
    EXPECT_EQ(dialog.caption(), "Find");
    EXPECT_EQ(Dialog::modalDepth(), 0);

    // Cancel leaves the record as it was.
    driver.scriptDialog("TestFindText").check(400, false).type(1811, "gone").press(2);
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.record.text, "x y");
    EXPECT_EQ(dialog.record.matchCase, 1);
}

TEST(Dialog, EditLimitCountsTheTerminatingZero)
{
    TestDriver driver;
    registerDialogTemplate(findTemplate());
    const struct {
        std::size_t length;
        bool accepted;
    } cases[] = {{2047, true}, {2048, false}, {5000, false}, {0, true}};
    for (const auto &c : cases) {
        driver.scriptDialog("TestFindText").type(1811, std::string(c.length, 'a')).press(1);
        FindDialog dialog(nullptr);
        dialog.record.text = "before";
        EXPECT_EQ(dialog.Execute(), 1);
        EXPECT_EQ(dialog.record.text, c.accepted ? std::string(c.length, 'a') : "before")
            << c.length;
        EXPECT_EQ(driver.dialogs().runs().back().refusedSteps, c.accepted ? 0 : 1);
    }
}

// Each typing step tells the field's edit-change notification, with the
// text already in the field; a text over the limit is refused untold; the
// program's own setting of the field tells nothing.
TEST(Dialog, TypingSendsTheEditChangeNotification)
{
    TestDriver driver;
    registerDialogTemplate(findTemplate());
    std::vector<std::string> told;
    driver.scriptDialog("TestFindText")
        .then([&told](Dialog &dialog) {
            auto *field = dynamic_cast<Edit *>(dialog.control(1811));
            ASSERT_NE(field, nullptr);
            field->onEdited([field, &told] { told.push_back(field->text()); });
            field->setFieldText("set");
        })
        .type(1811, "a")
        .type(1811, "ab")
        .type(1811, std::string(2048, 'x'))
        .set(1811, "abc")
        .type(1811, "ab")
        .press(1);
    FindDialog dialog(nullptr);
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(told, std::vector<std::string>({"a", "ab", "abc", "ab"}));
    EXPECT_EQ(dialog.record.text, "ab");
}

TEST(Dialog, UnscriptedGivesCancelAndNestedRunsReturnFirst)
{
    TestDriver driver;
    registerDialogTemplate(findTemplate());
    {
        FindDialog dialog(nullptr);
        EXPECT_EQ(dialog.Execute(), 2);
    }
    // The outer run presses "More...", whose dialog takes the next script and
    // ends before the outer one; each keeps its own record.
    driver.scriptDialog("TestFindText").type(1811, "outer").press(3).press(1);
    driver.scriptDialog("TestFindText")
        .then([](Dialog &) { EXPECT_EQ(Dialog::modalDepth(), 2); })
        .type(1811, "nested")
        .press(1);
    FindDialog outer(nullptr);
    EXPECT_EQ(outer.Execute(), 1);
    EXPECT_EQ(outer.innerResult, 1);
    EXPECT_EQ(outer.innerRecord.text, "nested");
    EXPECT_EQ(outer.record.text, "outer");
    const auto &runs = driver.dialogs().runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].result, 1); // the nested run ended first
    EXPECT_EQ(runs[2].result, 1);
    // A template nobody has cannot be made: Cancel.
    Dialog missing(nullptr, "NoSuchTemplate");
    EXPECT_EQ(missing.Execute(), 2);
}

TEST(QuestionDialog, ButtonsAnswerTheirIds)
{
    TestDriver driver;
    const struct {
        const char *templateName;
        int pressed;
    } cases[] = {{"YNCQuestion", 7},
                 {"YANCQuestion", 160},
                 {"OverwriteMergeAll", 161},
                 {"OverwriteMerge", 102},
                 {"Exclamation", 1}};
    for (const auto &c : cases) {
        driver.scriptDialog(c.templateName).press(c.pressed);
        QuestionDialog box(nullptr, c.templateName, "Replace it?");
        EXPECT_EQ(box.Execute(), c.pressed) << c.templateName;
    }
    driver.scriptDialog("YNQuestion").then([](Dialog &dialog) {
        EXPECT_EQ(static_cast<StaticText *>(dialog.control(101))->text(), "Delete x?");
    });
    QuestionDialog box(nullptr, "YNQuestion", "Delete x?");
    EXPECT_EQ(box.Execute(), 2);
}

// A pseudo-terminal whose far end types the answers.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave_, 0);
    }
    ~PseudoTerminal()
    {
        close(slave_);
        close(master_);
    }
    void type(const std::string &text)
    {
        EXPECT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // What the program wrote (and the terminal echoed) so far.
    std::string shown()
    {
        std::string text;
        const int flags = fcntl(master_, F_GETFL);
        fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        char buffer[4096];
        for (ssize_t got; (got = read(master_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(got));
        fcntl(master_, F_SETFL, flags);
        return text;
    }
    // Types text before the program asks for it, as a person typing ahead
    // does, and returns once the terminal has taken in a line of it: the
    // terminal echoes typed text while taking it in, in pieces, so a prompt
    // written earlier could fall between two pieces of the echo.
    void typeAhead(const std::string &text)
    {
        type(text);
        pollfd ready{slave_, POLLIN, 0};
        EXPECT_EQ(poll(&ready, 1, 5000), 1) << "the terminal did not take in " << text;
    }
    int slave() const { return slave_; }
    int master() const { return master_; }

private:
    int master_ = -1;
    int slave_ = -1;
};

TEST(TerminalDialogs, QuestionsAreAnsweredByButtonLabel)
{
    PseudoTerminal terminal;
    TerminalDialogs driver(terminal.slave(), terminal.slave());
    terminal.type("n\n");
    EXPECT_EQ(driver.ask({"YNCQuestion", "Save changes?", 0}), 7);
    EXPECT_NE(terminal.shown().find("[y]es, [n]o, [c]ancel? "), std::string::npos);
    terminal.type("a\n");
    EXPECT_EQ(driver.ask({"YANCQuestion", "Delete?", 0}), 160);
    // An unknown answer asks again; a whole label answers too; an empty line cancels.
    terminal.type("maybe\nyes to all\n");
    EXPECT_EQ(driver.ask({"YANCQuestion", "Delete?", 0}), 160);
    terminal.type("\n");
    EXPECT_EQ(driver.ask({"YNCQuestion", "Save?", 0}), 2);
    terminal.type("\n");
    EXPECT_EQ(driver.ask({"YNQuestion", "Save?", 0}), 7);
    // Buttons without a mnemonic are numbered; a message box only shows its text.
    terminal.type("2\n");
    EXPECT_EQ(driver.ask({"OverwriteMerge", "Series x exists", 0}), 102);
    EXPECT_EQ(driver.ask({"ErrorBox", "Syntax error", 0}), 1);
    EXPECT_NE(terminal.shown().find("Syntax error"), std::string::npos);
}

TEST(TerminalDialogs, OneFieldInputRefusesTooLongLinesAndAsksAgain)
{
    TestDriver testDriver;
    DialogTemplate rename{"RenameDB", "Rename", {200, 80}, {}};
    rename.controls = {{ControlKind::staticText, 100, "New name", {}},
                       {ControlKind::edit, 340, "", {}},
                       {ControlKind::defaultButton, 1, "&OK", {}},
                       {ControlKind::pushButton, 2, "&Cancel", {}}};
    registerDialogTemplate(rename);
    struct RenameDialog : Dialog {
        RenameDialog() : Dialog(nullptr, "RenameDB") {}
        std::string name;
        void exchange(Transfer &transfer) override { transfer.edit(340, name, 25); }
    };
    PseudoTerminal terminal;
    TerminalDialogs driver(terminal.slave(), terminal.slave());
    installDialogDriver(&driver);
    terminal.type(std::string(25, 'n') + "\n" + std::string(24, 'k') + "\n");
    RenameDialog dialog;
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.name, std::string(24, 'k'));
    EXPECT_NE(terminal.shown().find("at most 24 characters"), std::string::npos);
    terminal.type("\n");
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.name, std::string(24, 'k'));
    installDialogDriver(&testDriver.dialogs());
}

TEST(TerminalDialogs, ANamingQuestionAsksItsButtonsThenTheName)
{
    TestDriver testDriver;
    DialogTemplate storeAs{"StoreAsTest", "Zolvin", {200, 80}, {}};
    storeAs.controls = {
        {ControlKind::staticText, 101, "", {}},      {ControlKind::edit, 102, "", {}},
        {ControlKind::defaultButton, 6, "&Yes", {}}, {ControlKind::pushButton, 160, "&All", {}},
        {ControlKind::pushButton, 7, "&No", {}},     {ControlKind::pushButton, 2, "&Cancel", {}}};
    registerDialogTemplate(storeAs);
    struct StoreAsDialog : Dialog {
        explicit StoreAsDialog(std::string start) : Dialog(nullptr, "StoreAsTest"), name(start)
        {
            for (const int answer : {6, 160, 7})
                addCommand(answer, [this, answer] {
                    Transfer transfer(*this, Transfer::Direction::fromControls);
                    exchange(transfer);
                    EndDialog(answer);
                });
        }
        bool SetupWindow() override
        {
            if (!Dialog::SetupWindow())
                return false;
            dynamic_cast<Control *>(control(101))->setText("Store X as:");
            return true;
        }
        std::string name;
        void exchange(Transfer &transfer) override { transfer.edit(102, name, 129); }
    };
    PseudoTerminal terminal;
    TerminalDialogs driver(terminal.slave(), terminal.slave());
    installDialogDriver(&driver);
    installQuestionService(&driver);
    struct Case {
        const char *typed;
        int button;
        const char *name;
    };
    const Case cases[] = {
        {"y\nother.tsd\n", 6, "other.tsd"}, // a name typed
        {"a\n\n", 160, "x.tsd"},            // an empty line keeps the name shown
        {"n\n", 7, "x.tsd"},                // No asks no name
        {"c\n", 2, "x.tsd"},
    };
    for (const Case &c : cases) {
        terminal.type(c.typed);
        StoreAsDialog dialog("x.tsd");
        EXPECT_EQ(dialog.Execute(), c.button) << c.typed;
        EXPECT_EQ(dialog.name, c.name) << c.typed;
    }
    EXPECT_NE(terminal.shown().find("Store X as: x.tsd"), std::string::npos);
    installQuestionService(nullptr);
    installDialogDriver(&testDriver.dialogs());
}

TEST(TerminalDialogs, AnEssentialFieldIsAskedAloneTheOthersKeepTheirValues)
{
    TestDriver testDriver;
    DialogTemplate spec{"EssentialTest", "Spec", {200, 80}, {}};
    spec.controls = {
        {ControlKind::edit, 340, "", {}},           {ControlKind::edit, 341, "", {}},
        {ControlKind::check, 342, "Search", {}},    {ControlKind::dropDownList, 343, "", {}},
        {ControlKind::defaultButton, 1, "&OK", {}}, {ControlKind::pushButton, 2, "&Cancel", {}}};
    registerDialogTemplate(spec);
    struct SpecDialog : Dialog {
        SpecDialog() : Dialog(nullptr, "EssentialTest") {}
        std::string path = "preset";
        std::string alias = "KEPT";
        int search = 1;
        void exchange(Transfer &transfer) override
        {
            transfer.edit(340, path, 11);
            transfer.edit(341, alias, 16);
            transfer.check(342, search);
        }
        int essentialField(std::string &prompt) const override
        {
            prompt = "Path [" + path + "]: ";
            return 340;
        }
    };
    PseudoTerminal terminal;
    TerminalDialogs driver(terminal.slave(), terminal.slave());
    installDialogDriver(&driver);
    // Too long is asked again; the line typed is the field, the rest as they were.
    terminal.type(std::string(11, 'p') + "\nnew.zdb\n");
    SpecDialog dialog;
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.path, "new.zdb");
    EXPECT_EQ(dialog.alias, "KEPT");
    EXPECT_EQ(dialog.search, 1);
    const std::string shown = terminal.shown();
    EXPECT_NE(shown.find("Path [preset]: "), std::string::npos);
    EXPECT_NE(shown.find("at most 10 characters"), std::string::npos);
    // An empty line cancels and changes nothing.
    terminal.type("\n");
    EXPECT_EQ(dialog.Execute(), 2);
    EXPECT_EQ(dialog.path, "new.zdb");
    installDialogDriver(&testDriver.dialogs());
}

TEST(TerminalDialogs, DialogsOfSeveralFieldsAreTakenAsOkWithTheirRecord)
{
    TestDriver testDriver;
    PseudoTerminal terminal;
    TerminalDialogs driver(terminal.slave(), terminal.slave());
    installDialogDriver(&driver);
    registerDialogTemplate(findTemplate());
    // Nothing is asked: the record the caller filled comes back through OK.
    FindDialog find(nullptr);
    find.record = {1, "gdp", 1};
    EXPECT_EQ(find.Execute(), 1);
    EXPECT_EQ(find.record.matchCase, 1);
    EXPECT_EQ(find.record.text, "gdp");
    EXPECT_EQ(find.record.downwards, 1);
    EXPECT_EQ(terminal.shown(), "");
    // A name prompt with a check box beside its one field still asks for the
    // line; the check box keeps its value.
    DialogTemplate named{"NameWithCheck", "Name", {200, 80}, {}};
    named.controls = {{ControlKind::staticText, 100, "New name", {}},
                      {ControlKind::edit, 340, "", {}},
                      {ControlKind::check, 341, "Remember it", {}},
                      {ControlKind::defaultButton, 1, "&OK", {}},
                      {ControlKind::pushButton, 2, "&Cancel", {}}};
    registerDialogTemplate(named);
    struct NameDialog : Dialog {
        NameDialog() : Dialog(nullptr, "NameWithCheck") {}
        std::string name = "old";
        int remember = 1;
        void exchange(Transfer &transfer) override
        {
            transfer.edit(340, name, 25);
            transfer.check(341, remember);
        }
    };
    terminal.type("fresh\n");
    NameDialog dialog;
    EXPECT_EQ(dialog.Execute(), 1);
    EXPECT_EQ(dialog.name, "fresh");
    EXPECT_EQ(dialog.remember, 1);
    EXPECT_NE(terminal.shown().find("Name: New name? "), std::string::npos);
    installDialogDriver(&testDriver.dialogs());
}

extern "C" void ignoreAlarm(int) {}

// A password field at a terminal: nothing typed appears, and the terminal's echo is back on
// whether the line was read or a break ended the wait.
TEST(TerminalDialogs, APasswordIsReadWithoutEchoAndTheEchoComesBack)
{
    TestDriver testDriver;
    DialogTemplate login{"PasswordTest", "Database Password", {200, 80}, {}};
    login.controls = {{ControlKind::staticText, 100, "Password", {}},
                      {ControlKind::edit, 340, "", {}, true},
                      {ControlKind::defaultButton, 1, "&OK", {}},
                      {ControlKind::pushButton, 2, "&Cancel", {}}};
    registerDialogTemplate(login);
    struct LoginDialog : Dialog {
        LoginDialog() : Dialog(nullptr, "PasswordTest") {}
        std::string password;
        void exchange(Transfer &transfer) override { transfer.edit(340, password, 32); }
    };
    PseudoTerminal terminal;
    TerminalDialogs driver(terminal.slave(), terminal.slave());
    installDialogDriver(&driver);
    struct sigaction alarmAction {};
    struct sigaction before {};
    alarmAction.sa_handler = ignoreAlarm;
    sigemptyset(&alarmAction.sa_mask);
    sigaction(SIGALRM, &alarmAction, &before); // no SA_RESTART: the read returns as on Ctrl-C
    const pthread_t reader = pthread_self();
    const auto echoOn = [&] {
        termios now{};
        EXPECT_EQ(tcgetattr(terminal.slave(), &now), 0);
        return (now.c_lflag & ECHO) != 0;
    };
    ASSERT_TRUE(echoOn());
    for (const bool interrupted : {false, true}) {
        // The far end answers once the prompt shows, as a user would: the echo is off by then.
        std::string seen;
        bool echoWhilePrompted = true;
        std::atomic<bool> finished{false};
        std::thread user([&] {
            for (int tries = 0; tries < 500 && seen.find("Password? ") == std::string::npos;
                 ++tries) {
                pollfd ready{terminal.master(), POLLIN, 0};
                if (poll(&ready, 1, 10) > 0)
                    seen += terminal.shown();
            }
            echoWhilePrompted = echoOn();
            if (interrupted) // again until it lands in the wait, not just before it
                while (!finished.load()) {
                    pthread_kill(reader, SIGALRM);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            else
                terminal.type("s3cret!\n");
        });
        LoginDialog dialog;
        const int answer = dialog.Execute();
        finished.store(true);
        user.join();
        seen += terminal.shown();
        EXPECT_FALSE(echoWhilePrompted) << interrupted;
        EXPECT_TRUE(echoOn()) << interrupted;
        EXPECT_EQ(seen.find("s3cret"), std::string::npos) << seen;
        EXPECT_EQ(answer, interrupted ? 2 : 1);
        EXPECT_EQ(dialog.password, interrupted ? "" : "s3cret!");
    }
    sigaction(SIGALRM, &before, nullptr);
    // An ordinary field still echoes what is typed.
    DialogTemplate plain = login;
    plain.name = "PlainTest";
    plain.controls[1].password = false;
    registerDialogTemplate(plain);
    struct PlainDialog : Dialog {
        PlainDialog() : Dialog(nullptr, "PlainTest") {}
        std::string text;
        void exchange(Transfer &transfer) override { transfer.edit(340, text, 32); }
    };
    terminal.type("visible\n");
    PlainDialog shown;
    EXPECT_EQ(shown.Execute(), 1);
    EXPECT_NE(terminal.shown().find("visible"), std::string::npos);
    installDialogDriver(&testDriver.dialogs());
}

// A login of three fields asked line by line: the password without echo, an empty optional
// line keeping the field, a line over the limit asked again, an empty required line cancelling.
TEST(TerminalDialogs, LineFieldsAreAskedInTurn)
{
    TestDriver testDriver;
    DialogTemplate login{"LineFieldsTest", "Login", {200, 80}, {}};
    login.controls = {{ControlKind::edit, 340, "", {}},
                      {ControlKind::edit, 341, "", {}},
                      {ControlKind::edit, 342, "", {}, true},
                      {ControlKind::defaultButton, 1, "&OK", {}},
                      {ControlKind::pushButton, 2, "&Cancel", {}}};
    registerDialogTemplate(login);
    struct LoginDialog : Dialog {
        LoginDialog() : Dialog(nullptr, "LineFieldsTest") {}
        std::string user = "stored";
        std::string project = "kept";
        std::string password = "****";
        void exchange(Transfer &transfer) override
        {
            transfer.edit(340, user, 9);
            transfer.edit(341, project, 9);
            transfer.edit(342, password, 9);
        }
        std::vector<LineField> lineFields() const override
        {
            return {{340, "User: ", true}, {341, "Project: ", false}, {342, "Password: ", false}};
        }
    };
    PseudoTerminal terminal;
    TerminalDialogs driver(terminal.slave(), terminal.slave());
    installDialogDriver(&driver);
    struct Case {
        const char *typed;    // before the password prompt
        const char *password; // typed once the prompt shows (the echo off); null for none
        int answer;
        const char *user;
        const char *project;
        const char *passwordTaken;
    };
    const Case cases[] = {
        {"me\nproj\n", " pw 1\n", 1, "me", "proj", " pw 1"}, // the password as typed
        {"me\n\n", "\n", 1, "me", "kept", "****"},           // empty lines keep the fields
        {"waytoolongname\nme\n\n", "longerthan8\npw\n", 1, "me", "kept", "pw"},
        {"\n", nullptr, 2, "stored", "kept", "****"},             // an empty user cancels
        {"me\nproj\n\x04", nullptr, 2, "stored", "kept", "****"}, // Ctrl-D at the password
    };
    for (const Case &item : cases) {
        LoginDialog dialog;
        terminal.typeAhead(item.typed);
        std::string seen;
        std::thread user([&] {
            if (!item.password)
                return;
            for (int tries = 0; tries < 500 && seen.find("Password: ") == std::string::npos;
                 ++tries) {
                pollfd ready{terminal.master(), POLLIN, 0};
                if (poll(&ready, 1, 10) > 0)
                    seen += terminal.shown();
            }
            terminal.type(item.password);
        });
        EXPECT_EQ(dialog.Execute(), item.answer) << item.typed;
        user.join();
        seen += terminal.shown();
        EXPECT_EQ(dialog.user, item.user) << item.typed;
        EXPECT_EQ(dialog.project, item.project) << item.typed;
        EXPECT_EQ(dialog.password, item.passwordTaken) << item.typed;
        if (item.answer == 1)
            EXPECT_NE(seen.find("User: "), std::string::npos) << seen;
        // The password never shows; the other fields echo.
        EXPECT_EQ(seen.find("pw"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("longerthan8"), std::string::npos) << seen;
        if (std::string(item.typed).find("waytoolong") != std::string::npos) {
            EXPECT_NE(seen.find("waytoolongname"), std::string::npos) << seen;
            EXPECT_NE(seen.find("at most 8 characters, not 14"), std::string::npos) << seen;
            EXPECT_NE(seen.find("at most 8 characters, not 11"), std::string::npos) << seen;
        }
    }
    installDialogDriver(&testDriver.dialogs());
}

TEST(BatchDialogs, MessagesGiveOkQuestionsAndDialogsCancel)
{
    TestDriver testDriver;
    BatchDialogs batch;
    testing::internal::CaptureStderr();
    setBatchInputLine(12);
    EXPECT_EQ(batch.ask({"ErrorBox", "Syntax error", 0}), 1);
    EXPECT_EQ(batch.ask({"YNCQuestion", "Save?", 0}), 2);
    setBatchInputLine(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 12: Syntax error\nSave?\n");
    installDialogDriver(&batch);
    registerDialogTemplate(findTemplate());
    FindDialog find(nullptr);
    EXPECT_EQ(find.Execute(), 2);
    installDialogDriver(&testDriver.dialogs());
}

} // namespace
} // namespace zolvin::platform
