// model_members_test.cpp: a model's member list and specification text: reading member lines
// (comments, links with their coefficient sets, inline equations, endogenous claims), the
// statements, compile and write-back as a fixed point, UNLINK and UPDATE, the 30000 limit,
// APPEND and MERGE, old records' statements, and the three faults: a model that links itself, an
// alias that makes illegal or shared names, UNLINK before the first compile.
#include "model/model_members.h"

#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/testing/expr_test_fixture.h"
#include "model/model_object.h"
#include "model/model_variables.h"
#include "numeric/matrix/vector.h"
#include "output/text_object.h"
#include "workfile/store/workfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zolvin {
namespace {

std::string str(const vstring &value)
{
    return value.toStdString();
}

// Whether the text holds the part.
::testing::AssertionResult holds(const std::string &text, const std::string &part)
{
    if (text.find(part) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" lacks \"" << part << "\"";
}

// An estimated object as a link sees it: its equation lines with @COEF
// placeholders, one coefficient set per equation index (or one for all when
// shared, as a system hands out), a standard error per equation.
class StandInEstimate : public nobject {
public:
    StandInEstimate(int type, std::vector<std::string> lines, std::vector<std::vector<double>> sets,
                    std::vector<double> se)
        : type_(type), lines_(std::move(lines)), sets_(std::move(sets)), se_(std::move(se))
    {
    }
    int typeCode() const override { return type_; }
    std::int64_t estimationTime() const override { return 1234; }
    nobject *makeRepresentationText(int form) override
    {
        if (lines_.empty())
            return nullptr; // not estimated
        auto *text = new TextObject(0);
        for (const std::string &line : lines_) {
            text->appendLine(line);
            text->appendLine("");
        }
        return text;
    }
    nobject *makeSimulationCoef(int equation) override
    {
        if (equation < 0 || equation >= static_cast<int>(sets_.size()))
            return nullptr;
        ++setsMade;
        const std::vector<double> &values = sets_[static_cast<std::size_t>(equation)];
        auto *made = new coefficient(static_cast<int>(values.size()));
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            *made->elementAddress(0, i) = values[static_cast<std::size_t>(i)];
        return made;
    }
    double regressionStandardError(int equation) const override
    {
        return equation >= 0 && equation < static_cast<int>(se_.size())
                   ? se_[static_cast<std::size_t>(equation)]
                   : naValue;
    }
    int setsMade = 0;

private:
    int type_;
    std::vector<std::string> lines_;
    std::vector<std::vector<double>> sets_;
    std::vector<double> se_;
};

class ModelMembersTest : public expr_testing::ExprTest {
protected:
    void SetUp() override
    {
        ExprTest::SetUp();
        for (const char *name : {"X", "Y", "Z", "W", "AF"})
            addSeriesOf(name, [](int obs) { return obs + 1.0; });
        eq1 = add(new StandInEstimate(typeEquation, {"Y = @COEF(1) + @COEF(2)*X"}, {{1.5, -2.0}},
                                      {0.25}),
                  "EQ1");
        var1 = add(new StandInEstimate(typeVar,
                                       {"Z = @COEF(1)*Z(-1) + @COEF(2)", "W = @COEF(1)*Z(-1) + @COEF(2)"},
                                       {{0.5, 1.0}, {0.25, 2.0}}, {0.1, 0.2}),
                   "VAR1");
        sys1 = add(new StandInEstimate(typeSystem,
                                       {"Z = @COEF(1)*X", "W = @COEF(2)*X + @COEF(3)"},
                                       {{3.0, 4.0, 5.0}}, {1.0, 2.0}),
                   "SYS1");
    }
    template <class T> T *add(T *obj, const char *name)
    {
        EXPECT_TRUE(obj->rename(vstring(name), true, true));
        EXPECT_TRUE(wf->addObject(obj));
        return obj;
    }
    // A named model of the workfile with the text, compiled.
    Model *compiled(const char *name, const std::string &text)
    {
        Model *model = add(new Model(0), name);
        EXPECT_TRUE(model->setText(text));
        model->compile();
        return model;
    }
    static std::string written(Model &model)
    {
        TextObject out(0);
        model.writeSpecification(&out);
        std::string text(out.view());
        for (std::size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r'))
            text.erase(at, 1);
        return text;
    }
    static std::vector<std::string> memberTexts(Model &model)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < model.members().count(); ++i)
            texts.push_back(str(model.members().at(i)->text));
        return texts;
    }
    static EqNode *equationOf(Model &model, const char *variable)
    {
        ModSeries *found = model.variables().findVariable(vstring(variable));
        return found ? dynamic_cast<EqNode *>(found->equationLink()) : nullptr;
    }
    StandInEstimate *eq1 = nullptr;
    StandInEstimate *var1 = nullptr;
    StandInEstimate *sys1 = nullptr;
};

TEST_F(ModelMembersTest, MemberLinesReadAsTheirKinds)
{
    const struct {
        const char *text;         // the model's text
        int index;                // the member looked at
        int kind;                 // its kind after the compile
        const char *memberText;   // its text
        const char *linkName;     // its link name
        const char *errorPart;    // a part of its error text ("" none)
    } cases[] = {
        {"@", 0, memberComment, "'", "", ""},
        {"@ note", 0, memberComment, "' note", "", ""},
        {"Y=X+1", 0, memberInline, "Y = X + 1", "", ""},
        {":eq1 + af", 0, typeEquation, ":eq1", "eq1", ""},
        {":var1 + af", 0, typeVar, ":var1", "var1", ""},
        {":eq1\n:EQ1", 0, typeEquation, ":EQ1", "EQ1", ""},
        {"Y(-1) = X", 0, memberError, "Y(-1) = X", "", "Y is used with a lead or lag"},
        {"Y = X\nY = Z", 1, memberError, "Y = Z", "",
         "Y is specified as endogenous in another equation"},
        {":nothing", 0, memberError, ":nothing", "nothing", "NOTHING is not defined"},
        {"@add y af", 0, memberError, "@ADD Y AF", "", "Y is not defined"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Model model(0);
        ASSERT_TRUE(model.setText(c.text));
        model.compile();
        ASSERT_FALSE(errorPending()) << str(errorMessageText());
        const ModNode *member = model.members().at(c.index);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->kind, c.kind);
        EXPECT_EQ(str(member->text), c.memberText);
        EXPECT_EQ(str(member->linkName), c.linkName);
        EXPECT_TRUE(holds(str(member->errorText), c.errorPart));
    }
}

TEST_F(ModelMembersTest, LinksBindTheObjectsCoefficientSets)
{
    Model &model = *compiled("M1", ":eq1 + af\n:var1 + af\n:sys1");
    ASSERT_FALSE(errorPending()) << str(errorMessageText());
    EXPECT_EQ(memberTexts(model), (std::vector<std::string>{":eq1", ":var1", ":sys1"}));
    // The add factor of the equation link is attached, written as an "@ADD" line.
    EqNode *y = equationOf(model, "Y");
    ASSERT_NE(y, nullptr);
    ASSERT_NE(y->addFactor, nullptr);
    EXPECT_EQ(str(y->addFactor->nameText()), "AF");
    EXPECT_EQ(str(y->addFactorLine()), "@ADD Y  AF");
    // Each VAR equation has its own set; the system's share the first.
    EXPECT_EQ(var1->setsMade, 2);
    EXPECT_EQ(sys1->setsMade, 1);
    EqNode *z = equationOf(model, "Z");
    EqNode *w = equationOf(model, "W");
    ASSERT_TRUE(z && w);
    EXPECT_EQ(z->equation.ownCoefficientValue(0), 0.5);
    EXPECT_EQ(w->equation.ownCoefficientValue(0), 0.25);
    EXPECT_NE(z->equation.sourceCoefficients(), w->equation.sourceCoefficients());
    // Z and W are claimed by the VAR first: the system's member is an error.
    EXPECT_EQ(model.members().at(2)->kind, memberError);
    // The link reads the set in place: a draw into it moves the equation.
    *z->equation.sourceCoefficients()->elementAddress(0, 0) = 0.75;
    EXPECT_EQ(z->equation.ownCoefficientValue(0), 0.75);
    EXPECT_EQ(z->estimatedSE, 0.1);
    EXPECT_EQ(z->sourceStamp, 1234);
    EXPECT_EQ(str(z->sourceName), "VAR1");
}

TEST_F(ModelMembersTest, SystemEquationsShareOneSet)
{
    Model &model = *compiled("M1", ":sys1");
    EqNode *z = equationOf(model, "Z");
    EqNode *w = equationOf(model, "W");
    ASSERT_TRUE(z && w);
    EXPECT_EQ(z->equation.sourceCoefficients(), w->equation.sourceCoefficients());
    EXPECT_EQ(w->equation.ownCoefficientValue(2), 5.0);
    EXPECT_EQ(w->innovationSD, 2.0);
}

TEST_F(ModelMembersTest, ListRowsShowNamesDetailsAndErrors)
{
    Model model(0);
    ASSERT_TRUE(model.setText("' a note\n:eq1\nZ = X + W + 123456789012345\nZ = X"));
    model.compile();
    ASSERT_FALSE(errorPending());
    const struct {
        int index;
        const char *name;
        int kind;
        const char *detail;
    } rows[] = {
        {0, "", memberComment, " a note"},
        {1, "eq1", typeEquation, "Eq1:\x01\x08y  =  F( x )"},
        {2, "\"z = x + w + 123456789 .. \"", memberInline, "Eq2:\x01\x08z  =  F( x, w )"},
        {3, "\"z = x \"", memberError,
         "Z is specified as endogenous in another equation in  \"Z = X \""},
    };
    for (const auto &row : rows) {
        vstring name;
        vstring detail;
        int kind = -1;
        model.members().at(row.index)->listRow(name, kind, detail, 256);
        EXPECT_EQ(str(name), row.name) << row.index;
        EXPECT_EQ(kind, row.kind) << row.index;
        EXPECT_EQ(str(detail), row.detail) << row.index;
    }
    // A detail longer than the room is cut with " ..".
    vstring name;
    vstring detail;
    int kind = 0;
    model.members().at(3)->listRow(name, kind, detail, 12);
    EXPECT_EQ(str(detail), "Z is spe ..");
}

TEST_F(ModelMembersTest, NoDependentVariableIsRefused)
{
    Model model(0);
    ASSERT_TRUE(model.setText("2 = X"));
    model.compile();
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(model.members().count(), 1);
    EXPECT_EQ(model.members().at(0)->kind, memberError);
}

TEST_F(ModelMembersTest, StatementsChangeTheScenarioAndLeaveTheText)
{
    Model model(0);
    ASSERT_TRUE(model.setText("Y = X\n@exclude 1990 y\n@trace y z\n@trace y\nassign @all q\n"
                              "@innov y -3\nZ = W\n@innov z na"));
    model.compile();
    ASSERT_FALSE(errorPending()) << str(errorMessageText());
    EXPECT_EQ(str(model.activeScenario()->excludeList), "Y(\"1990 1990\")");
    EXPECT_EQ(str(model.solveSpec().tracedList), "Z  Y");
    EXPECT_EQ(str(model.activeScenario()->alias), "Q");
    EXPECT_TRUE(isNA(equationOf(model, "Y")->innovationSD)); // a negative value leaves it
    EXPECT_TRUE(isNA(equationOf(model, "Z")->innovationSD));
    EXPECT_EQ(written(model), "Y = X\n\nZ = W\n");
}

TEST_F(ModelMembersTest, StatementErrorsLeaveTheListsAsTheyWere)
{
    Model model(0);
    model.activeScenario()->excludeList = vstring("X");
    const std::string alias = str(model.activeScenario()->alias);
    const struct {
        const char *line;
        int code;
        const char *part; // of the message
    } cases[] = {
        {"@EXCLUDE 1990 1991 1992 Y", errIllegalSample, "in @EXCLUDE 1990 1991 1992"},
        {"ASSIGN @ALL ABCDEF", 0, ""},      // six characters: ignored
        {"ASSIGN @ALL _1", errIllegalScenarioAlias, "_1"}, // Scenario 1's
        {"ASSIGN @ALL 1-X", errIllegalScenarioAlias, "1-X"},
    };
    for (const auto &c : cases) {
        model.executeStatement(vstring(c.line));
        EXPECT_EQ(errorCode(), c.code) << c.line;
        EXPECT_TRUE(holds(str(errorMessageText()), c.part)) << c.line;
        clearError();
        EXPECT_EQ(str(model.activeScenario()->excludeList), "X") << c.line;
        EXPECT_EQ(str(model.activeScenario()->alias), alias) << c.line;
    }
    // In a compile a failing statement stays as an error member.
    ASSERT_TRUE(model.setText("Y = X\nASSIGN @ALL _1"));
    model.compile();
    ASSERT_FALSE(errorPending());
    ASSERT_EQ(model.members().count(), 2);
    EXPECT_EQ(model.members().at(1)->kind, memberError);
    EXPECT_TRUE(holds(str(model.members().at(1)->errorText), "Illegal scenario alias"));
}

TEST_F(ModelMembersTest, AddFactorAndInnovationLines)
{
    // Two add factors for one equation; an add factor that is also a variable.
    Model &model = *compiled("M1", "Y = X\n@ADD Y AF\n@ADD Y W2\nZ = Y + W\n@ADD Z X\n"
                                   "@INNOV Z 0.5\n@INNOV X 0.1");
    ASSERT_FALSE(errorPending()) << str(errorMessageText());
    EXPECT_EQ(memberTexts(model),
              (std::vector<std::string>{"Y = X", "@ADD Y W2", "Z = Y + W", "@ADD Z X"}));
    EXPECT_EQ(str(model.members().at(1)->errorText),
              "for Y Multiple add factors sepecified");
    EXPECT_TRUE(holds(str(model.members().at(3)->errorText),
                      "X appears as both an add factor and a variable"));
    EXPECT_EQ(equationOf(model, "Z")->innovationSD, 0.5);
    EXPECT_EQ(written(model), "Y = X\n@ADD Y  AF\n\n@ADD Y W2\n\nZ = Y + W\n@INNOV Z  0.5\n\n"
                              "@ADD Z X\n\n@INNOV X 0.1\n");
    // An add factor that becomes a right-hand variable is detached at the next finish.
    Model &other = *compiled("M2", "Y = X\n@ADD Y AF");
    ASSERT_NE(equationOf(other, "Y")->addFactor, nullptr);
    other.appendLine(vstring("W = AF"));
    EXPECT_EQ(equationOf(other, "Y")->addFactor, nullptr);
    EXPECT_EQ(memberTexts(other), (std::vector<std::string>{"Y = X", "@ADD Y  AF", "W = AF"}));
    EXPECT_TRUE(holds(str(other.members().at(1)->errorText), "AF appears as both"));
}

TEST_F(ModelMembersTest, CommentParagraphsWriteBackWithoutBlankLines)
{
    Model &model = *compiled("M1", "' first\n' more\n\n\n' second\n\nY = X\n\n' end\n");
    EXPECT_EQ(memberTexts(model),
              (std::vector<std::string>{"' first", "' more", "'", "' second", "Y = X", "' end"}));
    EXPECT_EQ(written(model), "' first\n' more\n'\n' second\n\nY = X\n\n' end\n");
}

// Texts of every member kind, statements, comments and blank lines, made by a
// seeded generator: compiling the written text and writing it again gives it back.
TEST_F(ModelMembersTest, CompileThenWriteIsAFixedPoint)
{
    const std::vector<std::string> pieces = {
        "' note", "@ a note", "@", "", "", ":eq1 + af", ":var1", "@IDENTITY W = Z * 2",
        "X = 1", "Y = X", "@INNOV X 0.2", "@trace x", "@exclude 2001 x", "@INNOV Y 0.7",
        "Y(-1) = 2", "= 3", ":missing", "Z = X(-1)", "@ADD(V) Z AF", "ASSIGN @ALL R"};
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 60; ++trial) {
        // A link or "@ADD" line at most once: a second link to a name
        // replaces the first where the first stood, and of two "@ADD" lines
        // for one equation the one that holds moves next to its equation,
        // orders the written text cannot keep.
        std::string text;
        std::vector<bool> linked(pieces.size(), false);
        const int lines = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < lines; ++i) {
            const std::size_t k = random() % pieces.size();
            const bool once = pieces[k].starts_with(":") || pieces[k].starts_with("@ADD");
            if (once && linked[k])
                continue;
            linked[k] = once;
            text += pieces[k] + "\n";
        }
        SCOPED_TRACE(text);
        Model model(0);
        ASSERT_TRUE(model.setText(text));
        model.compile();
        ASSERT_FALSE(errorPending()) << str(errorMessageText());
        const std::string first = written(model);
        Model again(0);
        ASSERT_TRUE(again.setText(first));
        again.compile();
        ASSERT_FALSE(errorPending()) << str(errorMessageText());
        EXPECT_EQ(written(again), first);
    }
}

