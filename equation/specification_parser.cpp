// specification_parser.cpp: reading list specifications, ARCH options and variance terms,
// and instrument lists.
#include "equation/specification_parser.h"

#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "equation/estimator_types.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace zolvin {
namespace {

// The integer a whole text holds (blanks around allowed); false otherwise.
bool readInteger(const vstring &text, int &value)
{
    // Blanks at either end and one leading plus sign are dropped first because from_chars accepts
    // neither. A leading minus it does read, so "-1" comes back as -1 and range checks are left to
    // the callers.
    std::string_view s = text.view();
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Both conditions are needed: the first turns away text without digits or beyond the range of
    // int, the second turns away trailing characters. For "4abc" value already holds 4 when false
    // is returned, so a caller must not use value after a failure.
    return ec == std::errc() && end == s.data() + s.size();
}

vstring upperCopy(const vstring &text)
{
    // The upper-case form is a separate copy for comparisons and lookups; the token itself goes
    // into the member list as it was typed.
    vstring copy = text;
    copy.upperCaseOutsideQuotes();
    return copy;
}

vstring indexedLabel(const char *head, int index)
{
    // Head "ARCH" with index 2 gives "ARCH(2)".
    return vstring(std::string_view(head + ("(" + std::to_string(index) + ")")));
}

// The ARMA kind a term head names; -1 for any other head.
int armaKindOf(const vstring &upperHead)
{
    // The comparison is with the whole head, which must already be in upper case, so a series
    // named ARX is no ARMA term. The result also serves as the index into armaCounts and as the
    // row of lagTable.
    if (upperHead == "AR")
        return armaAr;
    if (upperHead == "MA")
        return armaMa;
    if (upperHead == "SAR")
        return armaSar;
    if (upperHead == "SMA")
        return armaSma;
    return -1;
}

// One whole number of a PDL term into value: 0 when the item is no number
// (the term is then incomplete); error 606 "Integer argument expected" for a
// number with a fraction, PDL(X,4.5,2), which names no count of lags.
bool readPdlCount(const vstring &item, const vstring &token, int &value)
{
    value = 0;
    if (readInteger(item, value))
        return true;
    // readInteger may have left the leading digits in value, as for "4abc" or "4.5", so it is set
    // back before the slower reading as a decimal number.
    value = 0;
    const vstring trimmed = item.trimmed();
    if (!isNumberText(trimmed.view()))
        return true;
    const double number = toNumber(trimmed.view());
    if (isNA(number) || number != std::floor(number)) {
        setErrorWithText(errIntegerArgument, vstring(), "in " + token);
        return false;
    }
    // "4.0" arrives here and becomes 4. A whole number too large for int leaves value at 0, since
    // converting it would be undefined; for lags or degree that 0 is then reported as an
    // incomplete term.
    if (std::fabs(number) < 2147483647.0)
        value = static_cast<int>(number);
    return true;
}

// Reads PDL(series, lags, degree, constraint) from split argument slots.
bool readPdlTerm(const vstring *slots, const vstring &token, PdlTerm &term)
{
    term.seriesText = slots[0];
    int lags = 0, degree = 0, constraint = 0;
    if (!readPdlCount(slots[1], token, lags) || !readPdlCount(slots[2], token, degree) ||
        !readPdlCount(slots[3], token, constraint))
        return false;
    // A missing slot has been read as 0, so PDL(X,4) fails here for want of a degree, just as
    // PDL(X,0,2) fails for its lags.
    if (degree < 1 || lags < 1) {
        setErrorCode(errIncompletePdl);
        return false;
    }
    if (lags > maxPdlLags || degree > maxPdlDegree) {
        setErrorWithText(errIncompletePdl, term.seriesText,
                         vstring(std::string_view("lags " + std::to_string(lags) + " and degree " +
                                                  std::to_string(degree) + ", at most " +
                                                  std::to_string(maxPdlLags) + " and " +
                                                  std::to_string(maxPdlDegree))));
        return false;
    }
    term.lags = lags;
    term.degree = degree;
    term.constraint = constraint;
    // A polynomial of the given degree has degree + 1 coefficients, and each constrained end takes
    // one away. PDL(X,4,2) has 3, PDL(X,4,2,1) and PDL(X,4,2,2) have 2, and PDL(X,4,2,3) has 1.
    term.coefficientCount = degree + 1 - (constraint > 0 ? 1 : 0) - (constraint == 3 ? 1 : 0);
    return true;
}

bool armaAllowedFor(EstimatorKind estimatorType)
{
    return estimatorType == EstimatorKind::leastSquares ||
           estimatorType == EstimatorKind::twoStage || estimatorType == EstimatorKind::arch ||
           estimatorType == EstimatorKind::gmm;
}

} // namespace

