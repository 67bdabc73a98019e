// var_object_test.cpp: the VAR object: defaults, specification, copies with independent
// results, moving results to a backup, menus and views, and the restriction-text procedures
// APPEND and CLEARTEXT.
#include "var/var_object.h"

#include "core/objects/keyword.h"
#include "core/text/error_state.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "output/text_object.h"
#include "var/var_test_support_internal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zolvin {
namespace {

using var_testing::element;
using var_testing::fillEstimatedVar;
using var_testing::setElement;

// Each test builds its own VAR on the stack, so the tests share nothing but the error state, which
// lives outside the VAR and is reset after each of them.
class VarObject : public ::testing::Test {
protected:
    // Some tests end with an error still pending, such as the 31-variable case. Without this reset
    // the next test's check of errorPending() would see that old error.
    void TearDown() override { clearError(); }

    // Runs a procedure by its keyword with one option and the argument text.
    void runProcedure(VAR &var, const char *word, const char *option, const char *arguments)
    {
        // The code comes from the VAR's own keyword table, so the tests also cover the step from
        // the written word to the command number.
        int code = lookupKeyword(var.getAttributes().keywords, word);
        const vstring options[1] = {vstring(option)};
        // Refused procedures answer null just as accepted ones do, so this check does not show
        // success. The caller has to look at the error state or at the VAR's texts.
        EXPECT_EQ(var.runCommand(code, options, vstring(arguments)), nullptr);
    }
};

TEST_F(VarObject, NewVarHasTheDefaults)
{
    VAR var;
    EXPECT_EQ(var.typeCode(), 10);
    EXPECT_EQ(var.exogenousText, "C");
    EXPECT_EQ(var.lagText, "1 2");
    EXPECT_EQ(var.kind, 0);
    EXPECT_EQ(var.cointCount, 1);
    EXPECT_EQ(var.estimated, 0);
    EXPECT_EQ(var.impulsePeriods, 10);
    EXPECT_EQ(var.impulseStdErrorKind, 1);
    EXPECT_EQ(var.impulseRepetitions, 100);
    EXPECT_EQ(var.headerLineCount, 3);
    EXPECT_EQ(var.correlogramLayout, 2);
    EXPECT_EQ(var.correlogramLags, 12);
    EXPECT_EQ(var.portmanteauLags, 12);
    EXPECT_EQ(var.lmTestLags, 12);
    // Menus 30 and 31 belong to a VAR without estimates. MenusAndStoredViewCodes shows how they
    // change with the kind and the estimated flag.
    EXPECT_EQ(var.viewMenuIndex(), 30);
    EXPECT_EQ(var.procMenuIndex(), 31);
    EXPECT_EQ(var.estimationTime(), 0);
}

TEST_F(VarObject, SpecificationLimitsTheEndogenousVariables)
{
    std::string thirty;
    // Each name ends in a blank, giving "Y1 Y2 ... Y30 ", so "Y31" can be appended below as a
    // separate name.
    for (int i = 1; i <= 30; ++i)
        thirty += "Y" + std::to_string(i) + " ";
    VAR var;
    // Thirty names is the largest list accepted; the same list with one more name is refused
    // below.
    var.setSpecification(vstring(std::string_view(thirty)), vstring("1 4"), 0, nullptr, 0, 1,
                         nullptr);
    EXPECT_FALSE(errorPending());
    EXPECT_TRUE(var.exogenousText.isEmpty()); // no exogenous text: no constant
    EXPECT_EQ(var.impulseTexts[2], var.endogenousText);

    const std::string thirtyOne = thirty + "Y31";
    var.setSpecification(vstring(std::string_view(thirtyOne)), vstring("1 2"), 1, nullptr, 3, 2,
                         nullptr);
    EXPECT_EQ(errorCode(), errTooManyVarEndogenous);
    // The texts are stored all the same, and a VEC hands its settings on.
    EXPECT_EQ(std::string(var.endogenousText.view()), thirtyOne);
    // The pointer is asserted because the lines below read through it. The call's 3 and 2 must
    // come back as the trend case and the cointegrating count.
    ASSERT_TRUE(var.johansenSpec);
    EXPECT_EQ(var.johansenSpec->trendCase, 3);
    EXPECT_EQ(var.johansenSpec->cointegratingCount, 2);
    EXPECT_EQ(var.johansenSpec->lagText, "1 2");
}

TEST_F(VarObject, CopyOwnsIndependentResults)
{
    VAR source;
    fillEstimatedVar(source);
    // The settings from here on differ from the defaults (view 4, 500 repetitions against 100, 7
    // lags against 12), so the checks can tell a copied value from a reset one.
    source.setCurrentView(4);
    source.impulseSettings = std::make_unique<ImpRsp>(source, 0);
    source.impulseSettings->periods = 24;
    source.impulseRepetitions = 500;
    source.johansenSpec = std::make_unique<JohansenSpec>(&source);
    source.johansenSpec->restrictedLogLikelihood = 123.5;
    source.appendRestrictionText(vstring("@e1 = c(1)*@u1"), vstring("SVAR"));
    source.correlogramLags = 7;

    // The unique_ptr owns the new object; the VAR pointer taken from it below is a plain view and
    // must not be deleted.
    std::unique_ptr<nobject> made(source.copy(vstring()));
    VAR *copy = asVAR(made.get());
    ASSERT_TRUE(copy) << errorMessageText().text();
    EXPECT_EQ(copy->currentViewCode(), 1);
    EXPECT_EQ(copy->impulseRepetitions, 100); // not copied
    EXPECT_EQ(copy->correlogramLags, 7);
    EXPECT_EQ(copy->estimationTime(), 1234567890);
    EXPECT_EQ(copy->headerLines[1], source.headerLines[1]);
    ASSERT_TRUE(copy->coefficients && copy->inverseMoments && copy->impulseSettings &&
                copy->johansenSpec && copy->svarRestrictionText);
    EXPECT_NE(copy->coefficients.get(), source.coefficients.get());
    // The settings hold a pointer back to their VAR. A copy that kept the old pointer would refer
    // to the source, and would dangle once the source was gone.
    EXPECT_EQ(copy->impulseSettings->owner, copy);
    EXPECT_EQ(copy->impulseSettings->periods, 24);
    EXPECT_EQ(copy->johansenSpec->restrictedLogLikelihood, 123.5);
    // Appending ends the line with a carriage return and line feed, which the copy keeps.
    EXPECT_EQ(std::string(copy->svarRestrictionText->view()), "@e1 = c(1)*@u1\r\n");

    // Changing the copy leaves the source as it was.
    setElement(*copy->coefficients, 0, 0, 9.0);
    *copy->residualCovariance->elementAddress(0, 0) = 9.0;
    // The copy's text now has a second line. If both VARs shared one text object, the source's
    // text checked below would have grown too.
    copy->appendRestrictionText(vstring("more"), vstring("SVAR"));
    EXPECT_EQ(element(*source.coefficients, 0, 0), 0.5);
    EXPECT_EQ(*source.residualCovariance->elementAddress(0, 0), 1.0);
    EXPECT_EQ(std::string(source.svarRestrictionText->view()), "@e1 = c(1)*@u1\r\n");
}

TEST_F(VarObject, MoveResultsKeepsTheSourceTexts)
{
    VAR source;
    fillEstimatedVar(source);
    source.impulseSettings = std::make_unique<ImpRsp>(source, 1);
    source.johansenSpec = std::make_unique<JohansenSpec>(&source);
    source.appendRestrictionText(vstring("B(1,1)=1"), vstring("COINT"));
    VAR backup;
    source.moveResultsTo(backup);

    EXPECT_EQ(source.endogenousText, "Y1 Y2 Y3");
    // The count drops to zero together with the matrices, so the source does not claim seven
    // coefficients it no longer holds.
    EXPECT_EQ(source.coefficientCount, 0);
    EXPECT_FALSE(source.coefficients || source.residualCovariance || source.inverseMoments ||
                 source.impulseSettings);
    EXPECT_TRUE(source.johansenSpec && source.cointRestrictionText); // not transferred

    EXPECT_EQ(backup.coefficientCount, 7);
    EXPECT_EQ(backup.equationCount, 3);
    EXPECT_EQ(backup.estimated, 1);
    ASSERT_TRUE(backup.coefficients && backup.impulseSettings);
    // The settings were built with the source as owner, so the move has to point them at the
    // backup as well as hand over the pointer.
    EXPECT_EQ(backup.impulseSettings->owner, &backup);
    EXPECT_EQ(element(*backup.coefficients, 2, 1), 0.3);
    EXPECT_FALSE(backup.johansenSpec || backup.cointRestrictionText);
}

TEST_F(VarObject, MenusAndStoredViewCodes)
{
    struct Case {
        int kind;
        int estimated;
        int stored;
        int viewMenu;
        int procMenu;
        int view;
    };
    // Without estimates the view is 0 whatever was stored, here 5 or 13. With estimates, kind 0
    // keeps 12 but turns 13 into 1, and kind 1 turns 20 into 1.
    const Case cases[] = {
        {0, 0, 5, 30, 31, 0},  {0, 1, 12, 6, 7, 12},  {0, 1, 13, 6, 7, 1},
        {1, 1, 20, 87, 88, 1}, {1, 0, 13, 30, 31, 0},
    };
    for (const Case &c : cases) {
        VAR var;
        var.kind = c.kind;
        var.estimated = c.estimated;
        var.setCurrentView(c.stored);
        EXPECT_EQ(var.viewMenuIndex(), c.viewMenu);
        EXPECT_EQ(var.procMenuIndex(), c.procMenu);
        EXPECT_EQ(var.currentViewCode(), c.view) << c.kind << c.estimated << " " << c.stored;
    }
}

TEST_F(VarObject, RestrictionTextProcedures)
{
    VAR var;
    // CLEARTEXT(SVAR) without a text does nothing.
    runProcedure(var, "CLEARTEXT", "SVAR", "");
    EXPECT_FALSE(errorPending());
    EXPECT_FALSE(var.svarRestrictionText);

    // APPEND(COINT) makes the text on first use.
    runProcedure(var, "APPEND", "COINT", "B(1,1)=1");
    runProcedure(var, "APPEND", "COINT", "B(1,2)=-1");
    ASSERT_TRUE(var.cointRestrictionText);
    EXPECT_EQ(std::string(var.cointRestrictionText->view()), "B(1,1)=1\r\nB(1,2)=-1\r\n");
    EXPECT_FALSE(var.svarRestrictionText);

    runProcedure(var, "CLEARTEXT", "COINT", "");
    ASSERT_TRUE(var.cointRestrictionText);
    // Clearing empties the text but keeps the object, so the pointer stays set and the length is
    // 0.
    EXPECT_EQ(var.cointRestrictionText->length(), 0);

    struct Case {
        const char *word;
        const char *option;
        const char *message;
    };
    // The option is matched by case: "svar" is refused although "SVAR" is accepted above. An empty
    // option is refused as well.
    const Case refused[] = {
        {"CLEARTEXT", "X",
         "Text type to clear (SVAR or COINT) not specified correctly in required option "
         "argument."},
        {"CLEARTEXT", "svar",
         "Text type to clear (SVAR or COINT) not specified correctly in required option "
         "argument."},
        {"APPEND", "",
         "Text type to append (SVAR or COINT) not specified correctly in required option "
         "argument."},
    };
    for (const Case &c : refused) {
        runProcedure(var, c.word, c.option, "line");
        EXPECT_EQ(errorCode(), errMessageInSubject) << c.word << "(" << c.option << ")";
        // The error code is the same for all three cases; the wording that tells them apart is
        // carried in the subject.
        EXPECT_EQ(errorSubject(), c.message);
        // Clearing here makes each case prove its own error instead of passing on one left by the
        // case before.
        clearError();
    }
    // The refused calls created no text, not even the APPEND that was given a line to add.
    EXPECT_FALSE(var.svarRestrictionText);

    // A view with options of a VAR without estimates (15: the lag-length table) answers 635.
    int code = 15;
    // The null answer means that no view was made. The reason is in the error state, which stays
    // pending until TearDown.
    EXPECT_EQ(var.runCommand(code, {}, vstring()), nullptr);
    EXPECT_EQ(errorCode(), errEstimatesInvalid);
}

} // namespace
} // namespace zolvin