TEST_F(ModelMembersTest, UnlinkWritesTheEstimatesIn)
{
    Model &model = *compiled("M1", ":eq1\n:var1\nAF = 2");
    // Errors: no word, a name that is no variable, an exogenous one.
    const struct {
        const char *words;
        int code;
    } refused[] = {{"", errNoUnlinkEquations}, {"nothing", errObjectNotFound}, {"x z", errNotEndogenous}};
    for (const auto &c : refused) {
        model.unlinkCommand(vstring(c.words));
        EXPECT_EQ(errorCode(), c.code) << c.words;
        clearError();
        EXPECT_EQ(memberTexts(model), (std::vector<std::string>{":eq1", ":var1", "AF = 2"}));
    }
    // A name, then @ALL: all of them.
    model.unlinkCommand(vstring("y @all"));
    ASSERT_FALSE(errorPending()) << str(errorMessageText());
    EXPECT_EQ(memberTexts(model), (std::vector<std::string>{"Y = 1.5 - 2 * X", "Z = 0.5 * Z(-1) + 1",
                                                            "W = 0.25 * Z(-1) + 2", "AF = 2"}));
    // The innovation standard deviation is now written: no estimate to equal it.
    EXPECT_EQ(written(model), "Y = 1.5 - 2 * X\n@INNOV Y  0.25\n\nZ = 0.5 * Z(-1) + 1\n"
                              "@INNOV Z  0.1\n\nW = 0.25 * Z(-1) + 2\n@INNOV W  0.2\n\nAF = 2\n");
}

