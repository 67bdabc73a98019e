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
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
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

// The length of the run of lower-case letters and digits from `from` on: a block's or a
// keyword's name.
std::size_t nameLength(const std::string &text, std::size_t from)
{
    std::size_t at = from;
    while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') ||
                                std::isdigit(static_cast<unsigned char>(text[at]))))
        ++at;
    return at - from;
}

// Reads a block's opening line, "name{", or an empty block, "name{ }".
bool readBlockOpening(const std::string &line, std::string &name, bool &empty)
{
    const std::size_t length = nameLength(line, 0);
    const std::string rest = line.substr(length);
    if (length == 0 || (rest != "{" && rest != "{ }"))
        return false;
    name = line.substr(0, length);
    empty = rest == "{ }";
    return true;
}

// Reads an entry of a block, a tab and "keyword = value" (each blank beside "=" optional); the
// value runs to the end of the line, which holds no carriage return.
bool readEntry(const std::string &line, std::string &keyword, std::string &value)
{
    if (line.empty() || line[0] != '\t')
        return false;
    const std::size_t length = nameLength(line, 1);
    std::size_t at = 1 + length;
    if (at < line.size() && line[at] == ' ')
        ++at;
    if (length == 0 || at >= line.size() || line[at] != '=')
        return false;
    ++at;
    if (at < line.size() && line[at] == ' ')
        ++at;
    if (line.find('\r', at) != std::string::npos)
        return false;
    keyword = line.substr(1, length);
    value = line.substr(at);
    return true;
}

// Reads a start "yyyy.p", the period of one or two digits.
bool readStart(const std::string &text, int &year, int &period)
{
    if (text.size() < 6 || text.size() > 7 || text[4] != '.')
        return false;
    for (std::size_t at = 0; at < text.size(); ++at)
        if (at != 4 && !std::isdigit(static_cast<unsigned char>(text[at])))
            return false;
    year = std::stoi(text.substr(0, 4));
    period = std::stoi(text.substr(5));
    return true;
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
    for (std::string line; std::getline(specFile, line);) {
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (line.empty())
            continue;
        std::string name, value;
        bool empty = false;
        if (block.empty() && readBlockOpening(line, name, empty)) {
            if (!known.count(name))
                problems.push_back("ERROR: " + where + "unknown block " + name);
            spec[name];
            if (!empty)
                block = name;
        } else if (!block.empty() && line == "}") {
            block.clear();
        } else if (!block.empty() && readEntry(line, name, value)) {
            if (!known.at(block).count(name))
                problems.push_back("ERROR: " + where + "unknown keyword " + name + " in " + block);
            spec[block][name] = value;
        } else {
            problems.push_back("ERROR: " + where + "cannot read: " + line);
        }
    }
    if (!block.empty())
        problems.push_back("ERROR: block " + block + " not closed");
    std::map<std::string, std::string> &series = spec["series"];
    int year = 0;
    int period = 0;
    if (!readStart(series["start"], year, period))
        problems.push_back("ERROR: start not read: " + series["start"]);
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
