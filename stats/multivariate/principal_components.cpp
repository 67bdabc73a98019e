// principal_components.cpp: principal components of a group: the settings, the eigen
// decomposition in descending order, the score series, the kept vector and matrix, and the table.
#include "stats/multivariate/principal_components.h"
#include "core/text/text_case.h"

#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/string_tools.h"
#include "numeric/matrix/matrix.h"
#include "numeric/matrix/triangular_matrix.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_views.h"
#include "stats/multivariate/symmetric_eigen_routine.h"
#include "workfile/store/workfile.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// Controls of the dialog.
enum PcompControl : int {
    // Each number joins a control placed by pcompTemplate to the field that PcompDialog::exchange
    // moves for it, so both sides must keep using these constants.
    correlationRadio = 3600,
    covarianceRadio = 3601,
    componentNamesEdit = 3602,
    eigenvalueNameEdit = 3603,
    eigenvectorNameEdit = 3604,
    dofCheck = 3605,
};
// Field sizes of the dialog record, with the terminating zero.
constexpr int componentNamesField = 256;
// Leaves 23 characters for a name typed into the eigenvalue or eigenvector field.
constexpr int objectNameField = 24;
// Room of the group of score series.
constexpr int scoreGroupRoom = 30;
// Layout of the table: widths in tenths of a character, number formats.
constexpr int pcompDefaultWidth = 130;
constexpr int pcompLabelWidth = 190;
// Rows beyond two per member. writePcompTable fills the date and sample lines, 13 fixed rows and
// one row per member, and hides what is left over.
constexpr int pcompExtraRows = 50;
constexpr double pcompNumberFormat = -9;
constexpr double proportionFormat = 7.6;
// Eigenvalues below 0 by no more than this many rounding units of the largest
// count as 0.
constexpr double negativeEigenvalueUnits = 100;

// Works on the caller's record by reference: runPcompDialog fills the record, runs the dialog and
// then reads the answers from the same record, which therefore has to outlive the dialog.
class PcompDialog final : public platform::Dialog {
public:
    explicit PcompDialog(PcompDialogData &data) : Dialog(nullptr, "PCOMPDIALOG"), data_(data) {}

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // The two radio buttons have a field each, but runPcompDialog reads back the correlation
        // field alone, so that one decides the choice.
        transfer.radio(correlationRadio, data_.correlation);
        transfer.radio(covarianceRadio, data_.covariance);
        transfer.check(dofCheck, data_.dof);
        transfer.edit(componentNamesEdit, data_.componentNames, componentNamesField);
        transfer.edit(eigenvalueNameEdit, data_.eigenvalueName, objectNameField);
        transfer.edit(eigenvectorNameEdit, data_.eigenvectorName, objectNameField);
    }

private:
    PcompDialogData &data_;
};

platform::DialogTemplate pcompTemplate()
{
    using platform::ControlKind;
    // The name must equal the one PcompDialog hands to its base class, since that is how the
    // dialog and its registered template are matched.
    platform::DialogTemplate form{"PCOMPDIALOG", "Principal Components", {260, 170}, {}};
    // The four numbers of a control are its left, top, right and bottom edges inside the 260 by
    // 170 form. Texts carry the number -1 because nothing is exchanged with them.
    form.controls = {{ControlKind::staticText, -1, "&Sample moment matrix:", {8, 6, 120, 16}},
                     {ControlKind::radio, correlationRadio, "Co&rrelation", {16, 18, 120, 28}},
                     {ControlKind::radio, covarianceRadio, "Co&variance", {16, 30, 120, 40}},
                     {ControlKind::check,
                      dofCheck,
                      "Calc covariance with degrees of freedom adjustment",
                      {16, 42, 250, 52}},
                     {ControlKind::staticText, -1, "Generated output variables", {8, 60, 200, 70}},
                     {ControlKind::staticText, -1, "&Component series:", {16, 74, 110, 84}},
                     {ControlKind::edit, componentNamesEdit, "", {112, 72, 250, 84}},
                     {ControlKind::staticText, -1, "Vector of eigenva&lues:", {16, 90, 110, 100}},
                     {ControlKind::edit, eigenvalueNameEdit, "", {112, 88, 250, 100}},
                     {ControlKind::staticText, -1, "Matrix of eigenvec&tors:", {16, 106, 110, 116}},
                     {ControlKind::edit, eigenvectorNameEdit, "", {112, 104, 250, 116}},
                     {ControlKind::staticText,
                      -1,
                      "Fields left blank will generate no output",
                      {16, 122, 250, 132}},
                     {ControlKind::defaultButton, 1, "OK", {60, 145, 110, 160}},
                     {ControlKind::pushButton, 2, "Cancel", {140, 145, 190, 160}}};
    return form;
}