TEST_F(ModelMembersTest, UnlinkOfOneVariableKeepsTheOtherLinks)
{
    Model &model = *compiled("M1", ":eq1\n:var1");
    model.unlinkCommand(vstring("w"));
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(memberTexts(model), (std::vector<std::string>{":eq1", "Z = 0.5 * Z(-1) + 1",
                                                            "W = 0.25 * Z(-1) + 2"}));
}

TEST_F(ModelMembersTest, UnlinkRightAfterAppendCompilesFirst)
{
    Model model(0);
    model.appendLine(vstring(":eq1"));
    EXPECT_FALSE(model.membersCurrent()); // APPEND in the source state does not compile
    model.unlinkCommand(vstring("@all"));
    ASSERT_FALSE(errorPending()) << str(errorMessageText());
    EXPECT_EQ(memberTexts(model), (std::vector<std::string>{"Y = 1.5 - 2 * X"}));
    // In the compiled state APPEND compiles at once.
    model.appendLine(vstring("Z = Y"));
    EXPECT_TRUE(model.membersCurrent());
    EXPECT_NE(equationOf(model, "Z"), nullptr);
    // A model with errors is not unlinked.
    model.appendLine(vstring("Z = X"));
    model.unlinkCommand(vstring("@all"));
    EXPECT_EQ(errorCode(), errModelHasErrors);
    clearError();
}

