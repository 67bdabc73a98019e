// maximizer_reference_test.cpp: the optimiser against certified results: NIST StRD nonlinear
// least squares and a normal maximum-likelihood problem with a closed-form answer.
#include "numeric/optim/maximizer.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zolvin {
namespace {

class MaximizerReferenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        savedIterations_ = zolvinIni().maxIterations;
        savedTolerance_ = zolvinIni().convergenceTolerance;
    }
    void TearDown() override
    {
        zolvinIni().maxIterations = savedIterations_;
        zolvinIni().convergenceTolerance = savedTolerance_;
        clearError();
    }

private:
    int savedIterations_ = 0;
    double savedTolerance_ = 0.0;
};

double symAt(const TriangularMatrix &sym, int row, int col)
{
    return *sym.elementAddress(col, row);
}

struct Observation {
    double y;
    double x;
};

// y = f(b, x) + e with its derivatives df/db into gradient.
struct CurveModel {
    int parameterCount;
    double (*value)(const double *b, double x);
    void (*derivatives)(const double *b, double x, double *gradient);
};

// Nonlinear least squares over a curve: maximises -SSR; the moment matrix is
// the cross products of [r, J] (r the residuals, J the derivatives).
class CurveHandler : public BaseHandler {
public:
    CurveHandler(const CurveModel &model, std::vector<Observation> data,
                 const std::vector<double> &start)
        : model_(model), data_(std::move(data)), coefficients_(model.parameterCount),
          covariance_(model.parameterCount)
    {
        coefficientCount = model.parameterCount;
        coefficientObject = &coefficients_;
        covarianceTarget = &covariance_;
        for (int i = 0; i < model.parameterCount; ++i)
            coefficients_.storage()[i] = start[i];
    }

    void addMessage(const vstring &text, int) override { messages.push_back(text.toStdString()); }

    static double objective(BaseHandler *base, double *objectiveOut)
    {
        auto *self = static_cast<CurveHandler *>(base);
        double ssr = 0.0;
        for (const Observation &obs : self->data_) {
            const double r = obs.y - self->model_.value(self->b(), obs.x);
            ssr += r * r;
        }
        *objectiveOut = -ssr;
        return ssr;
    }

    static void gradient(BaseHandler *base, TriangularMatrix *m)
    {
        auto *self = static_cast<CurveHandler *>(base);
        const int k = self->coefficientCount;
        m->fill(0.0);
        std::vector<double> g(k);
        for (const Observation &obs : self->data_) {
            const double r = obs.y - self->model_.value(self->b(), obs.x);
            self->model_.derivatives(self->b(), obs.x, g.data());
            *m->elementAddress(0, 0) += r * r;
            for (int i = 0; i < k; ++i) {
                *m->elementAddress(0, i + 1) += g[i] * r;
                for (int j = 0; j <= i; ++j)
                    *m->elementAddress(j + 1, i + 1) += g[i] * g[j];
            }
        }
    }

    const double *b() const { return coefficients_.storage(); }
    double coefficientAt(int i) const { return coefficients_.storage()[i]; }
    // The standard error of coefficient i: sqrt(SSR / df x (J'J)^-1 (i, i)).
    double standardError(int i) const
    {
        double unused = 0.0;
        const double ssr = objective(const_cast<CurveHandler *>(this), &unused);
        const double df = static_cast<double>(data_.size()) - coefficientCount;
        return std::sqrt(ssr / df * symAt(covariance_, i, i));
    }

    std::vector<std::string> messages;

private:
    CurveModel model_;
    std::vector<Observation> data_;
    Vector coefficients_;
    TriangularMatrix covariance_;
};

struct CertifiedRun {
    const char *name;
    CurveModel model;
    std::vector<Observation> data;
    std::vector<double> start;      // the file's "Start 1"
    std::vector<double> parameters; // certified values
    std::vector<double> standardErrors;
    double residualSumOfSquares;
};