// The name checked by the object-name rule and, when an object of that name
// exists, for its type; error 72 with the name otherwise.
bool checkPcompOutputName(const vstring &name, int typeCode)
{
    if (checkObjectName(name, true) != 0)
        return false;
    const workfile *wf = currentWorkfile();
    const object *existing = wf ? wf->findObject(name, 0, false) : nullptr;
    // An object of the same type passes, and its contents are replaced later. With a matrix PC1 in
    // the workfile, asking for a component series PC1 is refused here, before anything is
    // computed.
    if (existing && existing->typeCode() != typeCode) {
        setErrorWithText(errDifferentType, name, vstring());
        return false;
    }
    return true;
}

// Mean and standard deviation of every member over the sample's included
// observations; the divisor of the variance is T, or T - 1 with dof.
void pcompMemberMoments(const series_list &group, const sample &smpl, bool dof,
                        std::vector<double> &means, std::vector<double> &deviations)
{
    const int k = group.count();
    // Held as long double so that the divisions below are not integer divisions. The count must be
    // at least 1, and at least 2 with dof; makeComponentSeries returns early below 2.
    const long double t = smpl.included();
    means.assign(static_cast<std::size_t>(k), naValue);
    deviations.assign(static_cast<std::size_t>(k), naValue);
    for (int b = 0; b < k; ++b) {
        long double sum = 0;
        for (int obs = smpl.first(); obs <= smpl.last(); ++obs)
            if (smpl.isIncluded(obs))
                sum += group.memberValue(b, obs);
        // The mean is finished before the second pass, because the squares are taken around it;
        // this loses fewer digits than subtracting the squared mean from a mean of squares.
        const long double mean = sum / t;
        long double squares = 0;
        for (int obs = smpl.first(); obs <= smpl.last(); ++obs)
            if (smpl.isIncluded(obs)) {
                const long double deviation = group.memberValue(b, obs) - mean;
                squares += deviation * deviation;
            }
        // For the values 1, 2 and 3 the squares add up to 2, so the variance is 2/3, or 1 with
        // dof.
        const long double variance = squares / (dof ? t - 1 : t);
        means[static_cast<std::size_t>(b)] = static_cast<double>(mean);
        deviations[static_cast<std::size_t>(b)] =
            variance < 0 ? naValue : static_cast<double>(std::sqrt(variance));
    }
}

// Each column signed so that its element of largest size (the first of equal
// ones) is positive, so that results do not depend on the solver's signs.
void normaliseEigenvectorSigns(Matrix &vectors)
{
    for (int col = 0; col < vectors.columnCount(); ++col) {
        const std::span<double> column = vectors.column(col);
        double largest = 0;
        double sign = 1;
        // The strict comparison keeps the first of equally large elements. The column (-0.7, 0.7)
        // takes its sign from the first element and becomes (0.7, -0.7). A column of zeros keeps
        // sign 1 and is left alone.
        for (double element : column)
            if (std::fabs(element) > largest) {
                largest = std::fabs(element);
                sign = element < 0 ? -1 : 1;
            }
        if (sign < 0)
            for (double &element : column)
                element = -element;
    }
}

// An object of the workfile under the name shows it, unless a program runs.
void showPcompObject(nobject &made)
{
    if (!programState().programRunning)
        (void)made.show(nullptr, 0);
}