TEST_F(ModelMembersTest, UpdateRereadsTheLinkKeepingItsSettings)
{
    Model &model = *compiled("M1", ":eq1 + af\n@INNOV Y 3");
    ASSERT_EQ(equationOf(model, "Y")->innovationSD, 3.0);
    EXPECT_EQ(model.updateMember(*model.members().at(0), true), 1);
    ASSERT_FALSE(errorPending()) << str(errorMessageText());
    EXPECT_EQ(memberTexts(model), (std::vector<std::string>{":eq1"}));
    EXPECT_EQ(equationOf(model, "Y")->innovationSD, 3.0);
    EXPECT_EQ(str(equationOf(model, "Y")->addFactorLine()), "@ADD Y  AF");
}

TEST_F(ModelMembersTest, LinkedModelsAndCycles)
{
    Model &inner = *compiled("INNER", "Z = X\n@ADD Z AF\n@INNOV Z 0.4");
    ASSERT_FALSE(errorPending());
    Model &outer = *compiled("OUTER", ":inner\nY = Z");
    ASSERT_FALSE(errorPending()) << str(errorMessageText());
    EqNode *z = equationOf(outer, "Z");
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->innovationSD, 0.4);
    EXPECT_EQ(str(z->addFactorLine()), "@ADD Z  AF");
    // A linked model with errors is an error member of the linking one.
    inner.appendLine(vstring("Z = W"));
    outer.compile();
    EXPECT_TRUE(holds(str(outer.members().at(0)->errorText), "contains errors"));
    // A model linking itself, directly or through another: an error member, no recursion.
    Model &self = *compiled("SELF", "Y = X\n:self");
    EXPECT_TRUE(holds(str(self.members().at(1)->errorText), ":SELF links back"));
    Model &a = *add(new Model(0), "MODA");
    Model &b = *add(new Model(0), "MODB");
    ASSERT_TRUE(a.setText("Y = X\n:modb"));
    ASSERT_TRUE(b.setText("Z = X\n:moda"));
    a.compile();
    ASSERT_FALSE(errorPending());
    EXPECT_TRUE(holds(str(a.members().at(1)->errorText), "contains errors"));
    b.compile();
    EXPECT_TRUE(holds(str(b.members().at(1)->errorText), "contains errors"));
}

