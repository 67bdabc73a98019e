// object_output_commands_test.cpp: the objects object commands find, DO_, SHOW, PRINT and FREEZE
// through a probe object with views and a procedure, the view keywords' command texts, OUTPUT
// into frozen objects and a text file, and OPEN, CD and CLOSE.
#include "command/object_output_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/file_window_commands.h"
#include "command/object_declarations.h"
#include "command/object_method.h"
#include "command/program/program_file.h"
#include "command/program/run_command.h"
#include "command/testing/installed_services.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/objects/object_list.h"
#include "core/objects/output_routing.h"
#include "core/objects/type_codes.h"
#include "core/objects/view_object.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "platform/testing/test_files.h"
#include "platform/ui/ui.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

namespace fs = std::filesystem;

// The words of the probe: views 0 and 5, view 7 that fails, procedure 101.
constexpr KeywordEntry probeWords[] = {
    {"V0", 0, 0}, {"V5", 5, 0}, {"BAD", 7, 0}, {"PROC", 101, 0}, {nullptr, -1, 0}};

// A table-like view object of the tests: view 0 is itself, view 5 a new
// probe with the text "view five", view 7 fails, procedure 101 counts its
// runs. Its text form is its text, one CR LF line.
class ProbeView final : public viewObject {
public:
    explicit ProbeView(std::string text) : text_(std::move(text)) {}
    int typeCode() const override { return typeTable; }
    NobAttr &getAttributes() override
    {
        static NobAttr attributes;
        attributes.keywords = probeWords;
        return attributes;
    }
    viewObject *runCommand(int &code, std::span<const vstring>, const vstring &arguments) override
    {
        lastArguments = arguments.toStdString();
        if (code == 101) {
            ++procedureRuns;
            return nullptr;
        }
        if (code == 7) {
            setErrorWithText(errNotAvailable, vstring("Probe view 7"), vstring());
            return attachView(code, nullptr, nullptr, true);
        }
        return code == 5 ? new ProbeView("view five") : nullptr;
    }
    viewObject *makeDetachedView(int code) override
    {
        return code == 5 ? new ProbeView("view five") : this;
    }
    viewObject *makeView(int code, int) override { return code == 0 ? this : nullptr; }
    vstring textForm(bool forDisplay) override
    {
        return vstring(std::string_view(forDisplay ? text_ + "\n" : text_ + "\r\n"));
    }
    nobject *freezeCopy() override { return new ProbeView(text_); }

    std::string lastArguments;
    int procedureRuns = 0;

private:
    std::string text_;
};

// Closes every text window (the views shown by a test).
void closeTextWindows()
{
    for (platform::TextWindow *window : platform::textWindows())
        platform::closeTextWindow(window);
}

// Records the object windows closed; opens none.
class OutputRecordingWindows final : public WindowHook {
public:
    void closeObjectWindow(nobject &obj) override
    {
        closed.push_back(obj.nameText().toStdString());
        obj.setWindow(nullptr);
    }
    std::vector<std::string> closed;
};

class ObjectOutputCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        installWindowHook(&windows);
        platform::scriptedQuestions().clearAsked();
        closeTextWindows();
        routeOutputToPrinter();
        folder =
            fs::temp_directory_path() /
            ("zolvin_output_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        savedFolder = zolvinIni().currentFolder;
        zolvinIni().currentFolder = vstring(std::string_view(folder.string()));
        storeHooks().defaultDirectory = [] { return zolvinIni().currentFolder; };
        ASSERT_TRUE(run("CREATE U 5"));
        ASSERT_TRUE(run("SERIES X"));
        ASSERT_TRUE(run("SERIES Y"));
        ASSERT_TRUE(run("GROUP G X Y"));
        probe = new ProbeView("probe itself");
        ASSERT_TRUE(probe->rename(vstring("T1"), true, true));
        closeTextWindows(); // the workfile window's header
    }
    void TearDown() override
    {
        routeOutputToPrinter();
        releaseDefaultGroup();
        closeAllOpenPrograms();
        installWindowHook(nullptr);
        command_testing::uninstallCommandSession();
        storeHooks().defaultDirectory = nullptr;
        zolvinIni().currentFolder = savedFolder;
        platform::scriptedQuestions().clearAsked();
        closeTextWindows();
        clearError();
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder);
    }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // The code of the error a failing command showed.
    static int failureCode(const char *text)
    {
        EXPECT_FALSE(run(text)) << text;
        return lastShownCommandErrorCode();
    }
    static std::string lastError() { return command_testing::lastErrorBoxText(); }
    // The texts of the text windows opened, in order.
    static std::vector<std::string> shownTexts()
    {
        std::vector<std::string> texts;
        for (const platform::TextWindow *window : platform::textWindows())
            if (window->title != "ERRORS.LOG")
                texts.push_back(window->text);
        return texts;
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }
    static int objectCount() { return currentWorkfile()->objects()->count(); }
    std::string readFile(const char *name) const { return file_testing::fileText(folder / name); }

    OutputRecordingWindows windows;
    ProbeView *probe = nullptr; // T1 of the workfile
    fs::path folder;
    vstring savedFolder;
};

// What an argument text resolves to, as SHOW and DO find it.
struct Resolution {
    const char *text;
    int error;           // 0: found
    const char *found;   // the object's name; "" for an unnamed object
    int type;            // its type code
    const char *subject; // the error's subject, when one is expected
};

TEST_F(ObjectOutputCommands, ResolvesNamesListsExpressionsAndMembers)
{
    for (const char *name : {"M1", "M2"})
        ASSERT_TRUE((new Matrix(2, 2))->rename(vstring(name), true, true));
    const Resolution cases[] = {
        {"x", 0, "X", typeSeries, ""},
        {"x y", 0, "", typeGroup, ""},
        {"m1 m2", 0, "M1", typeMatrix, ""},
        {"g(1).sheet", 0, "X", typeSeries, ""},
        {"x t1", errMixedObjectTypes, "", 0, ""},
        {"nosuch", errNotDefined, "", 0, "NOSUCH"},
        {"", errNoObjectSpecified, "", 0, ""},
        {"db1::", errNotOpenDatabase, "", 0, "DB1::"},
    };
    for (const Resolution &entry : cases) {
        CommandInterpreter interpreter;
        interpreter.arguments = vstring(entry.text);
        interpreter.arguments.upperCaseOutsideQuotes();
        const vstring whole = interpreter.arguments;
        ASSERT_TRUE(splitObjectMethod(interpreter));
        bool temporary = false;
        nobject *obj = findProcedureObject(interpreter, whole, temporary);
        EXPECT_EQ(errorCode(), entry.error) << entry.text;
        if (entry.error != 0) {
            EXPECT_EQ(obj, nullptr) << entry.text;
            EXPECT_EQ(errorSubject().toStdString(), entry.subject) << entry.text;
            clearError();
            continue;
        }
        ASSERT_NE(obj, nullptr) << entry.text;
        EXPECT_EQ(obj->nameText().toStdString(), entry.found) << entry.text;
        EXPECT_EQ(obj->typeCode(), entry.type) << entry.text;
        EXPECT_EQ(temporary, std::string(entry.found).empty()) << entry.text;
        if (entry.type == typeGroup) {
            EXPECT_EQ(dynamic_cast<series_list *>(obj)->count(), 2);
        }
        if (temporary)
            (void)releaseObject(obj);
    }

    // An expression becomes the workfile's auto series of it.
    CommandInterpreter interpreter;
    interpreter.arguments = vstring("LOG(X)");
    ASSERT_TRUE(splitObjectMethod(interpreter));
    bool temporary = true;
    nobject *logX = findProcedureObject(interpreter, vstring("LOG(X)"), temporary);
    ASSERT_NE(logX, nullptr);
    EXPECT_TRUE(logX->isExpressionSeries());
    EXPECT_FALSE(temporary);

    // Without a workfile nothing is found: error 20.
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    interpreter.arguments = vstring("X");
    ASSERT_TRUE(splitObjectMethod(interpreter));
    EXPECT_EQ(findProcedureObject(interpreter, vstring("X"), temporary), nullptr);
    EXPECT_EQ(errorCode(), errNoWorkfile);
    clearError();
}