int parseArmaLag(const vstring &argument)
{
    // An absent argument is empty text, which readInteger refuses, so a bare AR ends in the same
    // error as AR(0). The returned 0 is no usable lag; callers test errorPending before they store
    // it.
    int lag = 0;
    if (!readInteger(argument, lag) || lag < 1) {
        setErrorCode(errNonPositiveArmaLag);
        return 0;
    }
    return lag;
}

ArchSettings parseArchOptions(std::span<const vstring> options)
{
    ArchSettings settings;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const vstring &option = options[i];
        // A passed-over option still takes up its position. The orders below go by the index in
        // the whole list, not by how many numbers have been seen.
        if (option.isEmpty() || option.findChar('=') > 0)
            continue;
        int value = 0;
        // Only the first two positions can hold orders: "2", "12" gives ARCH order 2 and GARCH
        // order 12 clamped to 9. A number further on falls through to the letters and matches none
        // of them.
        if (i < 2 && readInteger(option, value)) {
            if (i == 0)
                settings.archOrder = std::clamp(value, 1, 9);
            else
                settings.garchOrder = std::clamp(value, 0, 9);
            continue;
        }
        // The model letters share one field, so a later one overwrites an earlier one. The in-mean
        // letters set another field and can therefore be combined with any model, as in E with M.
        const vstring word = upperCopy(option);
        if (word == "A")
            settings.varianceModel = varianceAsymmetricComponent;
        else if (word == "C")
            settings.varianceModel = varianceComponent;
        else if (word == "E")
            settings.varianceModel = varianceEgarch;
        else if (word == "T")
            settings.varianceModel = varianceThreshold;
        else if (word == "M" || word == "R")
            settings.archInMean = 1;
        else if (word == "V")
            settings.archInMean = 2;
    }
    return settings;
}

namespace {

// The series texts a variance regressor stands for: a group of the workfile
// stands for its members, as it does among the mean equation's regressors;
// any other text for itself.
std::vector<vstring> varianceRegressorTexts(const vstring &token)
{
    // Without a current workfile no group can be looked up, and the token stands for itself.
    const workfile *wf = currentWorkfile();
    const object *found = wf ? wf->findObject(upperCopy(token), 0, false) : nullptr;
    const auto *group =
        found && found->typeCode() == typeGroup ? dynamic_cast<const var_list *>(found) : nullptr;
    if (!group)
        return {token};
    // An empty group yields an empty list here, so its token adds no variance term at all.
    std::vector<vstring> texts;
    for (int i = 0; i < group->count(); ++i)
        texts.push_back(group->getMemberText(i));
    return texts;
}

} // namespace

