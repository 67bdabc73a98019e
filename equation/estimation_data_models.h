// estimation_data_models.h: what the data set-up of the censored, ordered and count models
// leaves for their estimators: the categories of the dependent variable, the censoring points
// and the quasi-likelihood parameter.
#pragma once

#include "core/text/vstring.h"

#include <vector>

namespace zolvin {

// The distinct values of a discrete dependent variable over the estimation
// sample and the category of every observation.
struct DependentCategories {
    std::vector<double> values;  // distinct values, ascending
    std::vector<int> counts;     // observations at each value, same order
    std::vector<int> categoryOf; // per observation: 1 .. values.size(); 0 when not included
    int count() const { return static_cast<int>(values.size()); }
};

// The censoring of a censored or truncated regression after its screening.
struct CensoringPoints {
    vstring leftText;          // L= text ("0" when neither L= nor R= is given)
    vstring rightText;         // R= text; empty when none
    bool isIndex = false;      // option I: the series are 0/1 censoring indicators
    bool isTruncated = false;  // option T: only observations between the points
    std::vector<double> left;  // per observation: L(t), minus the largest double when none
    std::vector<double> right; // per observation: R(t), plus the largest double when none
};

// The work records the model set-ups fill; empty for the other estimators.
struct LimitedDependentSetup {
    DependentCategories categories;
    CensoringPoints censoring;
    double qmlParameter = 1.0; // count models 36 and 37: the fixed variance or eta^2 (V=)
};

} // namespace zolvin