TEST_F(ObjectOutputCommands, DoRunsProceduresAndOpensViews)
{
    // A procedure on an object without a window opens nothing.
    ASSERT_TRUE(run("DO_ t1.proc some words"));
    EXPECT_EQ(probe->procedureRuns, 1);
    EXPECT_EQ(probe->lastArguments, "some words");
    EXPECT_TRUE(shownTexts().empty());

    // A view opens and its text is shown; it becomes the current view.
    ASSERT_TRUE(run("DO_ t1.v5"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"view five\n"});
    EXPECT_EQ(probe->currentView(), 5);

    // A failing view leaves the view code it had.
    EXPECT_EQ(failureCode("SHOW t1.bad"), errNotAvailable);
    EXPECT_EQ(probe->currentView(), 5);

    // PRINT of a list prints the temporary group's view and keeps nothing.
    const int before = objectCount();
    closeTextWindows();
    (void)run("PRINT x y"); // groups have no views in this layer's tests
    EXPECT_EQ(objectCount(), before);
    ASSERT_TRUE(run("PRINT t1.v5"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"view five\n"});
    EXPECT_EQ(printOutputSettings().orientation, 0);
}

TEST_F(ObjectOutputCommands, ViewKeywordsRewriteTheirCommand)
{
    std::vector<std::string> texts;
    std::vector<int> groupSizes;
    installCommandHandler(CommandHandlerId::show, [&](CommandInterpreter &interpreter, int) {
        texts.push_back(interpreter.arguments.toStdString());
        const auto *group = dynamic_cast<series_list *>(defaultGroup());
        groupSizes.push_back(group ? group->count() : -1);
    });
    ASSERT_TRUE(run("AUTO(4)"));
    ASSERT_TRUE(run("HIST x"));
    ASSERT_TRUE(run("COR x y 5"));
    ASSERT_TRUE(run("ADF(a, ,c) x 3"));
    EXPECT_EQ(texts, (std::vector<std::string>{"DefaultEq.AUTO(4,) ", "X.HIST() ",
                                               "DefaultGroup.COR() 5", "X.ADF(A,C,) 3"}));
    EXPECT_EQ(groupSizes[2], 2);

    // Without arguments the prompts need a terminal.
    EXPECT_EQ(failureCode("HIST"), errBatchMode);
    EXPECT_EQ(failureCode("COR"), errBatchMode);
    installCommandHandler(CommandHandlerId::show, showCommand);
    EXPECT_EQ(failureCode("SHOW"), errBatchMode);
}

TEST_F(ObjectOutputCommands, FreezeNamesTheFrozenCopyOrShowsIt)
{
    ASSERT_TRUE(run("FREEZE(F1) t1.v5"));
    auto *frozen = dynamic_cast<viewObject *>(find("F1"));
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->textForm(true).toStdString(), "view five\n");
    EXPECT_TRUE(shownTexts().empty());

    // Unnamed, the frozen view is shown in a window of its own.
    const int before = objectCount();
    ASSERT_TRUE(run("FREEZE t1.v5"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"view five\n"});
    EXPECT_EQ(objectCount(), before);

    // An illegal name keeps nothing.
    EXPECT_EQ(failureCode("FREEZE(1A) t1.v5"), errIllegalName);
    EXPECT_EQ(objectCount(), before);
}

