// system_model_commands_test.cpp: SYS and SOLVE through the dispatcher: the procedure text DO
// receives, the name checks, and the fetch of a missing object from its individual file
// through a database layer that records the paths it is given.
#include "command/system_model_commands.h"

#include "command/command_interpreter.h"
#include "command/command_table.h"
#include "command/object_declarations.h"
#include "command/testing/installed_services.h"
#include "core/objects/database_hook.h"
#include "core/objects/nobject.h"
#include "core/objects/type_codes.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "workfile/store/store_hooks.h"
#include "workfile/store/workfile.h"
#include "workfile/store/workfile_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zolvin {
namespace {

// An object that only answers a type code: a system or a model as the
// command layer sees them.
class TypedStandIn final : public nobject {
public:
    explicit TypedStandIn(int type) : type_(type) {}
    int typeCode() const override { return type_; }

private:
    int type_; // the type code answered
};

// Puts a stand-in of the type into the current workfile under the name.
bool addStandIn(const char *name, int type)
{
    auto *made = new TypedStandIn(type);
    if (made->rename(vstring(name), true, true))
        return true;
    delete made;
    return false;
}

// A database layer whose individual-file fetch records the path and then
// places an object of the file's kind (by the extension it was given) named
// as the file, or refuses as a missing file when told to.
class RecordingFileFetch final : public DatabaseHook {
public:
    bool fetchIndividualFile(const vstring &path) override
    {
        paths.push_back(path.toStdString());
        if (missing) {
            setErrorWithText(errPathNotFound, vstring(), "- " + path);
            return false;
        }
        const std::string text = path.toStdString();
        const std::size_t slash = text.rfind('/');
        const std::size_t dot = text.rfind('.');
        const std::string base =
            vstring(text.substr(slash + 1, dot - slash - 1)).upperCased().toStdString();
        return addStandIn(base.c_str(), placedType);
    }
    std::vector<std::string> paths;
    bool missing = false;        // answer error 40
    int placedType = typeSystem; // the type of the object the file holds
};

vstring systemCommandFolder()
{
    return vstring("/home/user/Work");
}

class SystemModelCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        command_testing::installCommandSession();
        installObjectCommands();
        storeHooks().defaultDirectory = systemCommandFolder;
        ASSERT_TRUE(run("CREATE A 1990 1999"));
        ASSERT_TRUE(addStandIn("S1", typeSystem));
        ASSERT_TRUE(addStandIn("M1", typeModel));
        // DO is replaced by a recorder of the text it receives.
        installCommandHandler(CommandHandlerId::doProcedure,
                              [this](CommandInterpreter &interpreter, int flag) {
                                  received.push_back(interpreter.arguments.toStdString());
                                  flags.push_back(flag);
                              });
    }
    void TearDown() override
    {
        installDatabaseHook(nullptr);
        storeHooks().defaultDirectory = nullptr;
        command_testing::uninstallCommandSession();
        clearError();
    }

    static bool run(const char *text) { return executeCommandText(vstring(text)); }
    // Runs a command expected to fail; answers the message shown.
    static std::string failure(const char *text)
    {
        EXPECT_FALSE(run(text)) << text;
        return command_testing::lastErrorBoxText();
    }
    static object *find(const char *name)
    {
        return currentWorkfile()->findObject(vstring(name), 0, false);
    }

    std::vector<std::string> received; // what DO was given, one per call
    std::vector<int> flags;            // DO's flag, one per call
};

TEST_F(SystemModelCommands, ProcedureTextsHandedToDo)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"sys(3) s1", "S1.3SLS() "},
        {"sys s1", "S1.LS() "},
        {"sys(s) s1", "S1.SUR() "},
        {"sys(w) s1", "S1.WLS() "},
        {"sys(2) s1", "S1.TSLS() "},
        {"sys(j) s1", "S1.WTSLS() "},
        {"sys(F) s1", "S1.FIML() "},
        {"sys(q) s1", "S1.LS() "},
        {"sys(sur) s1", "S1.LS() "},
        {"sys(s, i, c=1e-8) s1", "S1.SUR(I,C=1E-8,) "},
        {"sys(3,,m=50) s1 x y", "S1.3SLS(M=50,) "},
        {"sys(,i) S1", "S1.LS(I,) "},
        {"solve(d=s) m1", "M1.SOLVE(D=S,) "},
        {"solve m1 x", "M1.SOLVE() "},
        {"solve(d=s,,o=n) m1", "M1.SOLVE(D=S,O=N,) "},
        {"solve(a,b,c,d,e,f,g,h,i) m1", "M1.SOLVE(A,B,C,D,E,F,G,H,I,) "},
        {"sys(3,a,b,c,d,e,f,g,h,i) s1", "S1.3SLS(A,B,C,D,E,F,G,H,) "},
    };
    for (const auto &[line, expected] : cases) {
        received.clear();
        flags.clear();
        EXPECT_TRUE(run(line)) << line;
        EXPECT_EQ(received, std::vector<std::string>{expected}) << line;
        EXPECT_EQ(flags, std::vector<int>{0}) << line;
    }
}

