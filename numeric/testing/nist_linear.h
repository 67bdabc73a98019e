// nist_linear.h: the linear least-squares problems of NIST's StRD as tests read them
// (numeric/testdata/nist/linear), shared by the tests of the moment-matrix solve and of the
// linear estimation; their digits are measured with correctDigits.
#pragma once

#include "core/text/na.h"
#include "stats/index/testing/certified_values.h"

#include <string>
#include <vector>

namespace zolvin::nist_testing {

// What a file certifies, and its observations (y first). Statistics a file
// does not certify stay NA.
struct CertifiedLinearProblem {
    std::vector<double> beta;
    std::vector<double> se;
    double residualSd = naValue;
    double rSquared = naValue;
    double ssr = naValue;
    double f = naValue;
    std::vector<std::vector<double>> rows;
};

// Reads the file of that name ("Longley", "Wampler1"); a missing file fails the test and gives
// a problem without observations.
CertifiedLinearProblem readCertifiedLinear(const std::string &name);

} // namespace zolvin::nist_testing