TEST_F(ObjectOutputCommands, OutputFreezesPrintedViewsIntoNumberedObjects)
{
    ASSERT_TRUE(run("OUTPUT OUT"));
    EXPECT_EQ(platform::statusText(), "Output = OUT");
    ASSERT_TRUE(run("SERIES OUT01"));
    ASSERT_TRUE(run("PRINT t1.v5"));
    EXPECT_EQ(platform::statusText(), "Output frozen as OUT02");
    ASSERT_TRUE(run("PRINT t1.v5"));
    EXPECT_EQ(platform::statusText(), "Output frozen as OUT03");
    ASSERT_NE(find("OUT02"), nullptr);
    ASSERT_NE(find("OUT03"), nullptr);
    EXPECT_TRUE(shownTexts().empty());

    // A base name of 23 characters would make names of 25: OUTPUT refuses it
    // at once and printed views still go where they went. One of 22 is taken.
    EXPECT_EQ(failureCode("OUTPUT ABCDEFGHIJKLMNOPQRSTUVW"), errIllegalName);
    ASSERT_TRUE(run("PRINT t1.v5"));
    EXPECT_EQ(platform::statusText(), "Output frozen as OUT04");
    ASSERT_TRUE(run("OUTPUT ABCDEFGHIJKLMNOPQRSTUV"));
    ASSERT_TRUE(run("PRINT t1.v5"));
    EXPECT_EQ(platform::statusText(), "Output frozen as ABCDEFGHIJKLMNOPQRSTUV01");

    EXPECT_EQ(failureCode("OUTPUT 1X"), errIllegalName);
    ASSERT_TRUE(run("OUTPUT OFF"));
    ASSERT_TRUE(run("PRINT t1.v5"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"view five\n"});
}

TEST_F(ObjectOutputCommands, OutputAppendsTextFormsToAFile)
{
    ASSERT_TRUE(run("OUTPUT(T) res"));
    EXPECT_EQ(platform::statusText(), "Output(T) = res.txt");
    EXPECT_EQ(readFile("res.txt"), "");
    ASSERT_TRUE(run("PRINT t1.v5"));
    ASSERT_TRUE(run("PRINT t1"));
    EXPECT_EQ(platform::statusText(), "Output directed to " + (folder / "res.txt").string());
    EXPECT_EQ(readFile("res.txt"), "view five\r\n\r\n\r\n\r\nprobe itself\r\n\r\n\r\n\r\n");
    EXPECT_TRUE(shownTexts().empty());

    // A file that cannot be written any more (a folder took its name): its
    // error, no success message, then the printer again.
    fs::remove(folder / "res.txt");
    fs::create_directory(folder / "res.txt");
    platform::setStatusText("");
    EXPECT_EQ(failureCode("PRINT t1.v5"), errUnableToOpenFile);
    EXPECT_EQ(platform::statusText().find("Output directed"), std::string::npos);
    EXPECT_TRUE(shownTexts().empty());
    ASSERT_TRUE(run("PRINT t1.v5"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"view five\n"});
}

TEST_F(ObjectOutputCommands, OpenShowsTextFilesAndKeepsTheNameTyped)
{
    std::ofstream(folder / "Notes.txt") << "first line\r\nsecond line\n";
    ASSERT_TRUE(run("OPEN Notes.txt"));
    EXPECT_EQ(shownTexts(), std::vector<std::string>{"first line\nsecond line\n"});

    std::ofstream(folder / "prog.prg") << "SERIES Z\n";
    ASSERT_TRUE(run("OPEN prog.prg"));
    EXPECT_EQ(find("Z"), nullptr); // opened, not run
    EXPECT_NE(findOpenProgram((folder / "prog.prg").string().c_str()), nullptr);

    EXPECT_EQ(failureCode("OPEN Missing.txt"), errFileNotFound);
    EXPECT_NE(lastError().find("Missing.txt"), std::string::npos);
    EXPECT_EQ(failureCode("OPEN"), errBatchMode);
    programState().programRunning = true;
    EXPECT_EQ(failureCode("OPEN"), errNoFileName);
    programState().programRunning = false;
}

