// Tests of the list specification parser and the representation texts it leads to.
#include "equation/specification_parser.h"
#include "equation/specification_texts.h"

#include "equation/equation_test_support_internal.h"

#include <string>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// The helpers reduce a parse to its error code and the variance terms to plain strings, so that a
// test can state a whole outcome in one comparison.
class SpecificationParser : public EquationSession {
protected:
    // Parses the specification; the error code left pending (0 when none).
    static int parse(const char *specification, EstimatorKind estimatorType, ParsedList &out,
                     std::vector<vstring> options = {}, const char *varianceRegressors = nullptr)
    {
        // parseListSpecification refuses to start while an error is pending, so an error from an
        // earlier case would otherwise decide this one.
        clearError();
        const vstring variance(varianceRegressors ? varianceRegressors : "");
        // A null varianceRegressors is handed on as null and not as empty text, which exercises
        // the parser's own handling of a missing list.
        const bool ok = parseListSpecification(vstring(specification), estimatorType, options,
                                               varianceRegressors ? &variance : nullptr, out);
        // The return value and the pending error must tell the same story, and this holds every
        // parse in these tests to it.
        EXPECT_EQ(ok, !errorPending());
        return errorCode();
    }
    static std::vector<std::string> labels(const ParsedList &parsed)
    {
        std::vector<std::string> out;
        // The labels are taken in term order, so the comparisons below check the sequence of the
        // variance terms as well as their wording.
        for (const VarianceTerm &term : parsed.varianceTerms)
            out.push_back(term.label.toStdString());
        return out;
    }
};

