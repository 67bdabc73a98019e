// peer_figures_test_support_internal.h: the reader of the peers' figures the classification tests
// compare with (testdata/*_reference.csv, "case,name,value" lines written by the R scripts beside
// them), and the text a figure shows at a given number of decimals.
#pragma once

#include "core/text/na.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace zolvin {

// The figures of stats/category/testdata/<file> by "case,name"; "NA" and "NaN" read as NA.
class PeerFigures {
public:
    explicit PeerFigures(const std::string &file)
    {
        std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/stats/category/testdata/" + file);
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            const std::size_t last = line.rfind(',');
            if (last == std::string::npos)
                continue;
            const std::string value = line.substr(last + 1);
            figures_[line.substr(0, last)] =
                value == "NA" || value == "NaN" ? naValue : std::stod(value);
        }
    }
    // The figure of the case, NA (and a failure) when the file has none.
    double operator()(const std::string &kase, const std::string &name) const
    {
        const auto found = figures_.find(kase + "," + name);
        EXPECT_NE(found, figures_.end()) << "no figure " << kase << "," << name;
        return found == figures_.end() ? naValue : found->second;
    }
    // The figure as a table shows it with the given decimals.
    std::string shown(const std::string &kase, const std::string &name, int decimals) const
    {
        return fixedText((*this)(kase, name), decimals);
    }
    static std::string fixedText(double value, int decimals)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        return text;
    }

private:
    std::map<std::string, double> figures_;
};

} // namespace zolvin