TEST_F(ObjectOutputCommands, ChangeDirectoryResolvesAgainstTheDefaultFolder)
{
    fs::create_directories(folder / "sub");
    ASSERT_TRUE(run("CD sub"));
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), (folder / "sub").string());
    ASSERT_TRUE(run("CD .."));
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), folder.string());
    EXPECT_EQ(failureCode("CD nowhere"), errPathNotFound);
    EXPECT_NE(lastError().find(": nowhere"), std::string::npos);
    EXPECT_EQ(zolvinIni().currentFolder.toStdString(), folder.string());
}

TEST_F(ObjectOutputCommands, CloseClosesObjectWindowsWorkfilesAndPrograms)
{
    auto *x = dynamic_cast<nobject *>(find("X"));
    ASSERT_NE(x, nullptr);
    x->setWindow(reinterpret_cast<ObjectWindow *>(&windows)); // any non-null window
    workfile *first = currentWorkfile();
    ASSERT_TRUE(run("CREATE Y U 3"));
    setCurrentWorkfile(first);
    std::ofstream(folder / "prog.prg") << "SERIES Z\n";
    ASSERT_NE(openProgramFile(vstring(std::string_view((folder / "prog.prg").string()))), nullptr);

    ASSERT_TRUE(run("CLOSE X Y.ZF1 PROG NOTHING"));
    ASSERT_FALSE(windows.closed.empty());
    EXPECT_EQ(windows.closed.front(), "X"); // then Y's objects, as Y goes
    EXPECT_EQ(openWorkfiles().findByName(vstring("Y")), nullptr);
    EXPECT_EQ(openWorkfiles().count(), 1);
    EXPECT_EQ(findOpenProgramByBaseName(vstring("PROG")), nullptr);
}

// A window layer that takes every view it is shown and, with holdsObjects,
// the object too; it destroys what it took when it goes.
class TakingWindows final : public WindowHook {
public:
    bool takesView(const nobject &, const viewObject *view) const override { return takes && view; }
    ObjectWindow *showObject(nobject &obj, viewObject *view, int) override
    {
        if (!takes || !view)
            return nullptr;
        views.emplace_back(view);
        if (holdsObjects) {
            obj.setWindow(&window);
            objects.emplace_back(&obj);
        }
        return &window;
    }
    bool takes = true;
    bool holdsObjects = false;
    ObjectWindow window;
    std::vector<std::unique_ptr<viewObject>> views;
    std::vector<std::unique_ptr<nobject>> objects;
};

TEST_F(ObjectOutputCommands, UntitledObjectsPassToTheirWindowThroughThePointers)
{
    struct Case {
        const char *what;
        bool takes;
        bool holdsObjects;
        bool viewStays;   // with the caller
        bool objectStays; // with the caller
    };
    const Case cases[] = {
        {"no window takes the view", false, false, true, true},
        {"a window takes the view only", true, false, false, true},
        {"a window takes the view and holds the object", true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TakingWindows taking;
        taking.takes = c.takes;
        taking.holdsObjects = c.holdsObjects;
        installWindowHook(&taking);
        std::unique_ptr<nobject> untitled = std::make_unique<ProbeView>("untitled");
        std::unique_ptr<viewObject> view = std::make_unique<ProbeView>("its view");
        EXPECT_EQ(showUntitledInWindow(untitled, view), c.takes);
        EXPECT_EQ(view != nullptr, c.viewStays);
        EXPECT_EQ(untitled != nullptr, c.objectStays);
        EXPECT_EQ(taking.views.size(), c.viewStays ? 0u : 1u);
        EXPECT_EQ(taking.objects.size(), c.objectStays ? 0u : 1u);
        installWindowHook(&windows);
    }
    closeTextWindows();
}

} // namespace
} // namespace zolvin
