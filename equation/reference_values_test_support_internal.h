// reference_values_test_support_internal.h: the reader of the reference value files that the
// equation tests compare with (testdata/*_reference.txt, written by their scripts).
#pragma once

#include "core/text/na.h"

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {

// The values of a reference file under the source tree: one name and its
// numbers per line ("NA" for NA); empty lines and lines starting with '#' are
// skipped. Empty when the file cannot be read.
inline std::map<std::string, std::vector<double>> readReferenceValues(const std::string &path)
{
    std::map<std::string, std::vector<double>> read;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/" + path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name;
        words >> name;
        for (std::string word; words >> word;)
            read[name].push_back(word == "NA" ? naValue : std::stod(word));
    }
    return read;
}

} // namespace zolvin