TEST_F(SystemModelCommands, NameChecksAndEmptyArguments)
{
    // An empty argument does nothing and is no error.
    EXPECT_TRUE(run("sys(3)"));
    EXPECT_TRUE(run("solve"));
    EXPECT_TRUE(received.empty());
    // A name held by another kind of object: 72 with the name, for either command.
    ASSERT_TRUE(run("series x"));
    EXPECT_EQ(failure("sys(3) x"), "X already exists and is a different type");
    EXPECT_EQ(failure("solve m1x"),
              "Databases is not available in this version"); // no database layer: no fetch
    EXPECT_EQ(failure("solve s1"), "S1 already exists and is a different type");
    EXPECT_EQ(failure("sys m1"), "M1 already exists and is a different type");
    EXPECT_TRUE(received.empty());
    // Without a workfile: the workfile error, even for an empty argument.
    openWorkfiles().removeAll();
    setCurrentWorkfile(nullptr);
    for (const char *line : {"sys(3) s1", "solve m1", "sys"})
        EXPECT_EQ(failure(line),
                  "No workfile exists - Use NEW or OPEN to create or load a workfile.")
            << line;
    EXPECT_TRUE(received.empty());
}

TEST_F(SystemModelCommands, MissingObjectsAreFetchedFromTheirFiles)
{
    RecordingFileFetch files;
    installDatabaseHook(&files);
    // The path as typed, made absolute in the default folder, with the type's
    // extension; the object is named by the base name, upper case.
    const std::vector<std::tuple<const char *, int, const char *, const char *>> cases = {
        {"sys(3) klein", typeSystem, "/home/user/Work/klein.DBS", "KLEIN.3SLS() "},
        {"sys(3) data/Kd", typeSystem, "/home/user/Work/data/Kd.DBS", "KD.3SLS() "},
        {"sys(s) data/k2.dbs", typeSystem, "/home/user/Work/data/k2.dbs", "K2.SUR() "},
        {"sys /tmp/Sub/S9.DbS", typeSystem, "/tmp/Sub/S9.DbS", "S9.LS() "},
        {"sys(3) \"my data/Kq\" x", typeSystem, "/home/user/Work/my data/Kq.DBS", "KQ.3SLS() "},
        {"solve(d=s) mods/Mx", typeModel, "/home/user/Work/mods/Mx.DBL", "MX.SOLVE(D=S,) "},
        {"solve m2.dbl", typeModel, "/home/user/Work/m2.dbl", "M2.SOLVE() "},
    };
    for (const auto &[line, type, path, text] : cases) {
        files.paths.clear();
        files.placedType = type;
        received.clear();
        EXPECT_TRUE(run(line)) << line;
        EXPECT_EQ(files.paths, std::vector<std::string>{path}) << line;
        EXPECT_EQ(received, std::vector<std::string>{text}) << line;
    }
    // Once fetched it is the workfile's: no second fetch.
    files.paths.clear();
    EXPECT_TRUE(run("sys(3) klein"));
    EXPECT_TRUE(files.paths.empty());
    // A file holding another kind of object: the lookup's error, DO not run.
    files.placedType = typeModel;
    received.clear();
    EXPECT_EQ(failure("sys(3) other"), "OTHER is not defined");
    files.placedType = typeSystem;
    EXPECT_EQ(failure("solve third"), "THIRD is not defined");
    EXPECT_TRUE(received.empty());
    // A missing file: the file error with the path, and nothing added.
    files.missing = true;
    EXPECT_EQ(failure("sys(3) Data/Nosuch"),
              "Path or file not found - /home/user/Work/Data/Nosuch.DBS");
    EXPECT_EQ(find("NOSUCH"), nullptr);
    EXPECT_TRUE(received.empty());
}

} // namespace
} // namespace zolvin