// Stores the values into the named vector or matrix (existing or new) and
// gives it the remark.
void savePcompObject(const vstring &givenName, int typeCode, const Matrix &values,
                     const vstring &commandText)
{
    // A blank name means that this output is not wanted. The test for a pending error also keeps
    // the second output from being stored after the first one failed.
    if (givenName.trimmed().isEmpty() || errorPending())
        return;
    const vstring name = givenName.trimmed().upperCased();
    workfile *wf = currentWorkfile();
    object *existing = wf ? wf->findObject(name, 0, false) : nullptr;
    Matrix *target = nullptr;
    if (existing) {
        // The type is tested again although validatePcompNames has done so, because
        // makeComponentSeries runs in between. If neither exists at first and EV is given both as
        // a component and as the eigenvalue vector, the name is a series by now.
        if (existing->typeCode() != typeCode) {
            setErrorWithText(errWrongType, name, vstring());
            return;
        }
        target = dynamic_cast<Matrix *>(existing);
        // An existing object is not resized: a group of three members needs an existing
        // eigenvector matrix of 3 by 3, and any other size stops with an error and leaves the
        // object as it was.
        if (!target || target->columnCount() != values.columnCount() ||
            target->rowCount() != values.rowCount()) {
            setErrorCode(errSizeMismatch);
            return;
        }
    } else {
        // The Matrix constructor takes the columns before the rows. Holding a Vector through a
        // Matrix pointer lets the one copy loop below serve both types.
        std::unique_ptr<Matrix> made(typeCode == typeVector
                                         ? new Vector(values.rowCount())
                                         : new Matrix(values.columnCount(), values.rowCount()));
        // When the name cannot be given, the unique pointer still owns the new object and deletes
        // it on return; it lets go only after the naming succeeded.
        if (errorPending() || !made->rename(name, true, true))
            return;
        target = made.release();
    }
    // A vector is handled as a matrix of one column. The copy does not check lengths; it relies on
    // the equal sizes established above for existing and new objects alike.
    for (int col = 0; col < values.columnCount(); ++col) {
        const std::span<double> from = values.column(col);
        const std::span<double> to = target->column(col);
        std::copy(from.begin(), from.end(), to.begin());
    }
    target->markModified();
    target->appendRemark("Created by " + commandText);
    showPcompObject(*target);
}

} // namespace

// The caller owns the returned table. A null result stands for an error, and also for a dialog
// that was cancelled, in which case no error is set here.
DenseTable *runPrincipalComponents(series_list &group, const vstring &arguments,
                                   std::span<const vstring> options)
{
    // 1. At least two series.
    if (errorPending())
        return nullptr;
    if (group.count() < 2) {
        setErrorCode(errPcompTooFewSeries);
        return nullptr;
    }
    // 2. The settings, then the computation over the current sample.
    PcompSettings settings;
    // The component names have to be in the settings before the next call, since getPcompSettings
    // does not use its arguments parameter. They also prefill the dialog.
    settings.componentNames = arguments;
    if (getPcompSettings(arguments, options, settings, group.count()) != 1 || errorPending())
        return nullptr;
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errIllegalSample);
        return nullptr;
    }
    return computePrincipalComponents(group, *wf->currentSample(), settings);
}

// Returns 1 when the settings are complete and the output names acceptable, otherwise 0. A first
// option that is not empty suppresses the dialog even in interactive use; a command with component
// names alone opens it where dialogs are available.
int getPcompSettings(const vstring & /*arguments*/, std::span<const vstring> options,
                     PcompSettings &settings, int groupSize)
{
    // Batch input, where no one can answer a dialog, takes the options as a program does.
    const bool fromOptions = !optionItem(options, 0).isEmpty() || programState().programRunning ||
                             !dialogState().dialogsAvailable;
    const int filled =
        fromOptions ? parsePcompOptions(options, settings) : runPcompDialog(settings);
    if (filled != 1 || errorPending())
        return 0;
    // Names from the options and names from the dialog pass the same test, so a bad name is
    // refused before any computation starts.
    return validatePcompNames(settings.componentNames, settings.eigenvalueName,
                              settings.eigenvectorName, groupSize)
               ? 1
               : 0;
}

// Changes just the settings that an option mentions, so the values already in the record act as
// defaults. The words are compared in upper case exactly as they arrive, and a word that matches
// nothing is passed over.
int parsePcompOptions(std::span<const vstring> options, PcompSettings &settings)
{
    for (const vstring &option : options) {
        // The first empty entry ends the list, so options after a gap are not read.
        if (option.isEmpty())
            break;
        const std::string_view word = option.view();
        if (word == "COV") {
            // The last of several choices wins: COV followed by COR ends with correlation 1.
            settings.correlation = 0;
        } else if (word == "COR") {
            settings.correlation = 1;
        } else if (word == "DOF") {
            settings.dof = 1;
        } else if (option.findChar('=') > 0) {
            // The part before the equals sign selects the setting and the rest is its value, so
            // EIGVAL=EV names the eigenvalue vector EV.
            const vstring key = option.textBeforeEquals();
            if (key.view() == "EIGVAL")
                settings.eigenvalueName = option.textAfterEquals();
            else if (key.view() == "EIGVEC")
                settings.eigenvectorName = option.textAfterEquals();
        }
    }
    return 1;
}

