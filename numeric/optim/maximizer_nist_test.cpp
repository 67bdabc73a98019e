// maximizer_nist_test.cpp: the least-squares run on all NIST StRD nonlinear problems from both
// starting vectors, with the digits reached recorded against a committed floor table.
#include "numeric/optim/maximizer.h"

#include "core/settings/zolvin_ini.h"
#include "core/text/error_state.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "numeric/testing/nist_nonlinear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// ---------------------------------------------------------------------------
// The models with their analytic derivatives. x points at the predictors of
// one observation (Nelson has two); g receives df/db1 .. df/dbk.

// The value is long double so that a model may compute it beyond double
// precision where its residuals are near rounding (Lanczos1).
using ModelValue = long double (*)(const double *b, const double *x);
using ModelDerivatives = void (*)(const double *b, const double *x, double *g);

struct NistModel {
    const char *name;
    ModelValue value;
    ModelDerivatives derivatives;
    bool logResponse; // the model explains log y (Nelson)
};

constexpr double pi = std::numbers::pi;

// y = b1 (1 - exp(-b2 x)): Misra1a, BoxBOD.
long double exponentialRise(const double *b, const double *x)
{
    return b[0] * (1.0 - std::exp(-b[1] * x[0]));
}
void exponentialRiseDerivatives(const double *b, const double *x, double *g)
{
    const double e = std::exp(-b[1] * x[0]);
    g[0] = 1.0 - e;
    g[1] = b[0] * x[0] * e;
}

// y = exp(-b1 x) / (b2 + b3 x): Chwirut1, Chwirut2.
long double chwirut(const double *b, const double *x)
{
    return std::exp(-b[0] * x[0]) / (b[1] + b[2] * x[0]);
}
void chwirutDerivatives(const double *b, const double *x, double *g)
{
    const double e = std::exp(-b[0] * x[0]);
    const double d = b[1] + b[2] * x[0];
    g[0] = -x[0] * e / d;
    g[1] = -e / (d * d);
    g[2] = -x[0] * e / (d * d);
}

// y = b1 (b2 + x)^(-1/b3): Bennett5.
long double bennett(const double *b, const double *x)
{
    return b[0] * std::pow(b[1] + x[0], -1.0 / b[2]);
}
void bennettDerivatives(const double *b, const double *x, double *g)
{
    const double base = b[1] + x[0];
    const double power = std::pow(base, -1.0 / b[2]);
    g[0] = power;
    g[1] = -b[0] / b[2] * power / base;
    g[2] = b[0] * power * std::log(base) / (b[2] * b[2]);
}

// y = b1 x^b2: DanWood.
long double danWood(const double *b, const double *x)
{
    return b[0] * std::pow(x[0], b[1]);
}
void danWoodDerivatives(const double *b, const double *x, double *g)
{
    const double power = std::pow(x[0], b[1]);
    g[0] = power;
    g[1] = b[0] * power * std::log(x[0]);
}

// y = b1 + b2 cos(2 pi x / 12) + b3 sin(2 pi x / 12) + b5 cos(2 pi x / b4)
//     + b6 sin(2 pi x / b4) + b8 cos(2 pi x / b7) + b9 sin(2 pi x / b7): ENSO.
long double enso(const double *b, const double *x)
{
    const double t = 2.0 * pi * x[0];
    return b[0] + b[1] * std::cos(t / 12.0) + b[2] * std::sin(t / 12.0) +
           b[4] * std::cos(t / b[3]) + b[5] * std::sin(t / b[3]) + b[7] * std::cos(t / b[6]) +
           b[8] * std::sin(t / b[6]);
}
void ensoDerivatives(const double *b, const double *x, double *g)
{
    const double t = 2.0 * pi * x[0];
    g[0] = 1.0;
    g[1] = std::cos(t / 12.0);
    g[2] = std::sin(t / 12.0);
    // d/dp of c cos(t/p) + s sin(t/p) = (t / p^2) (c sin(t/p) - s cos(t/p)).
    g[3] = t / (b[3] * b[3]) * (b[4] * std::sin(t / b[3]) - b[5] * std::cos(t / b[3]));
    g[4] = std::cos(t / b[3]);
    g[5] = std::sin(t / b[3]);
    g[6] = t / (b[6] * b[6]) * (b[7] * std::sin(t / b[6]) - b[8] * std::cos(t / b[6]));
    g[7] = std::cos(t / b[6]);
    g[8] = std::sin(t / b[6]);
}

