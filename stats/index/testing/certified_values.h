// certified_values.h: the univariate reference sets of NIST's StRD as tests read them
// (stats/index/testdata/nist/univariate), and the correct digits of an estimate against a
// certified value, shared by every test that measures accuracy against certified results.
#pragma once

#include <string>
#include <vector>

namespace zolvin::nist_testing {

// What a univariate set certifies, and its observations in file order.
struct UnivariateReference {
    double mean = 0.0;
    double standardDeviation = 0.0; // divisor n - 1
    double lagOneAutocorrelation = 0.0;
    std::vector<double> values;
};

// Reads the set of that name ("Lew", "NumAcc1"); a missing file fails the test and gives a
// set without values.
UnivariateReference readUnivariateReference(const std::string &name);

// Correct significant digits of an estimate: -log10 of the relative error (of the absolute
// error where the certified value is 0), between 0 and most (a value exact to the last bit,
// or to every digit the file certifies); 0 for NaN.
double correctDigits(double estimate, double certified, double most = 15.0);

} // namespace zolvin::nist_testing