void buildVarianceTerms(const vstring *varianceRegressors, ParsedList &out)
{
    // The terms and the permanent count start afresh, but the coefficient count is added to at the
    // end. It must hold the mean equation's count on entry, and a second call on the same list
    // would count the variance terms twice.
    out.varianceTerms.clear();
    out.permanentCount = 0;
    ArchSettings &arch = out.arch;
    const bool component = arch.varianceModel == varianceComponent ||
                           arch.varianceModel == varianceAsymmetricComponent;
    const auto add = [&out](VarianceSource source, int lag, vstring label,
                            vstring seriesText = vstring()) {
        out.varianceTerms.push_back({source, lag, std::move(label), std::move(seriesText)});
    };
    // The order of the add calls is the order of the output rows, and the constant comes first in
    // every model.
    add(VarianceSource::constant, 0, vstring(component ? "Perm:C" : "C"));
    command scan(varianceRegressors ? *varianceRegressors : vstring());
    if (component) {
        // Component models have fixed first-order terms, so the orders given in the options are
        // overwritten here.
        arch.archOrder = 1;
        arch.garchOrder = 1;
        add(VarianceSource::residuals, 1, vstring("Perm:[Q-C]"));
        add(VarianceSource::squaredResiduals, 1, vstring("Perm:[ARCH-GARCH]"));
        // The permanent regressors run up to the "@ " separator, which ends
        // the token stream of the scan.
        for (vstring token = scan.nextToken(); !token.isEmpty() && !errorPending();
             token = scan.nextToken()) {
            // The constant term is already in place, so a typed C would only duplicate it.
            if (upperCopy(token) == "C")
                continue;
            for (const vstring &member : varianceRegressorTexts(token)) {
                add(VarianceSource::regressor, 0, vstring("Perm:") + member, member);
                // The count covers the regressors before the separator, member by member when a
                // group is expanded; the fixed "Perm:" terms are left out of it.
                ++out.permanentCount;
            }
        }
        add(VarianceSource::residuals, 1, vstring("Tran:[ARCH-Q]"));
        if (arch.varianceModel == varianceAsymmetricComponent)
            add(VarianceSource::residuals, 1, vstring("Tran:(RES<0)*[ARCH-Q]"));
        add(VarianceSource::conditionalVariance, 1, vstring("Tran:[GARCH-Q]"));
        // Past the separator: the transitory regressors.
        int at = scan.position();
        // The first loop stopped in front of the separator. Stepping over the blanks and the "@"
        // lets the last loop carry on with the remaining text: in "Z1 @ Z2", Z1 has become a
        // permanent regressor and Z2 becomes a transitory one.
        while (scan[at] == ' ')
            ++at;
        if (scan[at] == '@')
            scan.setPosition(at + 1);
    } else if (arch.varianceModel == varianceEgarch) {
        // Each ARCH lag gives two terms side by side, the absolute one and the signed one. With
        // order 2 the rows run |RES| (1), RES (1), |RES| (2), RES (2), followed by the EGARCH
        // terms.
        for (int i = 1; i <= arch.archOrder; ++i) {
            add(VarianceSource::residuals, i, indexedLabel("|RES|/SQR[GARCH]", i));
            add(VarianceSource::squaredResiduals, i, indexedLabel("RES/SQR[GARCH]", i));
        }
        for (int i = 1; i <= arch.garchOrder; ++i)
            add(VarianceSource::conditionalVariance, i, indexedLabel("EGARCH", i));
    } else {
        for (int i = 1; i <= arch.archOrder; ++i)
            add(VarianceSource::squaredResiduals, i, indexedLabel("ARCH", i));
        // The threshold adds a single term at lag 1, whatever the ARCH order is.
        if (arch.varianceModel == varianceThreshold)
            add(VarianceSource::residuals, 1, vstring("(RESID<0)*ARCH(1)"));
        for (int i = 1; i <= arch.garchOrder; ++i)
            add(VarianceSource::conditionalVariance, i, indexedLabel("GARCH", i));
    }
    // For a component model this reads what is left after the separator; for the other models it
    // is the first and only pass over the variance regressors.
    for (vstring token = scan.nextToken(); !token.isEmpty() && !errorPending();
         token = scan.nextToken()) {
        if (upperCopy(token) == "C")
            continue;
        for (const vstring &member : varianceRegressorTexts(token))
            add(VarianceSource::regressor, 0, component ? vstring("Tran:") + member : member,
                member);
    }
    // Only coefficientCount grows, so totalCount keeps the number of mean-equation coefficients.
    // The existing coefficients come first and the variance terms follow them.
    out.coefficientCount += static_cast<int>(out.varianceTerms.size());
}

