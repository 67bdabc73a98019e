// nonparametric_fit_testing.h: the cars fixture of the nonparametric fit tests
// (testdata/cars_fits.R, testdata/cars_statsmodels.py): the data's columns and the reference
// fits by case name.
#pragma once

#include "core/text/na.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin {

inline std::string carsTestdataPath(const std::string &file)
{
    return std::string(ZOLVIN_SOURCE_DIR) + "/stats/nonparametric/testdata/" + file;
}

// A column of cars.csv: 0 speed (mph), 1 dist (stopping distance, ft).
inline std::vector<double> carsColumn(int column)
{
    std::ifstream in(carsTestdataPath("cars.csv"));
    std::vector<double> values;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::stringstream fields(line);
        std::string field;
        for (int c = 0; c <= column; ++c)
            std::getline(fields, field, ',');
        values.push_back(std::strtod(field.c_str(), nullptr));
    }
    return values;
}

// The fitted values of a case of cars_fits.csv or cars_statsmodels.csv at observations
// 1 .. 50, in data order; empty for an unknown case.
inline std::vector<double> carsReference(const std::string &name)
{
    static const std::map<std::string, std::vector<double>> cases = [] {
        std::map<std::string, std::vector<double>> read;
        for (const char *file : {"cars_fits.csv", "cars_statsmodels.csv"}) {
            std::ifstream in(carsTestdataPath(file));
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line)) {
                std::stringstream fields(line);
                std::string name, obs, value;
                std::getline(fields, name, ',');
                std::getline(fields, obs, ',');
                std::getline(fields, value, ',');
                read[name].push_back(value == "NA" ? naValue : std::strtod(value.c_str(), nullptr));
            }
        }
        return read;
    }();
    const auto found = cases.find(name);
    return found == cases.end() ? std::vector<double>() : found->second;
}

} // namespace zolvin