// y = (b1 / b2) exp(-0.5 ((x - b3) / b2)^2): Eckerle4.
long double eckerle(const double *b, const double *x)
{
    const double u = (x[0] - b[2]) / b[1];
    return b[0] / b[1] * std::exp(-0.5 * u * u);
}
void eckerleDerivatives(const double *b, const double *x, double *g)
{
    const double u = (x[0] - b[2]) / b[1];
    const double e = std::exp(-0.5 * u * u);
    g[0] = e / b[1];
    g[1] = b[0] * e / (b[1] * b[1]) * (u * u - 1.0);
    g[2] = b[0] * e * u / (b[1] * b[1]);
}

// y = b1 exp(-b2 x) + b3 exp(-(x - b4)^2 / b5^2) + b6 exp(-(x - b7)^2 / b8^2): Gauss1-3.
long double gauss(const double *b, const double *x)
{
    const double u = x[0] - b[3], v = x[0] - b[6];
    return b[0] * std::exp(-b[1] * x[0]) + b[2] * std::exp(-u * u / (b[4] * b[4])) +
           b[5] * std::exp(-v * v / (b[7] * b[7]));
}
void gaussDerivatives(const double *b, const double *x, double *g)
{
    const double u = x[0] - b[3], v = x[0] - b[6];
    const double e1 = std::exp(-b[1] * x[0]);
    const double e2 = std::exp(-u * u / (b[4] * b[4]));
    const double e3 = std::exp(-v * v / (b[7] * b[7]));
    g[0] = e1;
    g[1] = -b[0] * x[0] * e1;
    g[2] = e2;
    g[3] = b[2] * e2 * 2.0 * u / (b[4] * b[4]);
    g[4] = b[2] * e2 * 2.0 * u * u / (b[4] * b[4] * b[4]);
    g[5] = e3;
    g[6] = b[5] * e3 * 2.0 * v / (b[7] * b[7]);
    g[7] = b[5] * e3 * 2.0 * v * v / (b[7] * b[7] * b[7]);
}

// y = (b1 + b2 x + b3 x^2 + b4 x^3) / (1 + b5 x + b6 x^2 + b7 x^3): Hahn1, Thurber.
long double cubicRatio(const double *b, const double *x)
{
    const double t = x[0];
    return (b[0] + t * (b[1] + t * (b[2] + t * b[3]))) / (1.0 + t * (b[4] + t * (b[5] + t * b[6])));
}
void cubicRatioDerivatives(const double *b, const double *x, double *g)
{
    const double t = x[0];
    const double num = b[0] + t * (b[1] + t * (b[2] + t * b[3]));
    const double den = 1.0 + t * (b[4] + t * (b[5] + t * b[6]));
    g[0] = 1.0 / den;
    g[1] = t / den;
    g[2] = t * t / den;
    g[3] = t * t * t / den;
    g[4] = -num * t / (den * den);
    g[5] = -num * t * t / (den * den);
    g[6] = -num * t * t * t / (den * den);
}

// y = (b1 + b2 x + b3 x^2) / (1 + b4 x + b5 x^2): Kirby2.
long double quadraticRatio(const double *b, const double *x)
{
    const double t = x[0];
    return (b[0] + t * (b[1] + t * b[2])) / (1.0 + t * (b[3] + t * b[4]));
}
void quadraticRatioDerivatives(const double *b, const double *x, double *g)
{
    const double t = x[0];
    const double num = b[0] + t * (b[1] + t * b[2]);
    const double den = 1.0 + t * (b[3] + t * b[4]);
    g[0] = 1.0 / den;
    g[1] = t / den;
    g[2] = t * t / den;
    g[3] = -num * t / (den * den);
    g[4] = -num * t * t / (den * den);
}