int runPcompDialog(PcompSettings &settings)
{
    PcompDialogData data;
    data.correlation = settings.correlation != 0 ? 1 : 0;
    // Derived from the other button so that exactly one of the two is on when the dialog opens.
    data.covariance = 1 - data.correlation;
    data.dof = settings.dof != 0 ? 1 : 0;
    // The command's words fill the fields, so that a dialog answered as
    // filled (at the terminal) keeps the names typed with the command.
    data.componentNames = settings.componentNames.toStdString();
    data.eigenvalueName = settings.eigenvalueName.toStdString();
    data.eigenvectorName = settings.eigenvectorName.toStdString();
    const int result = executeDialog([&data] {
        PcompDialog dialog(data);
        return dialog.Execute();
    });
    // Any result but 1 leaves the settings as they were, because the answers so far exist only in
    // the local record.
    if (result != 1)
        return 0;
    settings.correlation = data.correlation != 0 ? 1 : 0;
    settings.dof = data.dof != 0 ? 1 : 0;
    // Typed names are upper-cased before they are checked and looked up. A field left blank stays
    // blank, which later suppresses that output.
    settings.componentNames = vstring(data.componentNames).upperCased();
    settings.eigenvalueName = vstring(data.eigenvalueName).upperCased();
    settings.eigenvectorName = vstring(data.eigenvectorName).upperCased();
    return 1;
}

bool validatePcompNames(const vstring &componentNames, const vstring &eigenvalueName,
                        const vstring &eigenvectorName, int groupSize)
{
    if (errorPending())
        return false;
    // 1. The component names.
    const std::vector<std::string_view> names = splitBlankWords(componentNames.view());
    // A group of n members has n components, so there can be at most n names. With three members
    // the fourth name stops the command, after the first three have been checked in turn.
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (static_cast<int>(k) >= groupSize) {
            setErrorCode(errPcompTooManyComponents);
            return false;
        }
        if (!checkPcompOutputName(vstring(names[k]).upperCased(), typeSeries))
            return false;
    }
    // 2. The eigenvalue vector and the eigenvector matrix.
    const vstring values = eigenvalueName.trimmed();
    if (!values.isEmpty() && !checkPcompOutputName(values.upperCased(), typeVector))
        return false;
    const vstring vectors = eigenvectorName.trimmed();
    // A blank name passes, since it asks for no matrix.
    return vectors.isEmpty() || checkPcompOutputName(vectors.upperCased(), typeMatrix);
}

// The decomposition is complete before anything is stored, so a failure up to that point leaves
// the workfile's objects untouched. An error while storing suppresses the table but does not take
// back outputs already stored. The caller owns the table.
DenseTable *computePrincipalComponents(series_list &group, const sample &smpl,
                                       const PcompSettings &settings)
{
    if (errorPending())
        return nullptr;
    // 2. The observations where every member is available.
    sample working(smpl);
    (void)working.excludeMissing(membersAsColumns(group), nullptr, 0, 0, 9999);
    if (errorPending())
        return nullptr;
    // Counted on the narrowed copy; the caller's sample keeps all its observations. Two are needed
    // because t - 1 is a divisor below.
    const int t = working.included();
    if (t < 2) {
        setErrorCode(errInsufficientObservations);
        return nullptr;
    }
    // 3. The moment matrix.
    const std::unique_ptr<TriangularMatrix> moments(
        pcompMomentMatrix(group, working, settings.correlation != 0));
    if (!moments || errorPending())
        return nullptr;
    const int n = group.count();
    // Turns a divisor of T into T - 1: with 5 observations each covariance is multiplied by 5/4 =
    // 1.25. Correlations are left out because the factor would cancel in them.
    const double scale = static_cast<double>(t) / (t - 1);
    if (!settings.correlation && settings.dof)
        for (int col = 0; col < n; ++col)
            for (int row = col; row < n; ++row)
                *moments->elementAddress(col, row) *= scale;
    // 4. Its lower triangle decomposed.
    Matrix lower(n, n);
    Matrix vectors(n, n);
    Vector values(n);
    if (errorPending())
        return nullptr;
    // Copies from the diagonal downwards, which is the part that eigenDescending reads.
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            *lower.elementAddress(col, row) = *moments->elementAddress(col, row);
    if (eigenDescending(lower, vectors, values) != 0 || errorPending())
        return nullptr;
    // 5. The outputs kept in the workfile.
    const vstring commandText = pcompCommandText(group, settings);
    // The series are written first, while the group's values are still needed for the scores; the
    // vector and matrix depend on the decomposition alone.
    if (!settings.componentNames.trimmed().isEmpty())
        makeComponentSeries(group, working, settings, vectors);
    savePcompResults(settings, commandText, values, vectors);
    // 6. The table.
    if (errorPending())
        return nullptr;
    return writePcompTable(group, working, settings, values, vectors);
}

