// x11_standin.cpp: a stand-in for a Census X-11 program, for the tests of the X-11 run (built
// with the tests, never installed). It reads the control file named on the first line of its
// standard input strictly, line by line; a line out of place goes to the error listing named
// on the second line and no table is written. Otherwise it adjusts the data by the ratio to (or
// difference from) a centred 2 x s moving average, writes the tables D10 (with a year of
// projected factors) and D11 in lower case into the drive folder, and a result listing whose
// year lines hold " 19** ".
//
// X11_STANDIN_MODE: "hang" waits forever; "errorlisting" writes an error listing and no table;
// "notable" writes the listing but no table.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string errorPath;

[[noreturn]] void fail(const std::string &message)
{
    {
        std::ofstream err(errorPath);
        err << " X-11 STAND-IN ERROR: " << message << "\n";
    }
    std::cerr << message << "\n";
    std::exit(2);
}

std::string lowerName(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder + name;
}

int fullYear(const std::string &text)
{
    const int year = std::stoi(text);
    return text.size() <= 2 ? 1900 + year : year;
}

} // namespace

int main()
{
    std::string controlPath;
    if (!std::getline(std::cin, controlPath) || !std::getline(std::cin, errorPath)) {
        std::cerr << "standard input must name the control and error files\n";
        return 2;
    }
    const char *mode = std::getenv("X11_STANDIN_MODE");
    const std::string knob = mode ? mode : "";
    if (knob == "hang")
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));

    std::ifstream control(controlPath);
    if (!control)
        fail("cannot open the control file " + controlPath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(control, line);)
        lines.push_back(line);
    std::size_t at = 0;
    std::smatch m;
    auto expect = [&](const std::string &pattern) {
        if (at >= lines.size() || !std::regex_match(lines[at], m, std::regex(pattern)))
            fail("line " + std::to_string(at + 1) +
                 " not as expected: " + (at < lines.size() ? lines[at] : std::string("(missing)")));
        ++at;
    };
    expect(
        R"( &nlx11(q?)  ser='([A-Z0-9_]{1,6})', begyr=(\d{2}|\d{4}), begob=(\d{1,2}), lstyr=(\d{2}|\d{4}), lstob=(\d{1,2}), reset='y',)");
    const bool quarterly = m[1] == "q";
    const std::string q = quarterly ? "q" : "";
    const std::string name = m[2];
    const int firstYear = fullYear(m[3]);
    const int firstPeriod = std::stoi(m[4]);
    const int lastYear = fullYear(m[5]);
    const int lastPeriod = std::stoi(m[6]);
    if (m[3].length() != m[5].length())
        fail("the years are written with different numbers of digits");
    expect(R"(         sspan='([sn])', indec=3, fmt='\(G32\.20\)', numtbl=([12]), prtout='s',)");
    const bool twoTables = m[2] == "2";
    expect(R"(         addmul='([am])', outdec=3, &end)");
    const bool additive = m[1] == "a";
    if (!quarterly)
        expect(R"( &nlxop  td='[naf]',  holday='[naf]',  &end)");
    expect(
        " &nltbl" + q +
        R"(  (tbl\(1\)='d10', tbl\(2\)='d11', |tbl\(1\)='d11', )tblfmt='\(G32\.20\)', overit='o')");
    if ((m[1] == "tbl(1)='d10', tbl(2)='d11', ") != twoTables)
        fail("the table list does not match numtbl");
    expect(R"(         tbldec=3, drive='(.*)/', forcst='([yn])'  &end)");
    const std::string drive = m[1];
    if ((m[2] == "y") != twoTables)
        fail("forcst does not match the tables asked for");
    expect(R"(X-11\.2 run for (.{6})( with sliding spans)?)");
    expect(R"((/.*))");
    const std::string dataPath = m[1];
    expect(R"((/.*))");
    const std::string resultPath = m[1];
    expect(" &nlx11" + q + R"(  stop='y' &end)");
    if (at != lines.size())
        fail("text after the stop namelist");

    const int s = quarterly ? 4 : 12;
    const int n = (lastYear - firstYear) * s + lastPeriod - firstPeriod + 1;
    std::ifstream data(dataPath);
    std::vector<double> x;
    for (std::string line; std::getline(data, line);) {
        if (line.size() != 33 || line[0] != ' ')
            fail("a data line is not 33 columns: " + line);
        x.push_back(std::strtod(line.c_str(), nullptr));
    }
    if (static_cast<int>(x.size()) != n)
        fail("the data file holds " + std::to_string(x.size()) + " values, the dates " +
             std::to_string(n));

    if (knob == "errorlisting")
        fail("stand-in asked to fail");

    // The seasonal indices: per period, the mean of x over (or minus) the centred moving
    // average where a full window exists; scaled to a product of 1 or a sum of 0.
    std::vector<double> sum(static_cast<std::size_t>(s), 0.0);
    std::vector<int> count(static_cast<std::size_t>(s), 0);
    const int h = s / 2;
    for (int i = h; i + h < n; ++i) {
        double window =
            0.5 * (x[static_cast<std::size_t>(i - h)] + x[static_cast<std::size_t>(i + h)]);
        for (int j = i - h + 1; j <= i + h - 1; ++j)
            window += x[static_cast<std::size_t>(j)];
        const double average = window / s;
        const int p = (firstPeriod - 1 + i) % s;
        sum[static_cast<std::size_t>(p)] += additive ? x[static_cast<std::size_t>(i)] - average
                                                     : x[static_cast<std::size_t>(i)] / average;
        ++count[static_cast<std::size_t>(p)];
    }
    std::vector<double> index(static_cast<std::size_t>(s));
    double centre = additive ? 0.0 : 0.0;
    for (int p = 0; p < s; ++p) {
        index[static_cast<std::size_t>(p)] =
            sum[static_cast<std::size_t>(p)] / count[static_cast<std::size_t>(p)];
        centre += additive ? index[static_cast<std::size_t>(p)]
                           : std::log(index[static_cast<std::size_t>(p)]);
    }
    centre /= s;
    for (double &v : index)
        v = additive ? v - centre : v / std::exp(centre);

    std::ostringstream table;
    table.precision(17);
    auto put = [&](double v) { table << ' ' << v << '\n'; };
    if (twoTables) {
        for (int k = 0; k < firstPeriod - 1; ++k)
            put(0.0);
        for (int i = 0; i < n; ++i)
            put(index[static_cast<std::size_t>((firstPeriod - 1 + i) % s)]);
        for (int k = 0; k < s; ++k)
            put(index[static_cast<std::size_t>((lastPeriod + k) % s)]);
        for (int k = 0; k < s - lastPeriod; ++k)
            put(0.0);
    }
    for (int k = 0; k < firstPeriod - 1; ++k)
        put(0.0);
    for (int i = 0; i < n; ++i) {
        const double f = index[static_cast<std::size_t>((firstPeriod - 1 + i) % s)];
        put(additive ? x[static_cast<std::size_t>(i)] - f : x[static_cast<std::size_t>(i)] / f);
    }

    std::ofstream listing(lowerName(resultPath));
    listing << " X-11 STAND-IN LISTING FOR " << name << "\n";
    for (int pass = 0; pass < 2; ++pass) {
        listing << (pass == 0 ? " D 10  FINAL SEASONAL FACTORS\n"
                              : " D 11  FINAL SEASONALLY ADJUSTED SERIES\n");
        listing << "   YEAR\n";
        for (int year = firstYear; year <= lastYear; ++year)
            listing << " 19** \n";
    }
    if (knob == "notable")
        return 0;
    std::ofstream out(drive + (quarterly ? "/x11q2.tbl" : "/x11ss.tbl"));
    out << table.str();
    return out ? 0 : 3;
}