// y = b1 exp(-b2 x) + b3 exp(-b4 x) + b5 exp(-b6 x): Lanczos1-3.
// Lanczos1's data are its model's values rounded to 13 digits (SSR 1.4e-25):
// a double evaluation, off by about 1e-16, would spoil its residuals' third
// digit, so the sum runs in long double.
long double lanczos(const double *b, const double *x)
{
    long double sum = 0.0L;
    for (int term = 0; term < 3; ++term)
        sum += static_cast<long double>(b[2 * term]) *
               std::exp(-static_cast<long double>(b[2 * term + 1]) * x[0]);
    return sum;
}
void lanczosDerivatives(const double *b, const double *x, double *g)
{
    for (int term = 0; term < 3; ++term) {
        const double e = std::exp(-b[2 * term + 1] * x[0]);
        g[2 * term] = e;
        g[2 * term + 1] = -b[2 * term] * x[0] * e;
    }
}

// y = b1 (x^2 + x b2) / (x^2 + x b3 + b4): MGH09.
long double mgh09(const double *b, const double *x)
{
    const double t = x[0];
    return b[0] * (t * t + t * b[1]) / (t * t + t * b[2] + b[3]);
}
void mgh09Derivatives(const double *b, const double *x, double *g)
{
    const double t = x[0];
    const double num = t * t + t * b[1];
    const double den = t * t + t * b[2] + b[3];
    g[0] = num / den;
    g[1] = b[0] * t / den;
    g[2] = -b[0] * num * t / (den * den);
    g[3] = -b[0] * num / (den * den);
}

// y = b1 exp(b2 / (x + b3)): MGH10.
long double mgh10(const double *b, const double *x)
{
    return b[0] * std::exp(b[1] / (x[0] + b[2]));
}
void mgh10Derivatives(const double *b, const double *x, double *g)
{
    const double d = x[0] + b[2];
    const double e = std::exp(b[1] / d);
    g[0] = e;
    g[1] = b[0] * e / d;
    g[2] = -b[0] * e * b[1] / (d * d);
}

// y = b1 + b2 exp(-x b4) + b3 exp(-x b5): MGH17.
long double mgh17(const double *b, const double *x)
{
    return b[0] + b[1] * std::exp(-x[0] * b[3]) + b[2] * std::exp(-x[0] * b[4]);
}
void mgh17Derivatives(const double *b, const double *x, double *g)
{
    const double e4 = std::exp(-x[0] * b[3]);
    const double e5 = std::exp(-x[0] * b[4]);
    g[0] = 1.0;
    g[1] = e4;
    g[2] = e5;
    g[3] = -b[1] * x[0] * e4;
    g[4] = -b[2] * x[0] * e5;
}

// y = b1 (1 - (1 + b2 x / 2)^-2): Misra1b.
long double misra1b(const double *b, const double *x)
{
    const double u = 1.0 + b[1] * x[0] / 2.0;
    return b[0] * (1.0 - 1.0 / (u * u));
}
void misra1bDerivatives(const double *b, const double *x, double *g)
{
    const double u = 1.0 + b[1] * x[0] / 2.0;
    g[0] = 1.0 - 1.0 / (u * u);
    g[1] = b[0] * x[0] / (u * u * u);
}

// y = b1 (1 - (1 + 2 b2 x)^-0.5): Misra1c.
long double misra1c(const double *b, const double *x)
{
    return b[0] * (1.0 - 1.0 / std::sqrt(1.0 + 2.0 * b[1] * x[0]));
}
void misra1cDerivatives(const double *b, const double *x, double *g)
{
    const double u = 1.0 + 2.0 * b[1] * x[0];
    g[0] = 1.0 - 1.0 / std::sqrt(u);
    g[1] = b[0] * x[0] / (u * std::sqrt(u));
}

// y = b1 b2 x / (1 + b2 x): Misra1d.
long double misra1d(const double *b, const double *x)
{
    return b[0] * b[1] * x[0] / (1.0 + b[1] * x[0]);
}
void misra1dDerivatives(const double *b, const double *x, double *g)
{
    const double u = 1.0 + b[1] * x[0];
    g[0] = b[1] * x[0] / u;
    g[1] = b[0] * x[0] / (u * u);
}

