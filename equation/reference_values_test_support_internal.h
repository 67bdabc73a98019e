// reference_values_test_support_internal.h: the readers of the reference value files that the
// equation tests compare with (testdata/*_reference.txt, written by their scripts) and of the
// fixtures' CSV files.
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

// The columns of a CSV file under the source tree by their header names:
// numbers separated by commas, the first line the names. Empty when the file
// cannot be read.
inline std::map<std::string, std::vector<double>> readFixtureColumns(const std::string &path)
{
    std::map<std::string, std::vector<double>> read;
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/" + path);
    std::vector<std::string> names;
    std::string line;
    if (!std::getline(in, line))
        return read;
    std::istringstream header(line);
    for (std::string name; std::getline(header, name, ',');)
        names.push_back(name.size() > 1 && name.front() == '"' ? name.substr(1, name.size() - 2)
                                                               : name);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::size_t column = 0;
        for (std::string cell; std::getline(cells, cell, ',') && column < names.size(); ++column)
            read[names[column]].push_back(cell == "NA" ? naValue : std::stod(cell));
    }
    return read;
}

} // namespace zolvin
