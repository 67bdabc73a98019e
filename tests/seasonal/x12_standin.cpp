// x12_standin.cpp: a stand-in for a Census X-12-ARIMA program, for the tests of the X12
// procedure (built with the tests, never installed). Called as `x12a SPECPATH [-g FOLDER]`, it
// reads SPECPATH.SPC and the data file it names strictly: a block or keyword it does not know,
// or a data line not written as " %.12g", becomes an "ERROR:" line of SPECPATH.ERR and nothing
// else is written. Otherwise it adjusts by the ratio to (or difference from) a centred 2 x s
// moving average: D10 the factors (a year more with appendfcst), D11 the adjusted series, D12
// the moving average (the ends repeat the nearest value), D13 the rest; SP1 and SP2 are 61
// rows; each table is two header lines and "yyyymm value" lines, under lower-case names. The
// error file holds its two header lines; the output file a short listing.
//
// X12_STANDIN_MODE: "error" adds an "ERROR:" line to the error file; "noerrorfile" writes no
// error file; "hang" waits forever; "copy" only copies the data into D11 (for the benchmark).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string base; // SPECPATH
std::vector<std::string> problems;

std::string lowerPath(const std::string &suffix)
{
    std::string name = base + suffix;
    const std::size_t slash = name.rfind('/');
    for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < name.size(); ++i)
        name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    return name;
}