// log y = b1 - b2 x1 exp(-b3 x2): Nelson.
long double nelson(const double *b, const double *x)
{
    return b[0] - b[1] * x[0] * std::exp(-b[2] * x[1]);
}
void nelsonDerivatives(const double *b, const double *x, double *g)
{
    const double e = std::exp(-b[2] * x[1]);
    g[0] = 1.0;
    g[1] = -x[0] * e;
    g[2] = b[1] * x[0] * x[1] * e;
}

// y = b1 / (1 + exp(b2 - b3 x)): Rat42.
long double rat42(const double *b, const double *x)
{
    return b[0] / (1.0 + std::exp(b[1] - b[2] * x[0]));
}
void rat42Derivatives(const double *b, const double *x, double *g)
{
    const double e = std::exp(b[1] - b[2] * x[0]);
    g[0] = 1.0 / (1.0 + e);
    g[1] = -b[0] * e / ((1.0 + e) * (1.0 + e));
    g[2] = b[0] * x[0] * e / ((1.0 + e) * (1.0 + e));
}

// y = b1 / (1 + exp(b2 - b3 x))^(1/b4): Rat43.
long double rat43(const double *b, const double *x)
{
    return b[0] / std::pow(1.0 + std::exp(b[1] - b[2] * x[0]), 1.0 / b[3]);
}
void rat43Derivatives(const double *b, const double *x, double *g)
{
    const double e = std::exp(b[1] - b[2] * x[0]);
    const double power = std::pow(1.0 + e, -1.0 / b[3]);
    g[0] = power;
    g[1] = -b[0] / b[3] * power * e / (1.0 + e);
    g[2] = b[0] / b[3] * power * e * x[0] / (1.0 + e);
    g[3] = b[0] * power * std::log1p(e) / (b[3] * b[3]);
}

// y = b1 - b2 x - arctan(b3 / (x - b4)) / pi: Roszman1.
long double roszman(const double *b, const double *x)
{
    return b[0] - b[1] * x[0] - std::atan(b[2] / (x[0] - b[3])) / pi;
}
void roszmanDerivatives(const double *b, const double *x, double *g)
{
    const double d = x[0] - b[3];
    const double v = b[2] / d;
    const double slope = 1.0 / (pi * (1.0 + v * v));
    g[0] = 1.0;
    g[1] = -x[0];
    g[2] = -slope / d;
    g[3] = -slope * b[2] / (d * d);
}

const NistModel models[] = {
    {"Misra1a", exponentialRise, exponentialRiseDerivatives, false},
    {"Chwirut2", chwirut, chwirutDerivatives, false},
    {"Chwirut1", chwirut, chwirutDerivatives, false},
    {"Lanczos3", lanczos, lanczosDerivatives, false},
    {"Gauss1", gauss, gaussDerivatives, false},
    {"Gauss2", gauss, gaussDerivatives, false},
    {"DanWood", danWood, danWoodDerivatives, false},
    {"Misra1b", misra1b, misra1bDerivatives, false},
    {"Kirby2", quadraticRatio, quadraticRatioDerivatives, false},
    {"Hahn1", cubicRatio, cubicRatioDerivatives, false},
    {"Nelson", nelson, nelsonDerivatives, true},
    {"MGH17", mgh17, mgh17Derivatives, false},
    {"Lanczos1", lanczos, lanczosDerivatives, false},
    {"Lanczos2", lanczos, lanczosDerivatives, false},
    {"Gauss3", gauss, gaussDerivatives, false},
    {"Misra1c", misra1c, misra1cDerivatives, false},
    {"Misra1d", misra1d, misra1dDerivatives, false},
    {"Roszman1", roszman, roszmanDerivatives, false},
    {"ENSO", enso, ensoDerivatives, false},
    {"MGH09", mgh09, mgh09Derivatives, false},
    {"Thurber", cubicRatio, cubicRatioDerivatives, false},
    {"BoxBOD", exponentialRise, exponentialRiseDerivatives, false},
    {"Rat42", rat42, rat42Derivatives, false},
    {"MGH10", mgh10, mgh10Derivatives, false},
    {"Eckerle4", eckerle, eckerleDerivatives, false},
    {"Rat43", rat43, rat43Derivatives, false},
    {"Bennett5", bennett, bennettDerivatives, false},
};