// Misra1a.dat: y = b1 (1 - exp(-b2 x)), lower difficulty.
CertifiedRun misra1a()
{
    CurveModel model{2,
                     [](const double *b, double x) { return b[0] * (1.0 - std::exp(-b[1] * x)); },
                     [](const double *b, double x, double *g) {
                         g[0] = 1.0 - std::exp(-b[1] * x);
                         g[1] = b[0] * x * std::exp(-b[1] * x);
                     }};
    return {"Misra1a",
            model,
            {{10.07, 77.6},
             {14.73, 114.9},
             {17.94, 141.1},
             {23.93, 190.8},
             {29.61, 239.9},
             {35.18, 289.0},
             {40.02, 332.8},
             {44.82, 378.4},
             {50.76, 434.8},
             {55.05, 477.3},
             {61.01, 536.8},
             {66.40, 593.1},
             {75.47, 689.1},
             {81.78, 760.0}},
            {500.0, 0.0001},
            {2.3894212918E+02, 5.5015643181E-04},
            {2.7070075241E+00, 7.2668688436E-06},
            1.2455138894E-01};
}

// Chwirut2.dat: y = exp(-b1 x) / (b2 + b3 x), lower difficulty.
CertifiedRun chwirut2()
{
    CurveModel model{
        3, [](const double *b, double x) { return std::exp(-b[0] * x) / (b[1] + b[2] * x); },
        [](const double *b, double x, double *g) {
            const double e = std::exp(-b[0] * x);
            const double d = b[1] + b[2] * x;
            g[0] = -x * e / d;
            g[1] = -e / (d * d);
            g[2] = -x * e / (d * d);
        }};
    return {
        "Chwirut2",
        model,
        {{92.9000, 0.500}, {57.1000, 1.000}, {31.0500, 1.750}, {11.5875, 3.750}, {8.0250, 5.750},
         {63.6000, 0.875}, {21.4000, 2.250}, {14.2500, 3.250}, {8.4750, 5.250},  {63.8000, 0.750},
         {26.8000, 1.750}, {16.4625, 2.750}, {7.1250, 4.750},  {67.3000, 0.625}, {41.0000, 1.250},
         {21.1500, 2.250}, {8.1750, 4.250},  {81.5000, .500},  {13.1200, 3.000}, {59.9000, .750},
         {14.6200, 3.000}, {32.9000, 1.500}, {5.4400, 6.000},  {12.5600, 3.000}, {5.4400, 6.000},
         {32.0000, 1.500}, {13.9500, 3.000}, {75.8000, .500},  {20.0000, 2.000}, {10.4200, 4.000},
         {59.5000, .750},  {21.6700, 2.000}, {8.5500, 5.000},  {62.0000, .750},  {20.2000, 2.250},
         {7.7600, 3.750},  {3.7500, 5.750},  {11.8100, 3.000}, {54.7000, .750},  {23.7000, 2.500},
         {11.5500, 4.000}, {61.3000, .750},  {17.7000, 2.500}, {8.7400, 4.000},  {59.2000, .750},
         {16.3000, 2.500}, {8.6200, 4.000},  {81.0000, .500},  {4.8700, 6.000},  {14.6200, 3.000},
         {81.7000, .500},  {17.1700, 2.750}, {81.3000, .500},  {28.9000, 1.750}},
        {0.1, 0.01, 0.02},
        {1.6657666537E-01, 5.1653291286E-03, 1.2150007096E-02},
        {3.8303286810E-02, 6.6621605126E-04, 1.5304234767E-03},
        5.1304802941E+02};
}

// MGH09.dat: y = b1 (x^2 + x b2) / (x^2 + x b3 + b4), higher difficulty.
CertifiedRun mgh09()
{
    CurveModel model{4,
                     [](const double *b, double x) {
                         return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
                     },
                     [](const double *b, double x, double *g) {
                         const double num = x * x + x * b[1];
                         const double den = x * x + x * b[2] + b[3];
                         g[0] = num / den;
                         g[1] = b[0] * x / den;
                         g[2] = -b[0] * num * x / (den * den);
                         g[3] = -b[0] * num / (den * den);
                     }};
    return {"MGH09",
            model,
            {{1.957000E-01, 4.000000E+00},
             {1.947000E-01, 2.000000E+00},
             {1.735000E-01, 1.000000E+00},
             {1.600000E-01, 5.000000E-01},
             {8.440000E-02, 2.500000E-01},
             {6.270000E-02, 1.670000E-01},
             {4.560000E-02, 1.250000E-01},
             {3.420000E-02, 1.000000E-01},
             {3.230000E-02, 8.330000E-02},
             {2.350000E-02, 7.140000E-02},
             {2.460000E-02, 6.250000E-02}},
            {25.0, 39.0, 41.5, 39.0},
            {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},
            {1.1435312227E-02, 1.9633220911E-01, 8.0842031232E-02, 9.0025542308E-02},
            3.0750560385E-04};
}

