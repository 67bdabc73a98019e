// principal_components.h: principal components of a group (the group view PCOMP): eigenvalues
// and eigenvectors of the members' correlation or covariance matrix as a table, kept on request
// as a vector, a matrix and component score series.
#pragma once

#include "core/text/vstring.h"

#include <span>
#include <string>

namespace zolvin {

class DenseTable;
class Matrix;
class TriangularMatrix;
class Vector;
class sample;
class series_list;

// The settings of one run.
struct PcompSettings {
    int correlation = 1;     // 1 the correlation matrix, 0 the covariance matrix
    int dof = 0;             // 1: covariance with divisor T - 1
    vstring componentNames;  // names of the score series, blank-separated; empty: none
    vstring eigenvalueName;  // vector to keep the eigenvalues in; empty: none
    vstring eigenvectorName; // matrix to keep the eigenvectors in; empty: none
};

// The dialog record "Principal Components" (template PCOMPDIALOG), in the
// order the dialog makes its controls.
struct PcompDialogData {
    int correlation = 0;         // radio 3600 "Co&rrelation"
    int covariance = 0;          // radio 3601 "Co&variance"
    int dof = 0;                 // check box 3605
    std::string componentNames;  // edit 3602, 255 characters
    std::string eigenvalueName;  // edit 3603, 23 characters
    std::string eigenvectorName; // edit 3604, 23 characters
};

// The view: settings from the options (in a program, in batch input or with a
// first option) or the dialog, then the computation over the current workfile's sample.
// The table, or null: with error 1125 "Principal components requires at
// least 2 series in group" for fewer than 2 members, with the error of a
// failing step, or without an error when the dialog was cancelled.
DenseTable *runPrincipalComponents(series_list &group, const vstring &arguments,
                                   std::span<const vstring> options);

// Fills the settings from the options or the dialog and checks the names; 1 to
// go on, 0 after Cancel or an error.
int getPcompSettings(const vstring &arguments, std::span<const vstring> options,
                     PcompSettings &settings, int groupSize);
// The option words in order up to the first empty one: "COV", "COR", "DOF",
// "EIGVAL=name", "EIGVEC=name"; others ignored. Answers 1.
int parsePcompOptions(std::span<const vstring> options, PcompSettings &settings);
// The dialog over the settings; 1 after OK (its names, upper-cased, replace
// the settings' names), 0 otherwise.
int runPcompDialog(PcompSettings &settings);
// The names checked against the group size and the workfile: each component
// name must be a legal name (17) naming no object or a series (72); more
// names than series is 1126; the eigenvalue name must be legal and name no
// object or a vector, the eigenvector name no object or a matrix (72).
// Answers whether all pass.
bool validatePcompNames(const vstring &componentNames, const vstring &eigenvalueName,
                        const vstring &eigenvectorName, int groupSize);

// The computation and every output over the sample: the table, or null with
// the error set (29 for fewer than 2 complete observations, 265 for an NA in
// the moment matrix, 998 and 500 from the eigen decomposition, the saving
// errors); objects saved before an error stay.
DenseTable *computePrincipalComponents(series_list &group, const sample &smpl,
                                       const PcompSettings &settings);
// The correlation matrix, or the covariance matrix with divisor T, of the
// members over the sample's included observations; null on failure.
TriangularMatrix *pcompMomentMatrix(const series_list &group, const sample &smpl, bool correlation);
// The decomposition of the symmetric matrix whose lower triangle a holds:
// eigenvalues into values (resized to n) in descending order, eigenvector k
// into column k of vectors (resized to n x n), each eigenvector signed so
// that its element of largest size (the first of equal ones) is positive. A
// negative eigenvalue within 100 n 2^-52 times the largest becomes 0. Answers
// 0; the routine's nonzero ierr with error 998 "Max iterations exceeded in
// eigenvalue computation." when an eigenvalue does not converge; -1 with
// error 500 for a clearly negative eigenvalue.
int eigenDescending(const Matrix &a, Matrix &vectors, Vector &values);
// The group's name, ".pcomp(", "cor" or "cov", ",dof", ",eigval=" name,
// ",eigvec=" name, ") " and the component names; empty for an unnamed group.
vstring pcompCommandText(const series_list &group, const PcompSettings &settings);

// The score series named in the settings over the sample: z = (x - mean) / s
// (covariance: x - mean) times the eigenvectors; observations outside the
// sample keep their values. Errors 83 and 451 from making the series.
void makeComponentSeries(const series_list &group, const sample &smpl,
                         const PcompSettings &settings, const Matrix &vectors);
// The eigenvalue vector and eigenvector matrix under their names, each with
// the remark "Created by " and the command text. Errors 83 (an object of
// another type) and 16 (an existing one of another size).
void savePcompResults(const PcompSettings &settings, const vstring &commandText,
                      const Vector &values, const Matrix &vectors);
// The output table (null for fewer than 1 observation).
DenseTable *writePcompTable(const series_list &group, const sample &smpl,
                            const PcompSettings &settings, const Vector &values,
                            const Matrix &vectors);

// Registers the dialog template of the principal components.
void installPcompDialog();

} // namespace zolvin