// ---------------------------------------------------------------------------
// The handler: nonlinear least squares over one problem. The value maximised
// is -SSR; the moment matrix is the cross products of [r, J].

class NistHandler : public BaseHandler {
public:
    NistHandler(const NistModel &model, const NistProblem &problem, int startIndex)
        : model_(model), problem_(problem),
          coefficients_(static_cast<int>(problem.parameters.size())),
          covariance_(static_cast<int>(problem.parameters.size()))
    {
        coefficientCount = static_cast<int>(problem.parameters.size());
        coefficientObject = &coefficients_;
        covarianceTarget = &covariance_;
        for (int i = 0; i < coefficientCount; ++i)
            coefficients_.storage()[i] = problem.start[startIndex][i];
    }

    void addMessage(const vstring &text, int) override { messages.push_back(text.toStdString()); }

    static double objective(BaseHandler *base, double *objectiveOut)
    {
        const double ssr = static_cast<NistHandler *>(base)->sumOfSquares();
        *objectiveOut = -ssr;
        return ssr;
    }

    static void gradient(BaseHandler *base, TriangularMatrix *m)
    {
        auto *self = static_cast<NistHandler *>(base);
        const int k = self->coefficientCount;
        m->fill(0.0);
        std::vector<double> g(k);
        for (std::size_t obs = 0; obs < self->problem_.responses.size(); ++obs) {
            const double r = static_cast<double>(self->residual(obs));
            self->model_.derivatives(self->b(), self->predictorsAt(obs), g.data());
            *m->elementAddress(0, 0) += r * r;
            for (int row = 0; row < k; ++row) {
                *m->elementAddress(0, row + 1) += g[row] * r;
                for (int col = 0; col <= row; ++col)
                    *m->elementAddress(col + 1, row + 1) += g[row] * g[col];
            }
        }
    }

    double sumOfSquares() const
    {
        long double ssr = 0.0L;
        for (std::size_t obs = 0; obs < problem_.responses.size(); ++obs)
            ssr += residual(obs) * residual(obs);
        return static_cast<double>(ssr);
    }
    // sqrt(SSR / (n - k) x (J'J)^-1 (i, i)), from the run's covariance target.
    double standardError(int i) const
    {
        const double df = static_cast<double>(problem_.responses.size()) - coefficientCount;
        return std::sqrt(sumOfSquares() / df * *covariance_.elementAddress(i, i));
    }
    const double *b() const { return coefficients_.storage(); }

    std::vector<std::string> messages;

private:
    const double *predictorsAt(std::size_t obs) const
    {
        return problem_.predictors.data() + obs * problem_.predictorCount;
    }
    long double residual(std::size_t obs) const
    {
        const long double y = problem_.responses[obs];
        return (model_.logResponse ? std::log(y) : y) - model_.value(b(), predictorsAt(obs));
    }

    const NistModel &model_;
    const NistProblem &problem_;
    Vector coefficients_;
    TriangularMatrix covariance_;
};

// ---------------------------------------------------------------------------
// Digits and the floor table.

// What one run reached.
struct RunDigits : NistDigits {
    std::string message; // the closing message
    std::string warning; // the second message, if any
    double share = 0.0;  // the explained share at the last iteration
    int status = 3;      // the run's answer: 0 converged, 2 failure to improve, 3 not converged
};

RunDigits runProblem(const NistModel &model, const NistProblem &problem, int startIndex)
{
    NistHandler handler(model, problem, startIndex);
    Maximizer maximizer(&handler, NistHandler::objective, NistHandler::gradient);
    const int status = maximizer.runLeastSquares(0.001, 0.0001, 0);
    RunDigits result;
    result.status = status;
    EXPECT_FALSE(errorPending()) << errorCode();
    clearError();
    if (!handler.messages.empty())
        result.message = handler.messages[0];
    if (handler.messages.size() > 1)
        result.warning = handler.messages[1];
    result.share = maximizer.explainedShare();
    result.parameters = 11.0;
    result.standardErrors = 11.0;
    for (std::size_t i = 0; i < problem.parameters.size(); ++i) {
        const int index = static_cast<int>(i);
        result.parameters =
            std::min(result.parameters, nonlinearDigits(handler.b()[i], problem.parameters[i]));
        result.standardErrors =
            std::min(result.standardErrors,
                     nonlinearDigits(handler.standardError(index), problem.standardErrors[i]));
    }
    result.ssr = nonlinearDigits(handler.sumOfSquares(), problem.residualSumOfSquares);
    return result;
}

