// seats_standin.cpp: a test stand-in for the outside SEATS program. It reads its input file
// strictly (the series block, at most one $INPUT line of integer items) and adjusts by the ratio
// to the centred 2 x s moving average: the mean ratio of each period, scaled to a product of 1.
// It writes, in lower-case names, the listing, safin.t (the adjusted series), trfin.t (the same,
// as the trend), fsafin.t5 (one number a row) and ftrfin.t5 (rows of three) holding the
// adjusted forecasts, and funorig.t5 the forecasts themselves: the value of the same period a
// year before. Arguments: input path, listing name, output folder, graph folder.
// SEATS_STANDIN_MODE=noserie writes only noserie.out; =hang waits for ever.
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

int fail(const std::string &why)
{
    std::fprintf(stderr, "seats stand-in: %s\n", why.c_str());
    return 2;
}

std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const char *modeText = std::getenv("SEATS_STANDIN_MODE");
    const std::string mode = modeText ? modeText : "";
    if (mode == "hang")
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    if (argc != 5 || std::string(argv[2]) != "qztramo.out")
        return fail("four arguments expected");
    const std::string output = argv[3], graph = argv[4];
    if (mode == "noserie") {
        std::ofstream(output + "/noserie.out") << "SEATS stand-in: no series adjusted\n";
        return 0;
    }
    std::ifstream in(argv[1]);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    if (lines.size() < 2 || lines[0] != "qztramo")
        return fail("no series block");
    std::istringstream head(lines[1]);
    long n = 0, year = 0, period = 0, s = 0;
    if (!(head >> n >> year >> period >> s) || n < 1 || s < 1 ||
        lines.size() < static_cast<std::size_t>(n) + 2)
        return fail("bad dates line");
    std::vector<double> x;
    for (long i = 0; i < n; ++i) {
        const std::string &line = lines[static_cast<std::size_t>(i) + 2];
        char *end = nullptr;
        const double value = std::strtod(line.c_str(), &end);
        if (line.empty() || line[0] != ' ' || end == line.c_str())
            return fail("bad value line");
        x.push_back(value);
    }
    long npred = 8;
    for (std::size_t i = static_cast<std::size_t>(n) + 2; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.empty())
            continue;
        if (line.compare(0, 7, "$INPUT ") != 0 || line.back() != '$' || i + 1 != lines.size())
            return fail("unexpected line: " + line);
        std::string lower = line;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const std::size_t at = lower.find("npred=");
        if (at != std::string::npos)
            npred = std::atol(line.c_str() + at + 6);
    }
    // Ratio to the centred 2 x s moving average, by period of the year.
    const long half = s / 2;
    std::vector<double> sums(static_cast<std::size_t>(s), 0.0);
    std::vector<int> counts(static_cast<std::size_t>(s), 0);
    for (long t = half; t + half < n; ++t) {
        double sum =
            0.5 * (x[static_cast<std::size_t>(t - half)] + x[static_cast<std::size_t>(t + half)]);
        for (long j = t - half + 1; j < t + half; ++j)
            sum += x[static_cast<std::size_t>(j)];
        const long p = (period - 1 + t) % s;
        sums[static_cast<std::size_t>(p)] += x[static_cast<std::size_t>(t)] / (sum / s);
        ++counts[static_cast<std::size_t>(p)];
    }
    std::vector<double> factor(static_cast<std::size_t>(s));
    double logSum = 0;
    for (long p = 0; p < s; ++p) {
        factor[static_cast<std::size_t>(p)] =
            sums[static_cast<std::size_t>(p)] / counts[static_cast<std::size_t>(p)];
        logSum += std::log(factor[static_cast<std::size_t>(p)]);
    }
    for (double &f : factor)
        f /= std::exp(logSum / static_cast<double>(s));
    const auto factorAt = [&](long t) {
        return factor[static_cast<std::size_t>((period - 1 + t) % s)];
    };
    std::vector<double> adjusted, forecasts, adjustedForecasts;
    for (long t = 0; t < n; ++t)
        adjusted.push_back(x[static_cast<std::size_t>(t)] / factorAt(t));
    for (long k = 1; k <= npred; ++k) {
        forecasts.push_back(x[static_cast<std::size_t>(n - s + (k - 1) % s)]);
        adjustedForecasts.push_back(forecasts.back() / factorAt(n - 1 + k));
    }
    std::ofstream(output + "/qztramo.out") << "SEATS stand-in\nratio to moving average\n";
    const auto table = [&](const std::string &path) {
        std::ofstream out(path);
        out << " " << n << "\n h2\n h3\n h4\n h5\n h6\n";
        for (double v : adjusted)
            out << " " << number(v) << "\n";
    };
    table(graph + "/series/safin.t");
    table(graph + "/series/trfin.t");
    const auto forecastTable = [&](const std::string &path, const std::vector<double> &values,
                                   bool wide) {
        std::ofstream out(path);
        out << " " << 2 * values.size() + 1 << "\n h2\n " << (wide ? 1 : 0) << "\n h4\n h5\n h6\n";
        const int width = wide ? 3 : 1;
        for (std::size_t i = 0; i < (values.size() + 1) * width; ++i)
            out << " -1";
        out << "\n";
        for (double v : values)
            out << (wide ? " 0 0 " : " ") << number(v) << "\n";
    };
    forecastTable(graph + "/forecast/fsafin.t5", adjustedForecasts, false);
    forecastTable(graph + "/forecast/ftrfin.t5", adjustedForecasts, true);
    forecastTable(graph + "/forecast/funorig.t5", forecasts, false);
    return 0;
}
