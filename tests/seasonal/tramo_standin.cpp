// tramo_standin.cpp: a test stand-in for the outside TRAMO program. It reads its input file
// strictly (the series block, one $INPUT line of known items, $REG blocks each followed by a
// data file of ilong lines or by a "position type" line) and writes, in lower-case names, the
// listing, XLIN.T and XINT.T (the series itself), PRED.T6 (the value of the same period a year
// before, repeated) and, when $INPUT holds seats=2, seats.itr: the series block and the
// horizon. Arguments: seats.itr path, output folder, graph folder, input path, listing name.
// TRAMO_STANDIN_MODE=hang makes it wait for ever.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns the exit status 2 as well as printing, so that main can report and leave in one
// statement, "return fail(...)".
int fail(const std::string &why)
{
    std::fprintf(stderr, "tramo stand-in: %s\n", why.c_str());
    return 2;
}

// Strips blanks, tabs and carriage returns from both ends; text made of nothing else gives an
// empty string.
std::string trim(const std::string &text)
{
    const std::size_t from = text.find_first_not_of(" \t\r");
    if (from == std::string::npos)
        return "";
    return text.substr(from, text.find_last_not_of(" \t\r") - from + 1);
}

// A file that cannot be opened gives an empty list with ok false, which keeps it apart from an
// empty file, where ok is true.
std::vector<std::string> readLines(const std::string &path, bool &ok)
{
    std::ifstream in(path);
    // Taken before the loop, since reading to the end puts the stream in a failed state and would
    // make ok false for every file.
    ok = static_cast<bool>(in);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The items of a namelist line "$NAME a=b, c=d, $" as key and integer value.
bool namelistItems(const std::string &line, const char *head, std::vector<std::string> &keys,
                   std::vector<long> &values)
{
    // The blank belongs to the head, so a longer name that merely begins with the same letters is
    // refused.
    const std::string h = std::string("$") + head + " ";
    if (line.compare(0, h.size(), h) != 0 || line.empty() || line.back() != '$')
        return false;
    // Cuts off the head and the closing "$". The head ends in a blank and the line in "$", so the
    // line is longer than the head and the length cannot wrap below zero.
    std::string body = line.substr(h.size(), line.size() - h.size() - 1);
    std::stringstream items(body);
    std::string item;
    while (std::getline(items, item, ',')) {
        item = trim(item);
        // The comma before the closing "$" leaves a blank last item, which is not an error.
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos)
            return false;
        char *end = nullptr;
        const std::string value = trim(item.substr(eq + 1));
        const long number = std::strtol(value.c_str(), &end, 10);
        // The whole value must be an integer: "2x" stops at "x" and fails. An empty value needs
        // its own test, because strtol then leaves end at the terminator.
        if (value.empty() || *end != '\0')
            return false;
        std::string key = trim(item.substr(0, eq));
        for (char &c : key) // namelist names are read without regard to letter case
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        keys.push_back(key);
        values.push_back(number);
    }
    return true;
}

// Seventeen significant digits are enough for a double to be read back unchanged.
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