constexpr const char *reportHeader = "problem  start params  se   ssr    share   message\n";

// One line of the printed record of a run.
std::string reportLine(const char *name, int startIndex, const RunDigits &reached)
{
    char line[200];
    std::snprintf(line, sizeof line, "%-9s %d %5.1f %5.1f %5.1f %9.2e %s\n", name, startIndex + 1,
                  reached.parameters, reached.standardErrors, reached.ssr, reached.share,
                  reached.message.c_str());
    return line;
}

bool isConvergence(const std::string &message)
{
    return message.rfind("Convergence achieved after ", 0) == 0;
}
bool isFailure(const std::string &message)
{
    return message.rfind("Convergence not achieved after ", 0) == 0 ||
           message.rfind("Failure to improve SSR after ", 0) == 0;
}

class MaximizerNistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearError();
        savedIterations_ = zolvinIni().maxIterations;
        savedTolerance_ = zolvinIni().convergenceTolerance;
        zolvinIni().maxIterations = defaultMaxIterations;
    }
    void TearDown() override
    {
        zolvinIni().maxIterations = savedIterations_;
        zolvinIni().convergenceTolerance = savedTolerance_;
        clearError();
    }

    static bool load(const NistModel &model, NistProblem &problem)
    {
        return readNonlinearProblem(
            nistNonlinearFolder() / "nist" / (std::string(model.name) + ".dat"), problem);
    }

private:
    int savedIterations_ = 0;
    double savedTolerance_ = 0.0;
};

// Runs that fall short of 6 digits at C = 1e-8 for a reason the optimiser
// cannot see, each with its reason; every other short run must end with the
// failure message.
bool isKnownShortfall(const std::string &name, int start)
{
    // The data are the model's values rounded to 13 digits: the SSR (1.4e-25)
    // is rounding, and 6 of its digits would need the parameters to 15.
    if (name == "Lanczos1")
        return true;
    // From Start 1 the run reaches b4 = b5, where the two exponentials are one
    // column and the moment matrix is singular: a stationary point, reported
    // with the singular-covariance warning (checked below).
    return name == "MGH17" && start == 1;
}

TEST_F(MaximizerNistTest, TightToleranceReachesTheCertifiedValues)
{
    // Certified values: each file's header. At C = 1e-8, with the iteration
    // limit at 2000 (MGH10 from Start 2 needs 587 iterations, Bennett5 from
    // Start 1 1309), a run reaches 6 digits of the parameters and the SSR or
    // ends with the failure message. Each run's digits must reach its floor.
    zolvinIni().convergenceTolerance = 1e-8;
    zolvinIni().maxIterations = 2000;
    const NistFloorTable floors =
        readNistFloors(nistNonlinearFolder() / "nist_nonlinear_floors.txt");
    int misses[2] = {0, 0};
    std::string report;
    for (const NistModel &model : models) {
        NistProblem problem;
        if (!load(model, problem))
            continue;
        for (int startIndex = 0; startIndex < 2; ++startIndex) {
            SCOPED_TRACE(std::string(model.name) + " start " + std::to_string(startIndex + 1));
            const RunDigits reached = runProblem(model, problem, startIndex);
            report += reportLine(model.name, startIndex, reached);
            if (reached.parameters < 6.0 || reached.ssr < 6.0) {
                misses[startIndex] += 1;
                if (isKnownShortfall(model.name, startIndex + 1)) {
                    EXPECT_GE(reached.parameters,
                              model.name == std::string("Lanczos1") ? 6.0 : 0.0);
                } else {
                    EXPECT_TRUE(isFailure(reached.message)) << reached.message;
                }
            }
            if (model.name == std::string("MGH17") && startIndex == 0) {
                EXPECT_EQ(reached.warning,
                          "WARNING: Singular covariance - coefficients are not unique");
            }
            expectFloorReached(floors, model.name, startIndex + 1, reached);
        }
    }
    // Start 1: Lanczos1, MGH17 and MGH10 (which leaves for b1 near 0 and
    // never comes back). Start 2: Lanczos1, and Bennett5 where another
    // processor's last bits of exp and pow leave it short of the limit: it
    // crawls along its curved valley and here converges to 6.6 digits after
    // 1997 of the 2000 iterations.
    EXPECT_LE(misses[0], 3);
    EXPECT_LE(misses[1], 2);
    std::printf("%s%s", reportHeader, report.c_str());
}