// The caller owns the result, which is null on an error or when an element is NA.
TriangularMatrix *pcompMomentMatrix(const series_list &group, const sample &smpl, bool correlation)
{
    if (errorPending())
        return nullptr;
    std::unique_ptr<TriangularMatrix> covariance(group.covariance(&smpl));
    if (!covariance || errorPending())
        return nullptr;
    // For correlations the covariance matrix stays with its own pointer and is freed on return.
    // Otherwise ownership moves over, so the matrix is not freed twice.
    std::unique_ptr<TriangularMatrix> moments(correlation ? covariance->toCorrelation()
                                                          : covariance.release());
    if (!moments || errorPending() || moments->checkNoNA() != 0)
        return nullptr;
    return moments.release();
}

// Returns 0 on success, the routine's own code when it fails, and -1 for other errors. Column 0 of
// the vectors belongs to the largest eigenvalue, and both outputs are resized when they do not
// fit.
int eigenDescending(const Matrix &a, Matrix &vectors, Vector &values)
{
    if (errorPending())
        return -1;
    const int n = a.rowCount();
    // One block stored column by column: with n = 3 the element of column 1 and row 2 is at 1 * 3
    // + 2 = 5. The part above the diagonal stays 0. The cast keeps the size from being computed in
    // int.
    std::vector<double> lower(static_cast<std::size_t>(n) * n);
    for (int col = 0; col < n; ++col)
        for (int row = col; row < n; ++row)
            lower[static_cast<std::size_t>(col) * n + row] = *a.elementAddress(col, row);
    std::vector<double> w(static_cast<std::size_t>(n));
    std::vector<double> z(static_cast<std::size_t>(n) * n);
    std::vector<double> fv1(static_cast<std::size_t>(n));
    std::vector<double> fv2(static_cast<std::size_t>(n));
    int ierr = 0;
    // 1. The routine: ascending eigenvalues with their vectors.
    rs_(n, n, lower.data(), w.data(), 1, z.data(), fv1.data(), fv2.data(), ierr);
    if (errorPending())
        return ierr != 0 ? ierr : -1;
    if (ierr != 0) {
        setErrorWithCStrings(errMessageInSubject,
                             "Max iterations exceeded in eigenvalue computation.", "");
        return ierr;
    }
    if (values.length() != n)
        values.resize(1, n, 0.0, false);
    if (vectors.columnCount() != n || vectors.rowCount() != n)
        vectors.resize(n, n, 0.0, false);
    if (errorPending())
        return -1;
    // 2. Reversed into descending order; tiny negative eigenvalues are rounding.
    const double tolerance =
        negativeEigenvalueUnits * n * std::ldexp(1.0, -52) * (n > 0 ? w[n - 1] : 0.0);
    // The last eigenvalue is the largest, as the routine's order is ascending. With n = 3 and a
    // largest value of 2 the tolerance is about 1.3e-13, so -1e-14 becomes 0 while -1e-10 is an
    // error.
    for (int k = 0; k < n; ++k) {
        // With n = 3 the positions 0, 1 and 2 go to 2, 1 and 0. The vector and its eigenvalue use
        // the same target, which keeps them paired.
        const int to = n - 1 - k;
        std::copy(z.begin() + static_cast<std::ptrdiff_t>(k) * n,
                  z.begin() + static_cast<std::ptrdiff_t>(k + 1) * n, vectors.column(to).begin());
        double value = w[static_cast<std::size_t>(k)];
        if (value < 0) {
            // A covariance or correlation matrix has no negative eigenvalues in exact arithmetic,
            // so a larger negative value means that the input or the decomposition is wrong.
            if (-value > tolerance) {
                setErrorCode(errInternal);
                return -1;
            }
            value = 0;
        }
        values.storage()[to] = value;
    }
    normaliseEigenvectorSigns(vectors);
    return 0;
}

