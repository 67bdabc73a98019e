// kernel_density_view.cpp: KDENSITY, the kernel density view of a series.
#include "stats/nonparametric/kernel_density_view.h"

#include "core/objects/nobject.h"
#include "core/text/error_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/vector.h"
#include "series/series.h"
#include "series/series_statistics.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/index/index.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

namespace zolvin {

namespace {

constexpr int largestGridPoints = 10000;

std::string upperCasedText(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string lowerCasedText(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The bandwidth factor of each kernel relative to the normal one.
double kernelBandwidthFactor(int kernel)
{
    static const double factors[] = {2.214, 1.74, 2.432, 2.623, 2.978, 1.0, 2.288};
    return factors[kernel];
}

} // namespace

void KernelDensityOptions::parse(std::span<const vstring> options)
{
    *this = KernelDensityOptions();
    const std::size_t count = std::min<std::size_t>(options.size(), 20);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string word = options[i].toStdString();
        const std::string key = upperCasedText(word);
        if (key.size() == 3 && key.compare(0, 2, "K=") == 0) {
            const char letters[] = {'E', 'R', 'N', 'U', 'B', 'T', 'C'};
            if (std::find(std::begin(letters), std::end(letters), key[2]) == std::end(letters))
                continue;
            epanechnikov = key[2] == 'E';
            triangular = key[2] == 'R';
            normal = key[2] == 'N';
            uniform = key[2] == 'U';
            biweight = key[2] == 'B';
            triweight = key[2] == 'T';
            cosinus = key[2] == 'C';
        } else if (key.compare(0, 2, "B=") == 0) {
            userBandwidth = true;
            automaticBandwidth = false;
            bandwidthText = word.substr(2, 255);
        } else if (key.compare(0, 2, "O=") == 0) {
            matrixName = word.substr(2, 63);
        } else if (key == "X") {
            exact = true;
            linearBinning = false;
        } else if (key == "B") {
            bracket = true;
        } else if (key == "S") {
            automaticBandwidth = true;
            userBandwidth = false;
        } else {
            const int points = evaluateIntegerExpression(vstring(key.c_str()));
            (void)dropRecoverableError();
            if (points > 0)
                pointsText = word.substr(0, 255);
        }
    }
}

bool KernelDensityOptions::check(std::string &reason)
{
    if (!dropRecoverableError())
        return false;
    const int points = evaluateIntegerExpression(vstring(upperCasedText(pointsText).c_str()));
    const bool pointsFailed = errorPending();
    if (!dropRecoverableError())
        return false;
    if (pointsFailed || points < 1 || points > largestGridPoints) {
        pointsText.clear();
        reason = "Number of grid points must be an integer between 1 and " +
                 std::to_string(largestGridPoints);
        return false;
    }
    if (userBandwidth) {
        const double h = evaluateScalarExpression(vstring(upperCasedText(bandwidthText).c_str()));
        if (!dropRecoverableError())
            return false;
        if (isNA(h) || !(h > 0.0)) {
            bandwidthText.clear();
            reason = "User-specified bandwidth must be a positive number";
            return false;
        }
    }
    return true;
}

bool KernelDensityOptions::confirm()
{
    std::string reason;
    if (check(reason))
        return true;
    setErrorWithText(errBatchMode, vstring(), vstring("Kernel density options may be invalid."));
    return false;
}

void KernelDensityOptions::toKernelOptions(KernelOptions &record) const
{
    // The first kernel flag set, in this order.
    const std::pair<bool, int> flags[] = {
        {triangular, kernelTriangular}, {epanechnikov, kernelEpanechnikov},
        {uniform, kernelUniform},       {normal, kernelNormal},
        {biweight, kernelBiweight},     {triweight, kernelTriweight},
        {cosinus, kernelCosinus}};
    const auto chosen = std::find_if(std::begin(flags), std::end(flags),
                                     [](const std::pair<bool, int> &f) { return f.first; });
    if (chosen == std::end(flags)) {
        setErrorCode(errInternal);
        return;
    }
    record.kernel = chosen->second;
    record.kernelName = kernelDisplayName(record.kernel);
    record.userBandwidth = userBandwidth ? 1 : 0;
    if (userBandwidth)
        record.bandwidth =
            evaluateScalarExpression(vstring(upperCasedText(bandwidthText).c_str()));
    record.gridPoints = evaluateIntegerExpression(vstring(upperCasedText(pointsText).c_str()));
    record.linearBinning = linearBinning ? 1 : 0;
    record.bracket = bracket ? 1 : 0;
}

double automaticKernelBandwidth(std::span<const double> values, int kernel)
{
    const int n = static_cast<int>(values.size());
    if (n == 0)
        return naValue;
    std::vector<std::int32_t> positions(n);
    std::iota(positions.begin(), positions.end(), 0);
    const double q1 = computeQuantile(positions.data(), n, values.data(), 1, 0.25);
    const double q3 = computeQuantile(positions.data(), n, values.data(), 1, 0.75);
    const double A = (q3 - q1) * 0.7462686567164178;
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / n;
    double squares = 0.0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    const double s = std::sqrt(squares / n);
    const double h0 = isNA(A) || A == 0.0 ? s : std::min(s, A);
    const double h = 0.9 * h0 * std::pow(static_cast<double>(n), -0.2);
    if (isNA(h) || !(h > 0.0))
        return naValue;
    return h * kernelBandwidthFactor(kernel);
}

viewObject *kernelDensityView(series &source, std::span<const vstring> options)
{
    workfile *wf = currentWorkfile();
    if (errorPending() || !wf)
        return nullptr;
    KernelDensityOptions parsed;
    parsed.parse(options);
    if (!parsed.confirm())
        return nullptr;
    KernelOptions record;
    parsed.toKernelOptions(record);
    if (errorPending())
        return nullptr;

    std::unique_ptr<Vector> data(extractSeriesVector(source, wf->currentSample(), false, 0));
    if (errorPending() || !data || data->rowCount() < 1) {
        // No usable observation: the automatic bandwidth cannot be computed.
        if (!dropRecoverableError())
            return nullptr;
        setErrorWithText(errZeroVariance, vstring(),
                         vstring("or automatic bandwidth cannot be computed"));
        return nullptr;
    }
    const std::span<const double> x = data->column(0);
    const auto [lowest, highest] = std::minmax_element(x.begin(), x.end());
    record.gridLow = *lowest;
    record.gridHigh = *highest;
    if (!record.userBandwidth) {
        record.bandwidth = automaticKernelBandwidth(x, record.kernel);
        if (isNA(record.bandwidth)) {
            setErrorWithText(errZeroVariance, vstring(),
                             vstring("or automatic bandwidth cannot be computed"));
            return nullptr;
        }
    }
    const double widen = record.kernel == kernelNormal ? 2.0 * record.bandwidth : record.bandwidth;
    record.gridLow -= widen;
    record.gridHigh += widen;

    Matrix result;
    if (record.linearBinning)
        kernelDensityBinned(x, result, record);
    else
        kernelDensityExact(x, result, record);
    data.reset();
    if (errorPending())
        return nullptr;

    if (!parsed.matrixName.empty()) {
        auto saved = std::make_unique<Matrix>(result);
        if (errorPending())
            return nullptr;
        const vstring name(upperCasedText(parsed.matrixName).c_str());
        if (!saved->rename(name, true, true))
            return nullptr;
        Matrix *kept = saved.release();
        std::string text;
        const std::string sourceName = source.nameText().toStdString();
        if (!sourceName.empty())
            text = sourceName + ".";
        text += "kdensity(" + record.optionText() + ")";
        kept->addHistoryLine(vstring(lowerCasedText(text).c_str()), wf->currentSample());
        kept->propagateModified(1);
    }
    // The graph layer offers no matrix graph to this layer yet: the estimate is kept in the
    // matrix above and the view answers that the graph is not available.
    setErrorWithText(errNotAvailable, vstring("Kernel density graph"), vstring());
    return nullptr;
}

void installKernelDensityView()
{
    registerViewBuilder(ViewClassKind::series, seriesKernelDensity,
                        [](const ViewRequest &request) -> viewObject * {
                            auto &source = dynamic_cast<series &>(request.object);
                            return kernelDensityView(source, request.options);
                        });
}

} // namespace zolvin