TEST_F(ModelMembersTest, ModelsHoldAtMostThirtyThousandEquations)
{
    std::string text;
    for (int i = 0; i < modelEquationLimit; ++i)
        text += "V" + std::to_string(i) + " = 1\n";
    text += "Y = X\nZ = 2\n' note\n";
    Model model(0);
    ASSERT_TRUE(model.setText(text));
    model.compile();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(model.members().equationCount, modelEquationLimit);
    EXPECT_EQ(model.members().errorCount, 2);
    const int count = model.members().count();
    EXPECT_TRUE(holds(str(model.members().at(count - 3)->errorText), "limit of 30000"));
    EXPECT_EQ(model.members().at(count - 2)->kind, memberError);
    EXPECT_EQ(model.members().at(count - 1)->kind, memberComment);
}

TEST_F(ModelMembersTest, MergeOfATextFileStopsAtTheFirstFailure)
{
    const std::string path = ::testing::TempDir() + "model_merge.txt";
    {
        std::ofstream file(path);
        file << "Y = X\n\n@exclude 1 2 3 y\nZ = X\n";
    }
    Model &model = *compiled("M1", "");
    const std::vector<vstring> options = {vstring("t")};
    model.merge(vstring(path), options);
    EXPECT_EQ(errorCode(), errIllegalSample);
    clearError();
    EXPECT_EQ(memberTexts(model), (std::vector<std::string>{"Y = X"}));
    // An object of the workfile, or a missing one.
    model.merge(vstring("eq1"), {});
    EXPECT_FALSE(errorPending()); // Y twice: the link is an error member
    EXPECT_EQ(model.members().at(1)->kind, memberError);
    model.merge(vstring("nothing"), {});
    EXPECT_EQ(errorCode(), errNotDefined);
    clearError();
    // A folder is not a text file.
    model.merge(vstring(::testing::TempDir()), options);
    EXPECT_TRUE(errorPending());
    clearError();
    std::remove(path.c_str());
}

TEST_F(ModelMembersTest, OldRecordsStatementsAreRun)
{
    Model model(0);
    ASSERT_TRUE(model.setText("Y = X\n@TRACE Y\n\n@EXCLUDE Y\nZ = Y\n"));
    model.convertStoredStatements();
    ASSERT_FALSE(errorPending());
    EXPECT_EQ(str(model.solveSpec().tracedList), "Y");
    EXPECT_EQ(str(model.activeScenario()->excludeList), "Y");
    EXPECT_EQ(std::string(model.view()), "Y = X\r\nZ = Y\r\n");
}

} // namespace
} // namespace zolvin