// Runs the least-squares run from Start 1 and checks the certified
// parameters and SSR to 6 significant digits, the standard errors to 4.
void expectCertified(const CertifiedRun &run, double initialLambda, double lambdaFloor)
{
    SCOPED_TRACE(run.name);
    CurveHandler handler(run.model, run.data, run.start);
    Maximizer maximizer(&handler, CurveHandler::objective, CurveHandler::gradient);
    EXPECT_EQ(maximizer.runLeastSquares(initialLambda, lambdaFloor, 0), 0);
    ASSERT_FALSE(errorPending());
    ASSERT_FALSE(handler.messages.empty());
    EXPECT_EQ(handler.messages[0].rfind("Convergence achieved after ", 0), 0u)
        << handler.messages[0];
    for (std::size_t i = 0; i < run.parameters.size(); ++i) {
        const int index = static_cast<int>(i);
        EXPECT_NEAR(handler.coefficientAt(index), run.parameters[i],
                    1e-6 * std::fabs(run.parameters[i]))
            << "b" << i + 1;
        EXPECT_NEAR(handler.standardError(index), run.standardErrors[i],
                    1e-4 * run.standardErrors[i])
            << "se(b" << i + 1 << ")";
    }
    double unused = 0.0;
    EXPECT_NEAR(CurveHandler::objective(&handler, &unused), run.residualSumOfSquares,
                1e-6 * run.residualSumOfSquares);
}

TEST_F(MaximizerReferenceTest, LeastSquaresReachesNistCertifiedValuesFromStartOne)
{
    // Certified values: the header of each NIST StRD file (Start 1 column,
    // Certified Values, Residual Sum of Squares). The two lower-difficulty
    // problems reach 6 digits under the settings' default tolerance (1e-4).
    zolvinIni().convergenceTolerance = defaultConvergenceTolerance;
    expectCertified(misra1a(), 0.001, 0.0001);
    expectCertified(chwirut2(), 0.001, 0.0001);
}

TEST_F(MaximizerReferenceTest, LeastSquaresReachesMgh09WithATightTolerance)
{
    // MGH09 (higher difficulty, NIST StRD header values) from Start 1. Under
    // the default tolerance the run stops once the relative step is below
    // 1e-4, 4 to 5 digits from the optimum (b2 is off by 5e-5 relative);
    // the tolerance 1e-8 lets the last Gauss-Newton steps run.
    zolvinIni().convergenceTolerance = 1e-8;
    expectCertified(mgh09(), 0.001, 0.0001);
}

// Normal log likelihood of a sample in (mu, sigma2), maximised with the
// outer product of the observation scores as curvature (BHHH).
class NormalHandler : public BaseHandler {
public:
    NormalHandler(std::vector<double> sample, double mu, double sigma2)
        : sample_(std::move(sample)), coefficients_(2), covariance_(2)
    {
        coefficientCount = 2;
        coefficientObject = &coefficients_;
        covarianceTarget = &covariance_;
        coefficients_.storage()[0] = mu;
        coefficients_.storage()[1] = sigma2;
    }

    void addMessage(const vstring &text, int) override { messages.push_back(text.toStdString()); }

    static double objective(BaseHandler *base, double *objectiveOut)
    {
        auto *self = static_cast<NormalHandler *>(base);
        const double mu = self->mu();
        const double sigma2 = self->sigma2();
        double sum = 0.0;
        for (double x : self->sample_)
            sum += (x - mu) * (x - mu);
        const double n = static_cast<double>(self->sample_.size());
        // A non-positive variance gives a NaN log likelihood: never an improvement.
        *objectiveOut = -0.5 * n * std::log(2.0 * std::numbers::pi * sigma2) - sum / (2.0 * sigma2);
        return *objectiveOut;
    }

    static void gradient(BaseHandler *base, TriangularMatrix *m)
    {
        auto *self = static_cast<NormalHandler *>(base);
        const double mu = self->mu();
        const double sigma2 = self->sigma2();
        m->fill(0.0);
        for (double x : self->sample_) {
            const double e = x - mu;
            const double score[3] = {1.0, e / sigma2, (e * e - sigma2) / (2.0 * sigma2 * sigma2)};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j <= i; ++j)
                    *m->elementAddress(j, i) += score[i] * score[j];
        }
    }

    double mu() const { return coefficients_.storage()[0]; }
    double sigma2() const { return coefficients_.storage()[1]; }
    const TriangularMatrix &covariance() const { return covariance_; }
    std::vector<std::string> messages;