TEST_F(SpecificationParser, RepresentationTextsOfListSpecifications)
{
    // Each row gives the texts expected for one specification and estimator. The method matters
    // for the binary rows, where the same "Y C X" is wrapped in a different function for each.
    struct Case {
        const char *specification;
        EstimatorKind type;
        int method;
        const char *estimation;
        const char *forecasting; // null: shared with the estimation equation
        const char *names;
        const char *labels;
    };
    // In the PDL row, degree 1 gives two polynomial variables with C(2) and C(3). The forecasting
    // equation writes out lags 0 to 2 with C(4) to C(6), so six names are listed. The ordered row
    // loses its C, and X moves up to C(1).
    const Case cases[] = {
        {"Y C X", EstimatorKind::leastSquares, 1, "Y = C(1) + C(2)*X", nullptr, "C(1) C(2) ",
         "C X "},
        {"Y C X", EstimatorKind::binary, methodLogit, "Y = 1-@LOGIT(-(C(1) + C(2)*X))", nullptr,
         "C(1) C(2) ", "C X "},
        {"Y C X", EstimatorKind::binary, methodProbit, "Y = 1-@CNORM(-(C(1) + C(2)*X))", nullptr,
         "C(1) C(2) ", "C X "},
        {"Y C X", EstimatorKind::binary, methodExtreme, "Y = 1-@CEXTREME(-(C(1) + C(2)*X))",
         nullptr, "C(1) C(2) ", "C X "},
        {"Y C X", EstimatorKind::count, methodCountPoisson, "Y = @EXP(C(1) + C(2)*X)", nullptr,
         "C(1) C(2) ", "C X "},
        {"Y C X AR(1) MA(2)", EstimatorKind::leastSquares, 1,
         "Y = C(1) + C(2)*X + [AR(1)=C(3),MA(2)=C(4)]", nullptr, "C(1) C(2) C(3) C(4) ",
         "C X AR(1) MA(2) "},
        {"Y C PDL(X,2,1)", EstimatorKind::leastSquares, 1, "Y = C(1) + C(2)*PDL01 + C(3)*PDL02",
         "Y = C(1) + C(4)*X + C(5)*X(-1) + C(6)*X(-2)", "C(1) C(2) C(3) C(4) C(5) C(6) ",
         "C PDL01 PDL02 @ X X(-1) X(-2) "},
        {"Y", EstimatorKind::leastSquares, 1, "Y = 0", nullptr, "", ""},
        {"Y C X", EstimatorKind::ordered, methodOrderedProbit, "Y = C(1)*X", nullptr, "C(1) ",
         "X "},
        {"LOG(Y) C X^2", EstimatorKind::leastSquares, 1, "LOG(Y) = C(1) + C(2)*(X^2)", nullptr,
         "C(1) C(2) ", "C X^2 "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        ParsedList parsed;
        // A failed parse ends the test here, because the texts built from a partly filled list
        // would mean nothing.
        ASSERT_EQ(parse(c.specification, c.type, parsed), 0) << errorMessageText().text();
        const RepresentationTexts texts = listRepresentations(parsed, c.type, c.method);
        EXPECT_EQ(texts.estimationEquation.toStdString(), c.estimation);
        // A forecasting text must exist exactly when the row expects one, so an unexpected text
        // fails as well as a missing one.
        EXPECT_EQ(texts.forecastingEquation.has_value(), c.forecasting != nullptr);
        // Both sides are tested again so that a missing text is reported by the check above and
        // the empty optional is not dereferenced.
        if (c.forecasting && texts.forecastingEquation)
            EXPECT_EQ(texts.forecastingEquation->toStdString(), c.forecasting);
        // Each name and label is followed by a blank, the last one included, hence the trailing
        // blanks in the table.
        EXPECT_EQ(texts.coefficientNames.toStdString(), c.names);
        EXPECT_EQ(texts.coefficientLabels.toStdString(), c.labels);
    }
}

TEST_F(SpecificationParser, StoredTextsShareTheForecastingEquationWithoutPdl)
{
    // The same equation is stored into twice, so the second half also shows that a text kept as
    // shared gives way to one of its own.
    Equation eq;
    ParsedList parsed;
    ASSERT_EQ(parse("Y C X", EstimatorKind::leastSquares, parsed), 0);
    storeRepresentations(eq, listRepresentations(parsed, EstimatorKind::leastSquares, 1));
    EXPECT_EQ(eq.dependentText->toStdString(), "Y");
    EXPECT_EQ(eq.forecastingSharing(), Equation::TextSharing::estimation);
    EXPECT_EQ(eq.forecastingEquation()->toStdString(), "Y = C(1) + C(2)*X");

    // The PDL specification has a forecasting equation that differs from the estimation equation,
    // so it cannot be shared any longer.
    ASSERT_EQ(parse("Y C PDL(X,2,1)", EstimatorKind::leastSquares, parsed), 0);
    storeRepresentations(eq, listRepresentations(parsed, EstimatorKind::leastSquares, 1));
    EXPECT_EQ(eq.forecastingSharing(), Equation::TextSharing::own);
}

TEST_F(SpecificationParser, CountsOfArmaAndPdlTerms)
{
    struct Case {
        const char *specification;
        int regression;
        int arma;
        int pdlLagTotal;
    };
    // The PDL rows vary only the constraint: the constant plus 3, 2, 2 and 1 polynomial
    // coefficients gives 4, 3, 3 and 2 regressions. The lag total stays at 4 + 1 = 5 because a
    // constraint removes coefficients, not lags.
    const Case cases[] = {
        {"Y C X AR(1) AR(4)", 2, 2, 0}, {"Y C PDL(X,4,2)", 4, 0, 5},
        {"Y C PDL(X,4,2,1)", 3, 0, 5},  {"Y C PDL(X,4,2,2)", 3, 0, 5},
        {"Y C PDL(X,4,2,3)", 2, 0, 5},  {"Y C X SAR(4) SMA(12)", 2, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        ParsedList parsed;
        ASSERT_EQ(parse(c.specification, EstimatorKind::leastSquares, parsed), 0);
        EXPECT_EQ(parsed.regressionCount, c.regression);
        EXPECT_EQ(parsed.armaCoefficientCount, c.arma);
        // Least squares has no variance terms, so coefficientCount and totalCount must agree here;
        // they part only for ARCH.
        EXPECT_EQ(parsed.coefficientCount, c.regression + c.arma);
        EXPECT_EQ(parsed.totalCount, c.regression + c.arma);
        EXPECT_EQ(parsed.pdlLagTotal, c.pdlLagTotal);
    }
    // Whole numbers written with a point count as they are.
    ParsedList pointed;
    // "4.0" is no integer text, so it takes the decimal path of readPdlCount. The counts must
    // match those of PDL(X,4,2,1) in the table.
    ASSERT_EQ(parse("Y C PDL(X,4.0,2.0,1)", EstimatorKind::leastSquares, pointed), 0);
    EXPECT_EQ(pointed.regressionCount, 3);
    EXPECT_EQ(pointed.pdlLagTotal, 5);
    ParsedList parsed;
    ASSERT_EQ(parse("Y C X AR(1) AR(4)", EstimatorKind::leastSquares, parsed), 0);
    // The ARMA coefficients are numbered on from the two regressions, so AR(1) takes C(3) and
    // AR(4) takes C(4), whatever their lags.
    EXPECT_EQ(listRepresentations(parsed, EstimatorKind::leastSquares, 1)
                  .estimationEquation.toStdString(),
              "Y = C(1) + C(2)*X + [AR(1)=C(3),AR(4)=C(4)]");
    // The longest lag is asked for, not the number of AR terms, which is 2.
    EXPECT_EQ(parsed.arma->maxArLag(), 4);
}

TEST_F(SpecificationParser, ErrorsOfListSpecifications)
{
    // Twenty-five terms are one more than maxArmaListTerms allows, while each lag is valid by
    // itself, so only the count can fail.
    std::string manyAr = "Y C";
    for (int lag = 1; lag <= 25; ++lag)
        manyAr += " AR(" + std::to_string(lag) + ")";
    std::string elevenPdl = "Y C";
    for (int i = 1; i <= 11; ++i)
        elevenPdl += " PDL(X" + std::to_string(i) + ",2,1)";
    struct Case {
        std::string specification;
        EstimatorKind type;
        int error;
        const char *detail;
    };
    // The PDL rows mark the line between two errors: a missing, zero or unreadable count leaves
    // the term incomplete (71), while a number with a fraction is reported as such (606) with the
    // whole term as its detail. The fraction is tried in each of the three number slots.
    const Case cases[] = {
        {"Y C AR(0)", EstimatorKind::leastSquares, 430, ""},
        {"Y C AR", EstimatorKind::leastSquares, 430, ""},
        {"Y C MA(-2)", EstimatorKind::twoStage, 430, ""},
        {manyAr, EstimatorKind::leastSquares, 30, ""},
        {"Y C X MA(1)", EstimatorKind::binary, 474, ""},
        {"Y C X AR(1)", EstimatorKind::ordered, 474, ""},
        {"Y C PDL(X,4)", EstimatorKind::leastSquares, 71, ""},
        {"Y C PDL(X,0,2)", EstimatorKind::leastSquares, 71, ""},
        {"Y C PDL(X,4abc,2)", EstimatorKind::leastSquares, 71, ""},
        {"Y C PDL(X,4.5,2)", EstimatorKind::leastSquares, 606, "in PDL(X,4.5,2)"},
        {"Y C PDL(X,4,2.5)", EstimatorKind::leastSquares, 606, "in PDL(X,4,2.5)"},
        {"Y C PDL(X,4,2,1.5)", EstimatorKind::leastSquares, 606, "in PDL(X,4,2,1.5)"},
        {elevenPdl, EstimatorKind::leastSquares, 71, "at most 10 PDL terms"},
        {"", EstimatorKind::leastSquares, 37, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.specification);
        ParsedList parsed;
        EXPECT_EQ(parse(c.specification.c_str(), c.type, parsed), c.error);
        // The detail is compared in every row, so the rows with an empty one also check that no
        // text is left over from the row before.
        EXPECT_EQ(errorDetail().toStdString(), c.detail);
    }
    // Twenty-three AR terms stay within the structure's slots.
    ParsedList parsed;
    // This is the counterpart to the failing list of 25: the terms must pass the parser's own
    // limit and also be accepted by the ARMA structure.
    std::string allowed = "Y C";
    for (int lag = 1; lag <= 23; ++lag)
        allowed += " AR(" + std::to_string(lag) + ")";
    EXPECT_EQ(parse(allowed.c_str(), EstimatorKind::leastSquares, parsed), 0);
    EXPECT_EQ(parsed.armaCoefficientCount, 23);
    clearError();
}

TEST_F(SpecificationParser, ArchOptionsAndVarianceTerms)
{
    // The second order is above its range and comes back as 9.
    ArchSettings orders = parseArchOptions(std::vector<vstring>{vstring("2"), vstring("12")});
    EXPECT_EQ(orders.archOrder, 2);
    EXPECT_EQ(orders.garchOrder, 9);
    // The lower bounds differ: an ARCH order of 0 is raised to 1, while a GARCH order of -1 is
    // raised only to 0. The letter in third place is read independently of both.
    orders = parseArchOptions(std::vector<vstring>{vstring("0"), vstring("-1"), vstring("E")});
    EXPECT_EQ(orders.archOrder, 1);
    EXPECT_EQ(orders.garchOrder, 0);
    EXPECT_EQ(orders.varianceModel, varianceEgarch);
    // Options with a value are passed over; the last letter wins.
    orders = parseArchOptions(std::vector<vstring>{vstring("T=1"), vstring("T"), vstring("C")});
    EXPECT_EQ(orders.varianceModel, varianceComponent);

    ParsedList parsed;
    // With the component model the separator divides the regressors: Z1 comes after the fixed
    // permanent terms, and Z2 comes last, after the fixed transitory ones.
    ASSERT_EQ(parse("Y C X", EstimatorKind::arch, parsed, {vstring("C")}, "Z1 @ Z2"), 0);
    EXPECT_EQ(labels(parsed),
              (std::vector<std::string>{"Perm:C", "Perm:[Q-C]", "Perm:[ARCH-GARCH]", "Perm:Z1",
                                        "Tran:[ARCH-Q]", "Tran:[GARCH-Q]", "Tran:Z2"}));
    // Three fixed rows also begin with "Perm:", but only the regressor Z1 is counted.
    EXPECT_EQ(parsed.permanentCount, 1);
    // The mean equation gives 2 coefficients for C and X, and the variance equation gives the 7
    // listed above.
    EXPECT_EQ(parsed.coefficientCount, 2 + 7);

    ASSERT_EQ(parse("Y C X", EstimatorKind::arch, parsed,
                    {vstring("2"), vstring("1"), vstring("T")}, "Z"),
              0);
    // ARCH order 2 gives two ARCH rows but a single threshold row, and the regressor follows the
    // GARCH term without a prefix.
    EXPECT_EQ(labels(parsed), (std::vector<std::string>{"C", "ARCH(1)", "ARCH(2)",
                                                        "(RESID<0)*ARCH(1)", "GARCH(1)", "Z"}));
    const RepresentationTexts texts = listRepresentations(parsed, EstimatorKind::arch, methodArch);
    EXPECT_EQ(texts.varianceLabels->toStdString(),
              "C ARCH(1) ARCH(2) (RESID<0)*ARCH(1) GARCH(1) Z ");
    // Two mean coefficients and six variance terms share one numbering, which therefore runs to
    // C(8).
    EXPECT_EQ(texts.coefficientNames.toStdString(), "C(1) C(2) C(3) C(4) C(5) C(6) C(7) C(8) ");

    // ARCH-in-mean puts its term first after the dependent variable.
    ASSERT_EQ(parse("Y C X", EstimatorKind::arch, parsed, {vstring("M")}), 0);
    EXPECT_EQ(parsed.members[1].toStdString(), "SQR(GARCH)");
    ASSERT_EQ(parse("Y C X", EstimatorKind::arch, parsed, {vstring("V")}), 0);
    EXPECT_EQ(parsed.members[1].toStdString(), "GARCH");
    // The inserted GARCH term counts as a regression beside C and X.
    EXPECT_EQ(parsed.regressionCount, 3);
    // The word Z turns backcasting off.
    ASSERT_EQ(parse("Y C X MA(1)", EstimatorKind::leastSquares, parsed, {vstring("Z")}), 0);
    EXPECT_FALSE(parsed.backcast);
    // The flag must also reach the ARMA structure, which receives it at construction.
    EXPECT_FALSE(parsed.arma->backcastRequested());
}

TEST_F(SpecificationParser, InstrumentLists)
{
    std::vector<vstring> instruments;
    // Parentheses do not break a token, so Z2(-1) and LOG(Z3) each count as one instrument, and C
    // is kept like any other text.
    ASSERT_TRUE(parseInstrumentTexts(vstring("C Z1 Z2(-1) LOG(Z3)"), instruments));
    ASSERT_EQ(instruments.size(), 4u);
    EXPECT_EQ(instruments[3].toStdString(), "LOG(Z3)");
    clearError();
    // The ARMA term comes last, so the call must fail even though the texts before it were
    // acceptable.
    EXPECT_FALSE(parseInstrumentTexts(vstring("C Z AR(1)"), instruments));
    EXPECT_EQ(errorCode(), 474);
    clearError();
}

} // namespace
} // namespace zolvin::equation_testing
