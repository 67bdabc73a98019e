// polynomial_lags.h: polynomial distributed lags: the shape of a PDL term, its Almon variables
// built as private work series, and the map from the polynomial coefficients back to one
// coefficient per lag with the standard errors, the sum of the lags and its standard error.
#pragma once

#include "equation/specification_parser.h"

#include <span>
#include <vector>

namespace zolvin {

class EqEstimates;
class TriangularMatrix;
class Vector;
class series_list;

// The geometry of one PDL(series, lags, degree, constraint) term. The lag
// coefficients lie on a polynomial in the position s; lag l sits at position
// firstPosition + l. A near-end constraint puts a zero of the polynomial one
// lag before lag 0 (position 0), a far-end one a zero one lag after the last
// lag (position farPoint).
struct PdlShape {
    int lags = 0;          // L, the last lag (lags 0 .. L)
    int degree = 0;        // the polynomial's degree
    int nearEnd = 0;       // 1 with constraint 1 or 3
    int farEnd = 0;        // 1 with constraint 2 or more
    int centre = 0;        // 0 with the near end, else L / 2
    int firstPower = 0;    // the first estimated power: nearEnd
    int lastPower = 0;     // the last estimated power: degree - farEnd
    int firstPosition = 0; // the position of lag 0: nearEnd - centre
    double farPoint = 0;   // u = L + 1 + nearEnd - centre
    double farPower = 0;   // U = u^degree

    // The term's shape; a constraint above 3 acts as 2, a negative one as 0.
    static PdlShape of(const PdlTerm &term);
    // The number of estimated powers (0 for degree 1 with both ends).
    int powerCount() const { return lastPower >= firstPower ? lastPower - firstPower + 1 : 0; }
    // r(j, s) = s^j - farEnd * s^degree * u^j / U, with 0^0 = 1: the weight of
    // power j in the lag coefficient at position s. U must not be 0.
    double weight(int power, int position) const;
};

// The lag distribution of every PDL term of an estimation.
struct PdlLagDistribution {
    // One coefficient per lag, term after term, lag 0 first.
    std::vector<double> lagCoefficients;
    // The results' PDL array: per term the standard error of each lag
    // coefficient, the sum of the lag coefficients and its standard error;
    // then one unused 0. Length 2 * terms + lag total + 1.
    std::vector<double> standardErrors;
};

// The PDL terms of a regressor or instrument list. The variables it builds
// are private work series: unnamed, shared by the lists that hold them and
// never entered in the workfile, so a user's series named PDL01 is neither
// read nor written.
class PDL_list {
public:
    // The terms; the first index until buildVariables sets it.
    explicit PDL_list(std::span<const PdlTerm> terms, int firstIndex = 0);

    // Appends the Almon variables of every term to the target: mode 0 as
    // regressors with the member texts PDL01, PDL02, ..., mode 1 as
    // instruments PDL11, PDL12, ..., each shared with the target. The variable of power j of a term
    // is sum over its positions s of r(j, s) * series(t - lag(s)) at every observation t of the
    // workfile range where the term's series and its lags 1 .. L all have values, NA elsewhere: a
    // missing value shortens that term's variables only. Sets the first index (the target's last
    // member before the variables), the variable count and the lag total. Fails with the error of
    // reading a term's series (a series, lagged series or expression text) pending.
    [[nodiscard]] bool buildVariables(series_list &target, int mode);

    // The lag coefficients of the terms from the estimated coefficients
    // (the PDL coefficients of the terms in order from the first index) and
    // their covariance: beta(s) = sum over j of r(j, s) theta_j; the standard
    // error of a lag from the weights r(., s) applied to the covariance of the
    // term's coefficients, that of the sum from the summed weights. Error 66
    // when a far-end term's U is 0; error 500 when the coefficients or the
    // covariance are shorter than the terms need.
    [[nodiscard]] bool mapLagCoefficients(std::span<const double> coefficients,
                                          const TriangularMatrix &covariance,
                                          PdlLagDistribution &out) const;
    // After an estimation: the lag coefficients of the results' coefficients
    // and covariance go into the results after its k estimated values and
    // into the workfile's coefficient vector at C(k + 1), C(k + 2), ...
    // (while it has elements); the standard errors become the results' PDL
    // array. The errors of the map above.
    [[nodiscard]] bool mapLagCoefficients(EqEstimates &results, Vector *coefficientVector) const;

    int termCount() const { return static_cast<int>(terms_.size()); }
    const std::vector<PdlTerm> &terms() const { return terms_; }
    int firstIndex() const { return firstIndex_; }
    int variableCount() const { return variableCount_; }
    int lagTotal() const { return lagTotal_; }

private:
    // The standard error sqrt(max(0, r' V r)) over the term's powers, V the
    // covariance from the coefficient index first.
    static double lagStandardError(const TriangularMatrix &covariance, std::span<const double> r,
                                   int first);

    std::vector<PdlTerm> terms_; // in specification order
    int firstIndex_ = 0;         // coefficient index (from 0) of the first PDL coefficient
    int variableCount_ = 0;      // variables built = PDL coefficients
    int lagTotal_ = 0;           // sum over the terms of lags + 1
};

} // namespace zolvin