bool parseListSpecification(const vstring &specification, EstimatorKind estimatorType,
                            std::span<const vstring> options, const vstring *varianceRegressors,
                            ParsedList &out)
{
    // An error left from earlier work stops the parse before out is touched. Past this point out
    // is reset, and after a failure it may be partly filled.
    if (errorPending())
        return false;
    out = ParsedList{};
    out.arch = parseArchOptions(options);
    for (const vstring &option : options)
        if (option == "Z")
            out.backcast = false;
    const bool armaAllowed = armaAllowedFor(estimatorType);

    command scan(specification);
    for (vstring token = scan.nextToken(); !token.isEmpty() && !errorPending();
         token = scan.nextToken()) {
        // splitArguments cuts the arguments off head, while token keeps the full text. Ordinary
        // terms such as LOG(Y) are stored from token, and the difference in length tells whether
        // there were arguments.
        vstring head = token;
        std::array<vstring, 4> slots;
        splitArguments(head, slots.data(), 4);
        if (errorPending())
            break;
        const vstring upperHead = upperCopy(head);
        const int kind = armaKindOf(upperHead);
        const bool hasArguments = head.length() != token.length();
        // The arguments are not asked for here, so a bare AR counts as an ARMA term and fails in
        // parseArmaLag rather than passing as a series.
        if (kind >= 0) {
            const int lag = parseArmaLag(slots[0]);
            if (errorPending())
                break;
            int &count = out.armaCounts[static_cast<std::size_t>(kind)];
            // Each kind owns a row of 25 entries: the second SAR lag goes to entry 2 * 25 + 1 =
            // 51. The bound keeps a kind from running into the next row.
            if (count < armaKindLagCapacity)
                out.lagTable[static_cast<std::size_t>(kind * armaKindLagCapacity + count)] = lag;
            ++count;
        } else if (upperHead == "PDL" && hasArguments) {
            // The limit is tested before the term is read, so the eleventh PDL term is refused
            // whatever it contains.
            if (static_cast<int>(out.pdlTerms.size()) == maxPdlTerms) {
                setErrorWithText(errIncompletePdl, vstring(), vstring("at most 10 PDL terms"));
                break;
            }
            PdlTerm term;
            if (!readPdlTerm(slots.data(), token, term))
                break;
            // Lags run from 0 to term.lags, which makes lags + 1 of them: 5 for PDL(X,4,2).
            out.pdlLagTotal += term.lags + 1;
            out.pdlCoefficientTotal += term.coefficientCount;
            out.pdlTerms.push_back(term);
        } else if (upperHead == "C" && !hasArguments && estimatorType == EstimatorKind::ordered) {
            // Ordered models have no constant: the limit points stand for it.
        } else {
            out.members.push_back(token);
        }
        // Testing after each term stops the scan at the first ARMA term of an estimator that takes
        // none. The lag has been read by then, so a bad lag is reported in preference to this.
        if (out.armaTermCount() > 0 && !armaAllowed) {
            setErrorCode(errArmaNotAllowedHere);
            break;
        }
        if (out.armaTermCount() > maxArmaListTerms) {
            setErrorCode(errTooManyArmaTerms);
            break;
        }
    }
    if (errorPending())
        return false;

    // The in-mean term is inserted before the counting below, so it gets a coefficient like any
    // regressor. The test for members also guards begin() + 1, which would be invalid on an empty
    // vector.
    if (estimatorType == EstimatorKind::arch && out.arch.archInMean != 0 && !out.members.empty())
        out.members.insert(out.members.begin() + 1,
                           vstring(out.arch.archInMean == 1 ? "SQR(GARCH)" : "GARCH"));

    // One is taken off for the dependent variable. "Y C PDL(X,4,2)" has members Y and C and three
    // PDL coefficients: 2 - 1 + 3 = 4.
    out.regressionCount = static_cast<int>(out.members.size()) - 1 + out.pdlCoefficientTotal;
    // The count alone would not catch a list with only PDL terms, where 0 - 1 + 3 = 2, so the
    // empty list is tested too. "Y" alone is accepted with 0 regressions.
    if (out.members.empty() || out.regressionCount < 0) {
        setErrorCode(errIncompleteSpecification);
        return false;
    }
    out.coefficientCount = out.totalCount = out.regressionCount;
    if (out.armaTermCount() > 0) {
        if (!armaAllowed) {
            setErrorCode(errArmaNotAllowed);
            return false;
        }
        out.arma = std::make_unique<ARMAstruct>(out.backcast);
        // coefficientCount still equals the regression count here, which places the ARMA
        // coefficients directly after the regressions. It must therefore be raised only after this
        // call.
        if (!out.arma->setTerms(out.armaCounts[armaAr], out.armaCounts[armaMa],
                                out.armaCounts[armaSar], out.armaCounts[armaSma], out.lagTable,
                                out.coefficientCount))
            return false;
        out.armaCoefficientCount = out.arma->coefficientCount();
        out.coefficientCount += out.armaCoefficientCount;
        out.totalCount += out.armaCoefficientCount;
    }
    // This comes last because the variance terms are added to a count that already includes the
    // ARMA coefficients.
    if (estimatorType == EstimatorKind::arch)
        buildVarianceTerms(varianceRegressors, out);
    return !errorPending();
}

