// kalman_test_models.h: what the state-space filter and smoother tests share: the fixture
// files of statespace/testdata and time-invariant models written as constants.
#pragma once

#include "core/text/na.h"
#include "numeric/matrix/matrix.h"
#include "statespace/ss_spec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zolvin::kalman_testing {

// Strips one pair of enclosing double quotes and leaves the rest as it is. The size check keeps a
// lone quote character from counting as both ends.
inline std::string unquoted(std::string text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// The rows of a CSV file of statespace/testdata, header skipped; "NA" and empty cells are NA.
inline std::vector<std::vector<std::string>> readCsv(const std::string &file)
{
    std::ifstream in(std::string(ZOLVIN_SOURCE_DIR) + "/statespace/testdata/" + file);
    // EXPECT_TRUE records a failure without stopping, so an unreadable file yields an empty result
    // that callers still go on to use.
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream stream(line);
        std::string cell;
        while (std::getline(stream, cell, ','))
            cells.push_back(unquoted(cell));
        // std::getline gives no cell after a final comma: "1,2," yields only "1" and "2", so the
        // empty third cell is added here to keep the column count.
        if (!line.empty() && line.back() == ',')
            cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}

// Text that does not start with a number makes std::stod throw, so a text column in a file ends
// the read with an exception.
inline double number(const std::string &text)
{
    return text.empty() || text == "NA" ? naValue : std::stod(text);
}

inline std::vector<std::vector<double>> readNumbers(const std::string &file)
{
    std::vector<std::vector<double>> rows;
    for (const auto &cells : readCsv(file)) {
        std::vector<double> row;
        for (const auto &cell : cells)
            row.push_back(number(cell));
        rows.push_back(row);
    }
    return rows;
}

// The column is zero-based and must exist in every row; a blank line in the file becomes a row
// without cells.
inline std::vector<double> readColumn(const std::string &file, int column = 0)
{
    std::vector<double> values;
    for (const auto &row : readNumbers(file))
        values.push_back(row[column]);
    return values;
}

// A time-invariant model; matrices column-major, G empty for none.
struct Model {
    // With m states and n signals, t and q are m by m, c has m entries, z is n by m, d has n, h is
    // n by n and g is m by n.
    int m = 1;
    int n = 1;
    std::vector<double> t, c, q, z, d, h, g;
};

inline std::vector<double> zeros(int count)
{
    return std::vector<double>(static_cast<std::size_t>(count), 0.0);
}

// Sizes everything writeModel indexes unconditionally; g stays empty, which makes writeModel skip
// the error covariance.
inline Model emptyModel(int m, int n)
{
    Model model;
    model.m = m;
    model.n = n;
    model.t = zeros(m * m);
    model.c = zeros(m);
    model.q = zeros(m * m);
    model.z = zeros(n * m);
    model.d = zeros(n);
    model.h = zeros(n * n);
    return model;
}

// One state that follows a random walk and is observed directly: h is the signal variance, q the
// state variance, and both intercepts stay zero.
inline Model localLevel(double h, double q)
{
    Model model = emptyModel(1, 1);
    model.t = {1};
    model.z = {1};
    model.h = {h};
    model.q = {q};
    return model;
}

// Writes the model's constants into the system; P0 stays unspecified (NA: diffuse).
inline void writeModel(ss_spec &spec, const Model &model)
{
    const int m = model.m, n = model.n;
    for (int col = 0; col < m; ++col) {
        (void)spec.stateIntercept.setElementConstant(model.c[col], col);
        for (int row = 0; row < m; ++row)
            (void)spec.transitionMatrix.setElementConstant(model.t[col * m + row], row, col);
        // Only the lower triangle of a variance is written. For m = 2 that is (0,0), (1,0) and
        // (1,1), so q[2] is never read and q should be given symmetric.
        for (int row = col; row < m; ++row)
            (void)spec.stateErrorVariance.setElementConstant(model.q[col * m + row], row, col);
        for (int row = 0; row < n; ++row)
            (void)spec.loadingMatrix.setElementConstant(model.z[col * n + row], row, col);
    }
    for (int col = 0; col < n; ++col) {
        (void)spec.signalIntercept.setElementConstant(model.d[col], col);
        for (int row = col; row < n; ++row)
            (void)spec.signalErrorVariance.setElementConstant(model.h[col * n + row], row, col);
        if (!model.g.empty())
            for (int row = 0; row < m; ++row)
                (void)spec.errorCovariance.setElementConstant(model.g[col * m + row], row, col);
    }
    spec.fillDefaults();
}

// Signals as a matrix of N rows.
inline Matrix signalMatrix(const std::vector<std::vector<double>> &rows)
{
    // The first row sets the number of signals, so there must be at least one row and none may be
    // shorter than the first.
    const int count = static_cast<int>(rows.size());
    const int n = static_cast<int>(rows.front().size());
    Matrix values(n, count);
    // Storage is filled signal by signal. With 3 rows of 2 signals, rows[1][0] lands at index 1
    // and rows[1][1] at 1 * 3 + 1 = 4.
    for (int t = 0; t < count; ++t)
        for (int j = 0; j < n; ++j)
            values.storage()[j * count + t] = rows[t][j];
    return values;
}

inline Matrix signalColumn(const std::vector<double> &values)
{
    std::vector<std::vector<double>> rows;
    for (double x : values)
        rows.push_back({x});
    return signalMatrix(rows);
}

// Column-major order matters for the asymmetric matrices: t has rows (0.7, 0.2) and (-0.1, 0.5), z
// has rows (1.0, 0.5) and (0.3, 1.0). The eigenvalues of t are 0.6 ± 0.1i, inside the unit circle,
// so the states are stationary.
inline Model twoSignalModel()
{
    Model model = emptyModel(2, 2);
    model.t = {0.7, -0.1, 0.2, 0.5};
    model.c = {0.3, -0.2};
    model.q = {0.5, 0.1, 0.1, 0.3};
    model.z = {1.0, 0.3, 0.5, 1.0};
    model.d = {1.0, -2.0};
    model.h = {0.4, 0.05, 0.05, 0.2};
    return model;
}

} // namespace zolvin::kalman_testing