// Every check comes before the first output file is opened, so refused input ends with status 2
// and writes nothing.
int main(int argc, char **argv)
{
    const char *mode = std::getenv("TRAMO_STANDIN_MODE");
    if (mode && std::string(mode) == "hang")
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    if (argc != 6)
        return fail("five arguments expected");
    const std::string itr = argv[1], output = argv[2], graph = argv[3], input = argv[4];
    if (std::string(argv[5]) != "qztramo.out")
        return fail("listing name");
    bool ok = false;
    const std::vector<std::string> lines = readLines(input, ok);
    if (!ok || lines.size() < 2 || lines[0] != "qztramo")
        return fail("no series block");
    std::istringstream head(lines[1]);
    long n = 0, year = 0, period = 0, periods = 0;
    std::string rest;
    // Reading a fifth item must fail, so the line holds exactly four. The values follow two
    // heading lines: n = 24 needs at least 26 lines.
    if (!(head >> n >> year >> period >> periods) || (head >> rest) || n < 1 ||
        lines.size() < static_cast<std::size_t>(n) + 2)
        return fail("bad dates line");
    std::vector<double> x;
    for (long i = 0; i < n; ++i) {
        const std::string &line = lines[static_cast<std::size_t>(i) + 2];
        char *end = nullptr;
        if (line.empty() || line[0] != ' ')
            return fail("value line without its blank");
        const double value = std::strtod(line.c_str(), &end);
        // Only blanks may follow the number.
        if (end == line.c_str() || trim(end) != "")
            return fail("bad value line");
        x.push_back(value);
    }
    static const std::set<std::string> known = {"mq",  "lam",   "npred", "inic",  "idif", "iatip",
                                                "aio", "ieast", "itrad", "seats", "d",    "bd",
                                                "p",   "q",     "bp",    "bq",    "ireg"};
    // These values hold when $INPUT is absent or does not name the item.
    long npred = 8, seats = 0;
    bool inputSeen = false;
    for (std::size_t i = static_cast<std::size_t>(n) + 2; i < lines.size(); ++i) {
        std::vector<std::string> keys;
        std::vector<long> values;
        // A malformed $INPUT line may leave items in keys, but it cannot match the $REG head
        // either, so it ends as an unexpected line.
        if (namelistItems(lines[i], "INPUT", keys, values)) {
            if (inputSeen)
                return fail("two $INPUT lines");
            inputSeen = true;
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (!known.count(keys[k]))
                    return fail("unknown $INPUT item " + keys[k]);
                if (keys[k] == "npred")
                    npred = values[k];
                if (keys[k] == "seats")
                    seats = values[k];
            }
        } else if (namelistItems(lines[i], "REG", keys, values)) {
            // A line count can never equal -1, so a block that reads a data file must state ilong.
            long iuser = 0, ilong = -1;
            for (std::size_t k = 0; k < keys.size(); ++k) {
                if (keys[k] == "iuser")
                    iuser = values[k];
                if (keys[k] == "ilong")
                    ilong = values[k];
            }
            // Steps on to the line belonging to this $REG, so the loop does not read it as a
            // namelist.
            if (++i >= lines.size())
                return fail("$REG without its line");
            if (iuser == 2) {
                // The position counts from 1 to n, as in "12 ao".
                std::istringstream at(lines[i]);
                long position = 0;
                std::string type;
                if (!(at >> position >> type) || position < 1 || position > n ||
                    (type != "ao" && type != "ls" && type != "tc" && type != "io"))
                    return fail("bad outlier line");
            } else {
                bool opened = false;
                const std::vector<std::string> data = readLines(lines[i], opened);
                if (!opened || static_cast<long>(data.size()) != ilong)
                    return fail("regressor file " + lines[i] + " does not hold ilong lines");
            }
        } else if (!trim(lines[i]).empty()) {
            return fail("unexpected line: " + lines[i]);
        }
    }
    // Keeps the divisor of the remainder below at 1 or more.
    const long s = periods < 1 ? 1 : periods;
    {
        std::ofstream listing(output + "/qztramo.out");
        listing << "TRAMO stand-in\n"
                << n << " observations from " << year << ":" << period << "\n";
    }
    // Writes six heading lines, the first holding the count, then one value a line.
    const auto table = [&](const std::string &path, const std::vector<double> &values) {
        std::ofstream out(path);
        out << " " << values.size() << "\n header 2\n header 3\n header 4\n header 5\n header 6\n";
        for (double v : values)
            out << " " << number(v) << "\n";
    };
    table(graph + "/series/xlin.t", x);
    table(graph + "/series/xint.t", x);
    {
        std::ofstream out(graph + "/forecast/pred.t6");
        out << " " << npred << "\n h2\n h3\n h4\n h5\n h6\n";
        // One line of zeros, three for each of npred + 1 rows: 27 when npred is 8.
        for (long i = 0; i < 3 * (npred + 1); ++i)
            out << " 0";
        out << "\n";
        for (long k = 1; k <= npred; ++k) {
            // With n = 24 and s = 12, k = 1 takes x[12], k = 12 takes x[23] and k = 13 starts
            // again at x[12].
            const double value = x[static_cast<std::size_t>(n - s + (k - 1) % s)];
            out << " " << k << " " << number(value * 0.9) << " " << number(value) << "\n";
        }
    }
    if (seats == 2) {
        std::ofstream out(itr);
        out << "qztramo\n" << lines[1] << "\n";
        for (double v : x)
            out << " " << number(v) << "\n";
        out << "$INPUT npred=" << npred << ",$\n";
    }
    return 0;
}