private:
    std::vector<double> sample_;
    Vector coefficients_;
    TriangularMatrix covariance_;
};

// The closed-form MLE of the sample (mean, mean squared deviation) and the
// inverse of the outer product of the scores there: with e = x - mean, s2 the
// MLE variance, m3 and m4 the mean third and fourth powers of e,
// OPG = n [[1/s2, m3/(2 s2^3)], [m3/(2 s2^3), (m4 - s2^2)/(4 s2^4)]].
struct NormalAnswer {
    double mu, sigma2, varMu, covMuSigma2, varSigma2;
};

NormalAnswer closedFormAnswer(const std::vector<double> &sample)
{
    const double n = static_cast<double>(sample.size());
    double mean = 0.0;
    for (double x : sample)
        mean += x / n;
    double s2 = 0.0, m3 = 0.0, m4 = 0.0;
    for (double x : sample) {
        const double e = x - mean;
        s2 += e * e / n;
        m3 += e * e * e / n;
        m4 += e * e * e * e / n;
    }
    const double a = n / s2;
    const double b = n * m3 / (2.0 * s2 * s2 * s2);
    const double c = n * (m4 - s2 * s2) / (4.0 * s2 * s2 * s2 * s2);
    const double det = a * c - b * b;
    return {mean, s2, c / det, -b / det, a / det};
}

const std::vector<double> normalSample = {4.2, 5.1, 3.7, 6.3, 5.8, 4.9, 7.0, 3.9, 5.5, 4.4};

TEST_F(MaximizerReferenceTest, MarquardtFindsTheNormalMaximumLikelihoodEstimates)
{
    zolvinIni().convergenceTolerance = 1e-8;
    // From (0, 1), far from the answer, trials reach negative variances (a
    // NaN log likelihood); the nearly undamped extrapolation must not take
    // such a point as a gain.
    const NormalAnswer answer = closedFormAnswer(normalSample);
    NormalHandler handler(normalSample, 0.0, 1.0);
    Maximizer maximizer(&handler, NormalHandler::objective, NormalHandler::gradient);
    EXPECT_EQ(maximizer.runMarquardt(0.01, 0.0001), 0);
    ASSERT_FALSE(errorPending());
    ASSERT_FALSE(handler.messages.empty());
    EXPECT_EQ(handler.messages[0].rfind("Convergence achieved after ", 0), 0u);
    EXPECT_NEAR(handler.mu(), answer.mu, 1e-7 * answer.mu);
    EXPECT_NEAR(handler.sigma2(), answer.sigma2, 1e-7 * answer.sigma2);
    // The covariance is the inverse OPG at the estimates (closed form above).
    EXPECT_NEAR(symAt(handler.covariance(), 0, 0), answer.varMu, 1e-5 * answer.varMu);
    EXPECT_NEAR(symAt(handler.covariance(), 1, 0), answer.covMuSigma2,
                1e-5 * std::fabs(answer.covMuSigma2));
    EXPECT_NEAR(symAt(handler.covariance(), 1, 1), answer.varSigma2, 1e-5 * answer.varSigma2);
}

TEST_F(MaximizerReferenceTest, LineSearchFindsTheNormalMaximumLikelihoodEstimates)
{
    zolvinIni().convergenceTolerance = 1e-8;
    const NormalAnswer answer = closedFormAnswer(normalSample);
    NormalHandler handler(normalSample, 4.0, 2.0);
    Maximizer maximizer(&handler, NormalHandler::objective, NormalHandler::gradient);
    EXPECT_EQ(maximizer.runLineSearch(1.0), 0);
    ASSERT_FALSE(errorPending());
    EXPECT_NEAR(handler.mu(), answer.mu, 1e-7 * answer.mu);
    EXPECT_NEAR(handler.sigma2(), answer.sigma2, 1e-7 * answer.sigma2);
    EXPECT_NEAR(symAt(handler.covariance(), 1, 1), answer.varSigma2, 1e-5 * answer.varSigma2);
}

} // namespace
} // namespace zolvin