// Rebuilds the command for the remark on stored objects, for example G1.pcomp(cov,dof,eigval=EV)
// PC1 PC2. A group without a name gives an empty text.
vstring pcompCommandText(const series_list &group, const PcompSettings &settings)
{
    const vstring name = group.nameText();
    if (name.isEmpty())
        return vstring();
    vstring text = name + ".pcomp(" + (settings.correlation ? "cor" : "cov");
    if (settings.dof)
        text += ",dof";
    if (!settings.eigenvalueName.isEmpty())
        text += ",eigval=" + settings.eigenvalueName;
    if (!settings.eigenvectorName.isEmpty())
        text += ",eigvec=" + settings.eigenvectorName;
    return text + ") " + settings.componentNames;
}

void makeComponentSeries(const series_list &group, const sample &smpl,
                         const PcompSettings &settings, const Matrix &vectors)
{
    if (errorPending() || smpl.included() < 2)
        return;
    const int k = group.count();
    // 1. The series, new or existing, in a group of their own.
    auto made = std::make_unique<series_list>(scoreGroupRoom);
    const std::vector<std::string_view> names = splitBlankWords(settings.componentNames.view());
    // Name j receives the scores of eigenvector j, so the first name gets the component with the
    // largest eigenvalue. The bound k keeps the column index within the vectors.
    for (std::size_t j = 0; j < names.size() && static_cast<int>(j) < k; ++j) {
        (void)made->addOutputSeries(vstring(names[j]).upperCased(), true);
        if (errorPending())
            return;
    }
    // 2. Means and standard deviations.
    std::vector<double> means;
    std::vector<double> deviations;
    // Uses the same narrowed sample as the moment matrix, so the means belong to the observations
    // that were decomposed.
    pcompMemberMoments(group, smpl, settings.dof != 0, means, deviations);
    // 3. Every score computed before any is written, so that a member among
    //    the score series is read unchanged.
    const int outputs = made->count();
    std::vector<std::vector<double>> scores(static_cast<std::size_t>(outputs));
    std::vector<double> z(static_cast<std::size_t>(k));
    for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
        if (!smpl.isIncluded(obs))
            continue;
        for (int b = 0; b < k; ++b) {
            // Scores follow the matrix that was decomposed: standardised values for correlations,
            // centred values for covariances. The dof setting therefore changes correlation scores
            // too, through the standard deviation.
            const double centred = group.memberValue(b, obs) - means[static_cast<std::size_t>(b)];
            z[static_cast<std::size_t>(b)] =
                settings.correlation ? centred / deviations[static_cast<std::size_t>(b)] : centred;
        }
        for (int j = 0; j < outputs; ++j) {
            const std::span<double> vector = vectors.column(j);
            // The score is the sum of member value times vector element: the values (1, 0.5) with
            // the vector (0.6, 0.8) give 0.6 + 0.4 = 1.
            long double sum = 0;
            for (int b = 0; b < k; ++b)
                sum += static_cast<long double>(z[static_cast<std::size_t>(b)]) *
                       vector[static_cast<std::size_t>(b)];
            scores[static_cast<std::size_t>(j)].push_back(static_cast<double>(sum));
        }
    }
    for (int j = 0; j < outputs; ++j) {
        auto *target = dynamic_cast<series *>(made->getMember(j));
        if (!target)
            continue;
        // Counts included observations in the order in which the scores were collected. With
        // observations 1 to 5 and 3 excluded, observation 4 takes the score at index 2. Excluded
        // observations are not written.
        std::size_t next = 0;
        for (int obs = smpl.first(); obs <= smpl.last(); ++obs) {
            if (!smpl.isIncluded(obs))
                continue;
            if (double *value = target->elementAddress(0, obs))
                *value = scores[static_cast<std::size_t>(j)][next];
            // Advances even when the element has no address, so that later scores stay with their
            // observations.
            ++next;
        }
        target->markModified();
    }
    // 4. The group goes with a program; otherwise it is shown, and kept when a window took it.
    if (programState().programRunning)
        return;
    // Ownership is given up only when the showing succeeded; otherwise the group is deleted on
    // return.
    if (made->show(nullptr, 0))
        (void)made.release();
}