bool replaceListMembers(ParsedList &parsed, std::vector<vstring> members)
{
    if (members.empty()) {
        setErrorCode(errIncompleteSpecification);
        return false;
    }
    // Only the difference is applied, so the PDL, ARMA and variance parts of the counts stay as
    // they are. Members Y, C, G with G replaced by three series grow from 3 to 5, a surplus of 2;
    // a negative surplus lowers the counts.
    const int surplus = static_cast<int>(members.size()) - static_cast<int>(parsed.members.size());
    parsed.members = std::move(members);
    if (surplus == 0)
        return true;
    parsed.regressionCount += surplus;
    parsed.coefficientCount += surplus;
    parsed.totalCount += surplus;
    if (!parsed.arma)
        return true;
    // The first ARMA coefficient follows the last regression, so a changed regression count means
    // setting the terms again from the new starting point.
    return parsed.arma->setTerms(parsed.armaCounts[armaAr], parsed.armaCounts[armaMa],
                                 parsed.armaCounts[armaSar], parsed.armaCounts[armaSma],
                                 parsed.lagTable, parsed.regressionCount);
}

bool parseInstrumentTexts(const vstring &text, std::vector<vstring> &out, InstrumentPdlTerms *pdl)
{
    // Both results are emptied before the scan. After a failure they may hold the terms read
    // before the faulty one.
    out.clear();
    if (pdl)
        *pdl = InstrumentPdlTerms{};
    command scan(text);
    for (vstring token = scan.nextToken(); !token.isEmpty() && !errorPending();
         token = scan.nextToken()) {
        vstring head = token;
        std::array<vstring, 4> slots;
        splitArguments(head, slots.data(), 4);
        const vstring upperHead = upperCopy(head);
        if (armaKindOf(upperHead) >= 0) {
            setErrorCode(errArmaNotAllowedHere);
            break;
        }
        if (upperHead == "PDL" && head.length() != token.length()) {
            if (!pdl) {
                setErrorWithText(errNotAvailable, vstring("PDL instruments"), vstring());
                break;
            }
            // "*" comes without lags or degree and would fail as an incomplete term, so it is
            // recognised before readPdlTerm. It only sets a flag and takes no place among the ten
            // terms.
            if (slots[0] == "*") {
                pdl->regressorVariables = true;
                continue;
            }
            if (static_cast<int>(pdl->terms.size()) == maxPdlTerms) {
                setErrorWithText(errIncompletePdl, vstring(), vstring("at most 10 PDL terms"));
                break;
            }
            PdlTerm term;
            if (!readPdlTerm(slots.data(), token, term))
                break;
            pdl->terms.push_back(term);
            continue;
        }
        out.push_back(token);
    }
    return !errorPending();
}

} // namespace zolvin
