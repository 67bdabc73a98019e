// Tests of the negative binomial count model on two real data sets, AER's DoctorVisits (where the
// likelihood is not concave in SHAPE at the starting values, so the Marquardt damping must lift a
// negative diagonal element of the curvature) and RecreationDemand, against R's MASS::glm.nb
// finished by Newton steps on the joint likelihood (testdata/count_negbin_reference.R): the
// estimates, the log likelihood and the covariance of the joint observed information.
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/equation_test_support_internal.h"
#include "equation/estimation_engine.h"
#include "equation/estimation_results.h"
#include "equation/reference_values_test_support_internal.h"
#include "numeric/matrix/triangular_matrix.h"
#include "series/series.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zolvin::equation_testing {
namespace {

// The columns of a CSV file written by R's write.csv (row names off) under
// the source tree: a line of quoted names, then numbers. Names upper-cased.
std::vector<std::pair<std::string, std::vector<double>>> readCountCsv(const std::string &path)
{
    std::vector<std::pair<std::string, std::vector<double>>> columns;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/" + path);
    std::string line;
    if (!std::getline(in, line))
        return columns;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');) {
        std::string bare;
        for (const char c : name)
            if (c != '"' && c != '\r')
                bare += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        columns.emplace_back(bare, std::vector<double>{});
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::size_t i = 0;
        for (std::string field; std::getline(fields, field, ',') && i < columns.size(); ++i)
            columns[i].second.push_back(std::stod(field));
    }
    return columns;
}

const std::map<std::string, std::vector<double>> &negbinReference()
{
    static const std::map<std::string, std::vector<double>> values =
        readReferenceValues("equation/testdata/count_negbin_reference.txt");
    return values;
}

const std::vector<double> &referenceOf(const std::string &name)
{
    static const std::vector<double> none;
    const auto found = negbinReference().find(name);
    EXPECT_NE(found, negbinReference().end()) << name;
    return found == negbinReference().end() ? none : found->second;
}

// Correct significant digits of a value against the expected one (at most 15).
double countDigitsOf(double value, double expected)
{
    const double error = std::fabs(value - expected) / std::fabs(expected);
    return error == 0.0 ? 15.0 : std::min(15.0, -std::log10(error));
}

class NegativeBinomialSession : public EquationSession {
protected:
    void SetUp() override
    {
        EquationSession::SetUp();
        installEqHandlerFactory(nullptr);
    }

    // A new undated workfile holding the CSV's columns as series.
    static void loadCsv(const std::string &path)
    {
        const auto columns = readCountCsv(path);
        ASSERT_FALSE(columns.empty()) << path;
        const std::size_t n = columns[0].second.size();
        ASSERT_EQ(run(("CREATE U " + std::to_string(n)).c_str()), 0);
        for (const auto &[name, values] : columns) {
            ASSERT_EQ(values.size(), n) << name;
            ASSERT_EQ(run(("SERIES " + name).c_str()), 0) << name;
            series *s = currentWorkfile()->findSeries(vstring(name.c_str()), false, false);
            ASSERT_NE(s, nullptr) << name;
            for (std::size_t obs = 0; obs < n; ++obs)
                *s->elementAddress(0, static_cast<int>(obs)) = values[obs];
        }
    }
    static std::vector<std::string> notesOf(const Equation &eq)
    {
        std::vector<std::string> notes;
        for (int line = sampleNoteLines; line < eq.results()->noteCount; ++line)
            notes.push_back(eq.results()->notes[static_cast<std::size_t>(line)].toStdString());
        return notes;
    }
};

struct NegbinCase {
    const char *name; // prefix of the reference lines
    const char *csv;
    const char *command;
};