void savePcompResults(const PcompSettings &settings, const vstring &commandText,
                      const Vector &values, const Matrix &vectors)
{
    // The vector goes first, and an error there makes the second call return without storing the
    // matrix.
    savePcompObject(settings.eigenvalueName, typeVector, values, commandText);
    savePcompObject(settings.eigenvectorName, typeMatrix, vectors, commandText);
}

DenseTable *writePcompTable(const series_list &group, const sample &smpl,
                            const PcompSettings &settings, const Vector &values,
                            const Matrix &vectors)
{
    if (errorPending() || smpl.included() < 1)
        return nullptr;
    const int n = group.count();
    // One label column and one column per component.
    auto table =
        std::make_unique<DenseTable>(n + 1, 2 * n + pcompExtraRows, pcompDefaultWidth, false);
    if (errorPending())
        return nullptr;
    table->setColumnWidth(0, pcompLabelWidth);
    table->setTitle("Principal Components");
    int row = 0;
    // 1. Date and sample.
    addDateAndSampleLines(*table, smpl, row, false);
    // 2. What was decomposed.
    vstring heading = settings.correlation ? "Correlation" : "Covariance";
    if (!settings.correlation && settings.dof)
        heading += " (df adjusted)";
    heading += " of ";
    // Gives a heading such as Covariance (df adjusted) of X Y, with the members in group order.
    for (int i = 0; i < n; ++i)
        heading += group.getMemberText(i) + " ";
    table->setTextWithFlags(0, row++, heading, 0);
    table->addDoubleRule(row++);
    // 4. - 7. Eigenvalues and their proportions.
    double total = 0;
    // The sum is needed before the first proportion can be written. Eigenvalues of 1.5 and 0.5 add
    // up to 2 and give proportions 0.75 and 0.25, cumulating to 0.75 and 1.
    for (int k = 0; k < n; ++k)
        total += values.storage()[k];
    for (int k = 0; k < n; ++k)
        table->setTextWithFlags(k + 1, row, "Comp " + formatInt(k + 1), cellCentred);
    // The component headings did not advance the row, so it moves on before the rule is drawn.
    table->addDoubleRule(++row);
    ++row;
    table->setCStringWithFlags(0, row, "Eigenvalue", cellCentred);
    table->setCString(0, row + 1, "Variance Prop.");
    table->setCString(0, row + 2, "Cumulative Prop.");
    double cumulative = 0;
    for (int k = 0; k < n; ++k) {
        const double value = values.storage()[k];
        cumulative += value;
        table->setNumber(k + 1, row, value, pcompNumberFormat);
        table->setNumber(k + 1, row + 1, value / total, proportionFormat);
        table->setNumber(k + 1, row + 2, cumulative / total, proportionFormat);
    }
    // The loop filled three rows per column while the row stayed on the eigenvalue line; this
    // steps past all three.
    row += 3;
    table->addDoubleRule(row++);
    // 8. - 10. The eigenvectors.
    table->setCStringWithFlags(0, row++, "Eigenvectors:", 0);
    table->addDoubleRule(row++);
    table->setCString(0, row, "Variable");
    for (int k = 0; k < n; ++k)
        table->setTextWithFlags(k + 1, row, "Vector " + formatInt(k + 1), cellCentred);
    ++row;
    table->addDoubleRule(row++);
    for (int i = 0; i < n; ++i, ++row) {
        table->setTextWithFlags(0, row, group.getMemberText(i), cellCentred);
        // The first index is the component and the second the member, so each table row shows one
        // member's weights across all the vectors.
        for (int k = 0; k < n; ++k)
            table->setNumber(k + 1, row, *vectors.elementAddress(k, i), pcompNumberFormat);
    }
    // 11. The closing rule and one empty row.
    table->addDoubleRule(row++);
    // The table was created with spare rows; the row after the closing rule stays visible and
    // everything below it is hidden.
    table->hideRowsFrom(row + 1);
    // An error raised while filling the cells discards the table, since the unique pointer still
    // owns it.
    return errorPending() ? nullptr : table.release();
}

// Has to run before runPcompDialog opens the dialog; installMultivariateViews calls it along with
// registering the views.
void installPcompDialog()
{
    platform::registerDialogTemplate(pcompTemplate());
}

} // namespace zolvin