TEST_F(MaximizerNistTest, DefaultToleranceNeverClaimsConvergenceAwayFromTheMinimum)
{
    // At the settings' tolerance (1e-4) a run may stop early, but one that
    // says "Convergence achieved" has at least 4 digits of the certified SSR
    // (before the explained-share test, 16 runs stopped on the coefficient
    // change alone, down to 0 digits: Lanczos1-3, Nelson, MGH10, Bennett5,
    // Misra1c and Misra1d from Start 2, Roszman1 from Start 1). The known
    // shortfalls of the tight test stand here too.
    zolvinIni().convergenceTolerance = defaultConvergenceTolerance;
    std::string report;
    for (const NistModel &model : models) {
        NistProblem problem;
        if (!load(model, problem))
            continue;
        for (int startIndex = 0; startIndex < 2; ++startIndex) {
            SCOPED_TRACE(std::string(model.name) + " start " + std::to_string(startIndex + 1));
            const RunDigits reached = runProblem(model, problem, startIndex);
            report += reportLine(model.name, startIndex, reached);
            EXPECT_TRUE(isConvergence(reached.message) || isFailure(reached.message))
                << reached.message;
            if (isConvergence(reached.message) && !isKnownShortfall(model.name, startIndex + 1)) {
                EXPECT_GE(reached.ssr, 4.0) << reached.message;
            }
        }
    }
    std::printf("%s%s", reportHeader, report.c_str());
}

TEST_F(MaximizerNistTest, ASingularStationaryPointIsNoConvergence)
{
    // MGH17 from Start 1 ends where b4 = b5: the two exponentials are one
    // column, the moment matrix is singular and the SSR (certified 5.4648946975e-05)
    // is not reached. Both convergence tests hold there in the matrix's column
    // space, yet the optimiser answers "not converged" with the singular
    // warning, for every caller. Problems with a certified minimum from the
    // same settings still converge to it (6 digits of every parameter and
    // of the SSR).
    zolvinIni().convergenceTolerance = 1e-8;
    zolvinIni().maxIterations = 2000;
    struct Case {
        const char *name;
        int start;
        int status;
    };
    const Case cases[] = {
        {"MGH17", 1, 3},   {"MGH17", 2, 0},    {"Misra1a", 1, 0},
        {"DanWood", 1, 0}, {"Eckerle4", 2, 0}, {"Thurber", 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " start " + std::to_string(c.start));
        const auto model =
            std::find_if(std::begin(models), std::end(models),
                         [&](const NistModel &m) { return m.name == std::string(c.name); });
        ASSERT_NE(model, std::end(models));
        NistProblem problem;
        ASSERT_TRUE(load(*model, problem));
        const RunDigits reached = runProblem(*model, problem, c.start - 1);
        EXPECT_EQ(reached.status, c.status) << reached.message;
        if (c.status == 0) {
            EXPECT_TRUE(isConvergence(reached.message)) << reached.message;
            EXPECT_EQ(reached.warning, "");
            EXPECT_GE(reached.parameters, 6.0);
            EXPECT_GE(reached.ssr, 6.0);
            continue;
        }
        EXPECT_EQ(reached.message.rfind("Convergence not achieved after ", 0), 0u)
            << reached.message;
        EXPECT_EQ(reached.warning, "WARNING: Singular covariance - coefficients are not unique");
        EXPECT_LT(reached.ssr, 1.0);
    }
}

} // namespace
} // namespace zolvin