void writeErrorFile(const std::vector<std::string> &messages)
{
    std::ofstream err(lowerPath(".err"));
    err << "  X-12-ARIMA stand-in\n  messages\n";
    for (const std::string &m : messages)
        err << "  " << m << "\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "-g")) {
        std::cerr << "usage: x12a SPECPATH [-g FOLDER]\n";
        return 2;
    }
    base = argv[1];
    const char *knob = std::getenv("X12_STANDIN_MODE");
    const std::string mode = knob ? knob : "";
    if (mode == "hang")
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));

    if (mode == "copy") {
        std::ifstream specText(base + ".SPC");
        std::string dataPath;
        for (std::string line; std::getline(specText, line);)
            if (line.rfind("\tfile = \"", 0) == 0)
                dataPath = line.substr(9, line.size() - 10);
        std::ifstream data(dataPath);
        std::ofstream table(lowerPath(".d11"));
        table << " date\td11\n ------\t------\n";
        for (std::string line; std::getline(data, line);)
            table << "0\t" << line << '\n';
        writeErrorFile({});
        std::ofstream(lowerPath(".out")) << " X-12-ARIMA STAND-IN\n";
        return 0;
    }
    // The blocks and the keywords each may hold.
    const std::map<std::string, std::set<std::string>> known = {
        {"series", {"title", "start", "period", "modelspan", "name", "file"}},
        {"transform", {"function", "power"}},
        {"x11regression", {"variables", "aictest"}},
        {"regression", {"variables", "aictest"}},
        {"arima", {"model"}},
        {"automdl", {"mode", "file", "method", "identify", "outofsample"}},
        {"estimate", {}},
        {"outlier", {}},
        {"check", {}},
        {"forecast", {"maxlead", "maxback"}},
        {"slidingspans", {}},
        {"history", {}},
        {"x11",
         {"mode", "seasonalma", "trendma", "sigmalim", "type", "x11easter", "appendfcst", "final",
          "force", "print", "save", "savelog"}}};
    std::ifstream specFile(base + ".SPC");
    if (!specFile)
        problems.push_back("ERROR: cannot open the spec file " + base + ".SPC");
    std::map<std::string, std::map<std::string, std::string>> spec;
    std::string block;
    int lineNumber = 0;
    const std::regex open(R"(([a-z0-9]+)\{( \})?)");
    const std::regex entry("\t([a-z0-9]+) ?= ?(.*)");
    for (std::string line; std::getline(specFile, line);) {
        ++lineNumber;
        std::smatch m;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (line.empty())
            continue;
        if (block.empty() && std::regex_match(line, m, open)) {
            if (!known.count(m[1]))
                problems.push_back("ERROR: " + where + "unknown block " + std::string(m[1]));
            spec[m[1]];
            if (!m[2].matched)
                block = m[1];
        } else if (!block.empty() && line == "}") {
            block.clear();
        } else if (!block.empty() && std::regex_match(line, m, entry)) {
            if (!known.at(block).count(m[1]))
                problems.push_back("ERROR: " + where + "unknown keyword " + std::string(m[1]) +
                                   " in " + block);
            spec[block][m[1]] = m[2];
        } else {
            problems.push_back("ERROR: " + where + "cannot read: " + line);
        }
    }
    if (!block.empty())
        problems.push_back("ERROR: block " + block + " not closed");
    std::map<std::string, std::string> &series = spec["series"];
    std::smatch m;
    int year = 0;
    int period = 0;
    if (!std::regex_match(series["start"], m, std::regex(R"((\d{4})\.(\d{1,2}))")))
        problems.push_back("ERROR: start not read: " + series["start"]);
    else {
        year = std::stoi(m[1]);
        period = std::stoi(m[2]);
    }
    const int s = series.count("period") ? std::stoi(series["period"]) : 12;
    std::string dataPath = series["file"];
    if (dataPath.size() < 2 || dataPath.front() != '"' || dataPath.back() != '"')
        problems.push_back("ERROR: file not quoted");
    else
        dataPath = dataPath.substr(1, dataPath.size() - 2);
    std::vector<double> x;
    std::ifstream data(dataPath);
    for (std::string line; std::getline(data, line);) {
        char check[64];
        const double v = std::strtod(line.c_str(), nullptr);
        std::snprintf(check, sizeof check, " %.12g", v);
        if (line != check)
            problems.push_back("ERROR: data line not as written: " + line);
        x.push_back(v);
    }
    if (x.size() < static_cast<std::size_t>(3 * s))
        problems.push_back("ERROR: fewer than three years of data");
    if (mode == "error")
        problems.push_back("ERROR: stand-in asked to fail");
    if (mode != "noerrorfile")
        writeErrorFile(problems);
    if (!problems.empty())
        return 1;

    std::map<std::string, std::string> &x11 = spec["x11"];
    const bool additive = x11.count("mode") && x11["mode"] != "mult";
    const bool appendForecasts = x11.count("appendfcst") && x11["appendfcst"] == "yes";
    const int n = static_cast<int>(x.size());
    const int h = s / 2;
    std::vector<double> average(static_cast<std::size_t>(n), 0.0);
    std::vector<double> sum(static_cast<std::size_t>(s), 0.0);
    std::vector<int> count(static_cast<std::size_t>(s), 0);
    for (int i = h; i + h < n; ++i) {
        double window =
            0.5 * (x[static_cast<std::size_t>(i - h)] + x[static_cast<std::size_t>(i + h)]);
        for (int j = i - h + 1; j <= i + h - 1; ++j)
            window += x[static_cast<std::size_t>(j)];
        average[static_cast<std::size_t>(i)] = window / s;
        const double ratio = additive ? x[static_cast<std::size_t>(i)] - window / s
                                      : x[static_cast<std::size_t>(i)] * s / window;
        sum[static_cast<std::size_t>((period - 1 + i) % s)] += ratio;
        ++count[static_cast<std::size_t>((period - 1 + i) % s)];
    }
    for (int i = 0; i < h; ++i) {
        average[static_cast<std::size_t>(i)] = average[static_cast<std::size_t>(h)];
        average[static_cast<std::size_t>(n - 1 - i)] = average[static_cast<std::size_t>(n - 1 - h)];
    }
    std::vector<double> index(static_cast<std::size_t>(s));
    double centre = 0;
    for (int p = 0; p < s; ++p) {
        index[static_cast<std::size_t>(p)] =
            sum[static_cast<std::size_t>(p)] / count[static_cast<std::size_t>(p)];
        centre += additive ? index[static_cast<std::size_t>(p)]
                           : std::log(index[static_cast<std::size_t>(p)]);
    }
    centre /= s;
    for (double &v : index)
        v = additive ? v - centre : v / std::exp(centre);
    const auto factor = [&](int i) {
        return index[static_cast<std::size_t>((period - 1 + i) % s)];
    };

    std::istringstream saved(x11["save"].size() > 2 ? x11["save"].substr(1, x11["save"].size() - 2)
                                                    : std::string());
    for (std::string table; saved >> table;) {
        for (char &c : table)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ofstream out(lowerPath("." + table));
        out.precision(17);
        out << " date\t" << table << "\n ------\t------\n";
        if (table == "sp1" || table == "sp2") {
            for (int row = 0; row < 61; ++row)
                out << row << ' ' << row / 120.0 << ' ' << (table == "sp1" ? -10.0 : -20.0) + row
                    << '\n';
            continue;
        }
        const int rows = n + (appendForecasts && table == "d10" ? s : 0);
        for (int i = 0; i < rows; ++i) {
            const int y = year + (period - 1 + i) / s;
            const int p = (period - 1 + i) % s + 1;
            double v = 0;
            if (table == "d10")
                v = factor(i);
            else if (table == "d11")
                v = additive ? x[static_cast<std::size_t>(i)] - factor(i)
                             : x[static_cast<std::size_t>(i)] / factor(i);
            else if (table == "d12")
                v = average[static_cast<std::size_t>(i)];
            else if (table == "d13")
                v = additive ? x[static_cast<std::size_t>(i)] -
                                   average[static_cast<std::size_t>(i)] - factor(i)
                             : x[static_cast<std::size_t>(i)] /
                                   average[static_cast<std::size_t>(i)] / factor(i);
            else {
                out.close();
                std::remove(lowerPath("." + table).c_str());
                break;
            }
            out << y * 100 + p << '\t' << v << '\n';
        }
    }
    std::ofstream listing(lowerPath(".out"));
    listing << " X-12-ARIMA STAND-IN\n Series " << series["name"] << "\n " << n
            << " observations\n";
    return 0;
}