// The default options (convergence 1e-4 of the settings) and a tight
// criterion. Digits reached (least over the coefficients; standard errors;
// log likelihood): DoctorVisits 6.9 and 7.1; 9.8 and 10.1; 15 (all shown).
// Its weakest pair is AGE and AGESQ, nearly collinear: along their
// difference the likelihood is flat within its own rounding, which is where
// any run that compares likelihood values must stop (R's Newton steps, which
// read the gradient only, go on). RecreationDemand 9.3 and 13.3; 10.0 and
// 12.8; 15.
const NegbinCase negbinCases[] = {
    {"doctorvisits", "equation/testdata/count_doctorvisits.csv",
     "COUNT(D=B) VISITS C FEMALE AGE AGESQ INCOME ILLNESS REDUCED HEALTH PRIVATE FREEPOOR "
     "FREEREPAT NCHRONIC LCHRONIC"},
    {"doctorvisits", "equation/testdata/count_doctorvisits.csv",
     "COUNT(D=B,C=1E-10) VISITS C FEMALE AGE AGESQ INCOME ILLNESS REDUCED HEALTH PRIVATE "
     "FREEPOOR FREEREPAT NCHRONIC LCHRONIC"},
    {"recreation", "equation/testdata/count_recreation.csv",
     "COUNT(D=B) TRIPS C QUALITY SKI INCOME USERFEE COSTC COSTS COSTH"},
    {"recreation", "equation/testdata/count_recreation.csv",
     "COUNT(D=B,C=1E-10) TRIPS C QUALITY SKI INCOME USERFEE COSTC COSTS COSTH"},
};

// Significant digits required: the estimates 6, the log likelihood 8, the
// standard errors 8 (and every covariance element within 1e-8 of the
// product of the two standard errors).
constexpr double coefficientDigits = 6.0;
constexpr double logLikelihoodDigits = 8.0;
constexpr double covarianceDigits = 8.0;

// The estimates (SHAPE = -ln(theta) last), the log likelihood and the
// covariance, the inverse of the negative Hessian of the joint likelihood in
// (b, SHAPE) that the default options give; the run converged and says how
// the covariance was made.
TEST_F(NegativeBinomialSession, EstimatesAndCovarianceAgreeWithGlmNbOnRealData)
{
    for (const NegbinCase &c : negbinCases) {
        SCOPED_TRACE(c.command);
        loadCsv(c.csv);
        ASSERT_EQ(run((std::string("EQUATION EQ1.") + c.command).c_str()), 0)
            << errorMessageText().text();
        const Equation *eq = equationNamed("EQ1");
        ASSERT_TRUE(eq && eq->results());
        const EqEstimates &r = *eq->results();
        const std::string prefix = c.name;
        const std::vector<double> &b = referenceOf(prefix + "_coefficients");
        const std::vector<double> &v = referenceOf(prefix + "_covariance");
        const std::size_t k = b.size();
        ASSERT_EQ(static_cast<std::size_t>(r.coefficientCount()), k);
        ASSERT_EQ(v.size(), k * k);
        const std::vector<std::string> notes = notesOf(*eq);
        ASSERT_GE(notes.size(), 2U);
        EXPECT_EQ(notes[0].rfind("Convergence achieved after ", 0), 0U) << notes[0];
        EXPECT_EQ(notes[1], "Covariance matrix computed using second derivatives");
        EXPECT_GE(countDigitsOf(r.statistics->value(statLogLikelihood), referenceOf(prefix + "_logl")[0]),
                  logLikelihoodDigits);
        for (std::size_t i = 0; i < k; ++i) {
            EXPECT_GE(countDigitsOf(r.values()[i], b[i]), coefficientDigits) << "coefficient " << i + 1;
            const auto element = [&](std::size_t row, std::size_t col) {
                return *r.covariance->elementAddress(static_cast<int>(std::min(row, col)),
                                                     static_cast<int>(std::max(row, col)));
            };
            EXPECT_GE(countDigitsOf(std::sqrt(element(i, i)), std::sqrt(v[i * k + i])),
                      covarianceDigits)
                << "standard error " << i + 1;
            // Off the diagonal, relative to the product of the standard errors.
            for (std::size_t j = 0; j < i; ++j) {
                const double scale = std::sqrt(v[i * k + i] * v[j * k + j]);
                EXPECT_LE(std::fabs(element(i, j) - v[i * k + j]) / scale,
                          std::pow(10.0, -covarianceDigits))
                    << "covariance " << i + 1 << "," << j + 1;
            }
        }
    }
}

} // namespace
} // namespace zolvin::equation_testing
