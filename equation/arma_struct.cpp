// arma_struct.cpp: the ARMA terms of an equation: building, seasonal expansion and the values of
// the expanded terms.
#include "equation/arma_struct.h"

#include "core/text/command.h"
#include "core/text/compiler_support.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/expression_tokens.h"
#include "expr/rpn_equation.h"
#include "expr/scalar_evaluation.h"
#include "numeric/matrix/base_matrix.h"
#include "series/coef_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <new>
#include <string>

namespace zolvin {

namespace {

// Room of the coefficient list.
constexpr int coefficientListRoom = 30;

// Only records the error; each caller still has to return false itself.
void setTooManyTerms()
{
    setErrorCode(errTooManyArmaTerms);
}

} // namespace

// The request given here stands until a parsed text names BACKCAST or INITMA; a text with neither
// word leaves it as it is.
ARMAstruct::ARMAstruct(bool backcastRequested)
    : coefficients_(std::make_unique<coef_list>(coefficientListRoom)),
      backcastRequested_(backcastRequested)
{
}

// Members are listed one by one, so a new member has to be added here or copies will silently lose
// it. The coefficient list is created anew and filled in the body, so the copy does not share the
// source's list.
ARMAstruct::ARMAstruct(const ARMAstruct &source)
    : ArmaTerms(), values_(source.values_), lags_(source.lags_), maStart_(source.maStart_),
      coefficients_(std::make_unique<coef_list>(coefficientListRoom)), sources_(source.sources_),
      ownCoefficients_(source.ownCoefficients_), boundCoefficients_(source.boundCoefficients_),
      maCount_(source.maCount_), smaCount_(source.smaCount_),
      expandedMaCount_(source.expandedMaCount_), arCount_(source.arCount_),
      sarCount_(source.sarCount_), expandedArCount_(source.expandedArCount_),
      coefficientCount_(source.coefficientCount_), maxArLag_(source.maxArLag_),
      maxMaLag_(source.maxMaLag_), backcastRequested_(source.backcastRequested_),
      backcastInEffect_(source.backcastInEffect_),
      backcastObservation_(source.backcastObservation_), storedFirst_(source.storedFirst_),
      storedLast_(source.storedLast_), forecast_(source.forecast_),
      forecastFirst_(source.forecastFirst_)
{
    coefficients_->assign(*source.coefficients_);
    // The innovations are duplicated, so releasing them in one record leaves the other's in place.
    if (source.storedInnovations_)
        storedInnovations_ = std::make_unique<std::vector<double>>(*source.storedInnovations_);
}

// Defined here, where coef_list is a complete type, as destroying the owned list requires.
ARMAstruct::~ARMAstruct() = default;

std::unique_ptr<ArmaTerms> ARMAstruct::cloneTerms() const
{
    // Copying allocates; a failed allocation becomes an error code and a null result, which the
    // caller must test.
    try {
        return std::make_unique<ARMAstruct>(*this);
    } catch (const std::bad_alloc &) {
        setErrorCode(errOutOfMemory);
        return nullptr;
    }
}

// lagTable holds four lists of armaLagListLength entries in the order AR, MA, SAR, SMA, while the
// slots are filled AR, SAR, then MA, SMA. All checks on the arguments come before the first member
// is changed. Only lags are expanded here; values_ waits for expandCoefficients.
bool ARMAstruct::setTerms(int arCount, int maCount, int sarCount, int smaCount,
                          std::span<const int> lagTable, int regressionCount)
{
    if (errorPending())
        return false;
    const auto withinList = [](int count) { return count >= 0 && count <= armaLagListLength; };
    if (!withinList(arCount) || !withinList(maCount) || !withinList(sarCount) ||
        !withinList(smaCount) || lagTable.size() < 4 * armaLagListLength) {
        setTooManyTerms();
        return false;
    }
    // Each seasonal term adds one product with each plain term: two AR and one SAR terms take 2 +
    // 1 + 2 = 5 slots.
    const int expandedMa = maCount + smaCount + maCount * smaCount;
    const int expandedAr = arCount + sarCount + arCount * sarCount;
    if (expandedAr + expandedMa >= armaSlotCount) {
        setTooManyTerms();
        return false;
    }
    const int counts[] = {arCount, maCount, sarCount, smaCount};
    // Only entries within each count are checked. A lag below 1 would point at the current
    // observation or a later one.
    for (int list = 0; list < 4; ++list)
        for (int k = 0; k < counts[list]; ++k)
            if (lagTable[list * armaLagListLength + k] < 1) {
                setErrorCode(errSyntax);
                return false;
            }
    // The MA side starts after the AR products, not just after the written AR terms. With two AR
    // and one SAR terms, slots 0 to 2 hold the terms, 3 and 4 the products, and MA begins at 5.
    maStart_ = expandedAr;
    for (int k = 0; k < arCount; ++k)
        lags_[k] = lagTable[k];
    for (int k = 0; k < sarCount; ++k)
        lags_[arCount + k] = lagTable[2 * armaLagListLength + k];
    for (int k = 0; k < maCount; ++k)
        lags_[maStart_ + k] = lagTable[armaLagListLength + k];
    for (int k = 0; k < smaCount; ++k)
        lags_[maStart_ + maCount + k] = lagTable[3 * armaLagListLength + k];
    // Seasonal terms alone on their side are plain terms: no products.
    arCount_ = arCount == 0 ? sarCount : arCount;
    // This tests the parameter, not the member just assigned, so it still sees the original zero:
    // no AR and two SAR terms become two plain terms and no seasonal ones.
    sarCount_ = arCount == 0 ? 0 : sarCount;
    maCount_ = maCount == 0 ? smaCount : maCount;
    smaCount_ = maCount == 0 ? 0 : smaCount;
    if (!expandSeasonalLags())
        return false;
    coefficients_->clear();
    sources_.assign(coefficientCount_, TermSource{});
    // Term k reads list member k. This holds because the list was just emptied and gets exactly
    // coefficientCount_ members below.
    for (int term = 0; term < coefficientCount_; ++term)
        sources_[term] = {TermSourceKind::listMember, term, 1.0};
    // The ARMA coefficients are numbered after those of the regression: with three regressors the
    // first number passed is 4.
    coefficients_->addCoefficientRange(coefficientCount_, regressionCount + 1);
    return !errorPending();
}

// Needs the four counts, maStart_ and the lags of the written terms in place. It fills in the
// product lags, the expanded counts, the largest lags and coefficientCount_, on which
// expandCoefficients depends.
bool ARMAstruct::expandSeasonalLags()
{
    if (errorPending())
        return false;
    const int arAndSar = arCount_ + sarCount_;
    const int maAndSma = maCount_ + smaCount_;
    const int expandedAr = arAndSar + arCount_ * sarCount_;
    const int expandedMa = maAndSma + maCount_ * smaCount_;
    // If the AR products reached beyond maStart_ they would overwrite the first MA lags.
    if (arAndSar + maAndSma > armaSlotCount || expandedAr > maStart_ ||
        maStart_ + expandedMa >= armaSlotCount) {
        setTooManyTerms();
        return false;
    }
    expandedArCount_ = arAndSar;
    // Lags of a product add up: AR lags 1 and 2 with SAR lag 12 give 13 and 14. The loop order,
    // seasonal outside and plain inside, must match expandCoefficients, because lags and values
    // are paired by slot.
    for (int s = arCount_; s < arAndSar; ++s)
        for (int a = 0; a < arCount_; ++a)
            lags_[expandedArCount_++] = lags_[s] + lags_[a];
    expandedMaCount_ = maAndSma;
    for (int s = maCount_; s < maAndSma; ++s)
        for (int m = 0; m < maCount_; ++m)
            lags_[maStart_ + expandedMaCount_++] = lags_[maStart_ + s] + lags_[maStart_ + m];
    // Products are included, so lags 1, 2 and 12 give 14 here; a side without terms gives 0.
    maxArLag_ = 0;
    for (int slot = 0; slot < expandedArCount_; ++slot)
        maxArLag_ = std::max(maxArLag_, lags_[slot]);
    maxMaLag_ = 0;
    for (int slot = maStart_; slot < maStart_ + expandedMaCount_; ++slot)
        maxMaLag_ = std::max(maxMaLag_, lags_[slot]);
    // Products are not counted: their values follow from the written terms and they have no
    // coefficient of their own.
    coefficientCount_ = arAndSar + maAndSma;
    return true;
}

// i counts the written terms in the order AR, SAR, MA, SMA, without gaps for products, so it is
// not a slot number.
double ARMAstruct::termValue(int i) const
{
    const TermSource &source = sources_[i];
    switch (source.kind) {
    case TermSourceKind::listMember:
        return source.value * coefficients_->memberValue(source.index, 0);
    case TermSourceKind::fixed:
        return source.value;
    case TermSourceKind::ownCoefficient:
        // Bound coefficients take precedence over the formula's own. Both are read afresh at each
        // call, and an index beyond their length gives NA.
        if (boundCoefficients_) {
            const double *data = boundCoefficients_->storage();
            return data && source.index < boundCoefficients_->storageLength() ? data[source.index]
                                                                              : naValue;
        }
        if (!ownCoefficients_ || source.index >= static_cast<int>(ownCoefficients_->size()))
            return naValue;
        return (*ownCoefficients_)[source.index];
    }
    unreachable();
}

void ARMAstruct::expandCoefficients()
{
    // Terms without their values (a failed build) keep the values they had.
    if (errorPending() || sources_.empty() ||
        static_cast<int>(sources_.size()) != coefficientCount_)
        return;
    const int arAndSar = arCount_ + sarCount_;
    const int maAndSma = maCount_ + smaCount_;
    for (int term = 0; term < arAndSar; ++term)
        values_[term] = termValue(term);
    int slot = arAndSar;
    // (1 - aL)(1 - sL^12) has +as at the product lag, and the filter subtracts its coefficients,
    // so the product is stored with a minus: 0.5 and 0.2 give -0.1.
    for (int s = arCount_; s < arAndSar; ++s)
        for (int a = 0; a < arCount_; ++a)
            values_[slot++] = -(values_[s] * values_[a]);
    // Sources have no room for products but slots do: with two AR, one SAR and one MA term, source
    // 3 goes to slot 5.
    for (int term = 0; term < maAndSma; ++term)
        values_[maStart_ + term] = termValue(arAndSar + term);
    slot = maStart_ + maAndSma;
    // On the MA side (1 + mL)(1 + sL^12) keeps the plus sign: 0.4 and 0.3 give 0.12.
    for (int s = maCount_; s < maAndSma; ++s)
        for (int m = 0; m < maCount_; ++m)
            values_[slot++] = values_[maStart_ + s] * values_[maStart_ + m];
}

// --- Bracketed texts ---

bool ARMAstruct::parseTermText(const vstring &text, RPNequation *equation)
{
    if (errorPending())
        return false;
    command scan(text);
    clearTerms();
    if (!parseTerms(scan, equation)) {
        // A text that fails leaves no terms behind.
        clearTerms();
        return false;
    }
    // Read only after the terms have parsed, so a text that fails there leaves the earlier
    // backcast settings untouched.
    readBackcastRequest(text);
    if (!expandSeasonalLags()) {
        clearTerms();
        return false;
    }
    // Has to follow the lag expansion, which sets the coefficientCount_ that is compared with the
    // number of sources.
    expandCoefficients();
    return !errorPending();
}

// Resets the terms and their value sources only; backcast settings, stored innovations and
// forecasts stay.
void ARMAstruct::clearTerms()
{
    arCount_ = sarCount_ = maCount_ = smaCount_ = 0;
    expandedArCount_ = expandedMaCount_ = coefficientCount_ = 0;
    maxArLag_ = maxMaLag_ = maStart_ = 0;
    values_.fill(0.0);
    lags_.fill(0);
    coefficients_->clear();
    sources_.clear();
    ownCoefficients_.reset();
    boundCoefficients_.reset();
}

bool ARMAstruct::parseTerms(command &scan, RPNequation *equation)
{
    // The text is scanned once per kind. The order of the four scans fixes the order of sources_,
    // on which termValue's index rests, whatever order the text uses.
    if (!parseTermKind(scan, "AR", 0, arCount_, equation) ||
        !parseTermKind(scan, "SAR", arCount_, sarCount_, equation))
        return false;
    // Must be known before the MA scans, because they write their lags straight into the final
    // slots.
    maStart_ = arCount_ + sarCount_ + arCount_ * sarCount_;
    if (maStart_ >= armaSlotCount) {
        setTooManyTerms();
        return false;
    }
    if (!parseTermKind(scan, "MA", maStart_, maCount_, equation) ||
        !parseTermKind(scan, "SMA", maStart_ + maCount_, smaCount_, equation))
        return false;
    const int expandedMa = maCount_ + smaCount_ + maCount_ * smaCount_;
    if (maStart_ + expandedMa >= armaSlotCount) {
        setTooManyTerms();
        return false;
    }
    return true;
}

void ARMAstruct::readBackcastRequest(const vstring &text)
{
    const std::string_view view = text.view();
    std::size_t dateStart = std::string_view::npos;
    if (const std::size_t at = view.find("BACKCAST"); at != std::string_view::npos) {
        backcastRequested_ = true;
        backcastInEffect_ = true;
        // Steps over the eight letters of the word and the one character after it; INITMA below
        // does the same with six.
        dateStart = at + 9;
    } else {
        backcastInEffect_ = false;
        if (const std::size_t initAt = view.find("INITMA"); initAt != std::string_view::npos) {
            backcastRequested_ = false;
            dateStart = initAt + 7;
        }
    }
    backcastObservation_ = 0;
    if (dateStart == std::string_view::npos)
        return;
    // When the word ends the text, dateStart lies past the end and substr would throw, so an empty
    // date is used instead.
    const vstring dateText(dateStart < view.size() ? view.substr(dateStart) : std::string_view());
    const workfile *current = currentWorkfile();
    const basedate *dates = current ? current->dates() : nullptr;
    const int obs = dates ? dates->textToObs(dateText) : -1;
    if (errorPending() || !dates) {
        // A date the workfile does not know leaves no request behind.
        (void)dropRecoverableError();
        backcastRequested_ = false;
        return;
    }
    backcastObservation_ = obs >= 1 ? obs : 0;
}

// Checks the form KIND(lag)=value of the terms it passes, but stores only those of the wanted
// kind, from firstSlot on. count is the caller's member and is raised as terms are found.
bool ARMAstruct::parseTermKind(command &text, const char *kind, int firstSlot, int &count,
                               RPNequation *equation)
{
    const std::string_view view = text.view();
    int position = 0;
    std::string token;
    int tokenStart = 0;
    const auto next = [&]() { return nextExpressionToken(view, position, token, tokenStart); };
    const auto syntaxError = []() {
        setErrorCode(errSyntax);
        return false;
    };
    count = 0;
    if (!next())
        return false;
    while (!token.empty() && !errorPending()) {
        const std::string termKind = token;
        // Each next() moves on by one token, so the order of these tests is the grammar itself.
        if (!next() || token != "(" || !next() || !isInteger(token) || toInt(token) < 1)
            return syntaxError();
        const int termLag = toInt(token);
        if (!next() || token != ")" || !next() || token != "=" || !next())
            return syntaxError();
        double sign = 1.0;
        if (token == "-") {
            sign = -1.0;
            if (!next())
                return false;
        }
        if (token == "+" && !next())
            return false;
        // The tokenizer and the command keep separate positions. They are aligned here so that the
        // bracketed part after the token is taken with it: for C(3) the token is C and the group
        // adds (3).
        text.setPosition(position);
        const vstring group = text.takeParenthesized();
        if (errorPending())
            return false;
        position = text.position() > position ? text.position() : position;
        const vstring valueText = vstring(token) + group;
        if (valueText.isEmpty() || token == "," || token == ")")
            return syntaxError();
        if (termKind == kind) {
            if (firstSlot + count >= armaSlotCount) {
                setTooManyTerms();
                return false;
            }
            lags_[firstSlot + count] = termLag;
            count += 1;
            if (!bindTermValue(valueText, sign, equation))
                return false;
        }
        if (!next())
            return false;
        while (token == ",")
            if (!next())
                return false;
        // The backcast words end the list of terms; their date is read by readBackcastRequest.
        if (token == "BACKCAST" || token == "INITMA")
            break;
    }
    return !errorPending();
}

bool ARMAstruct::bindTermValue(const vstring &valueText, double sign, RPNequation *equation)
{
    const std::string_view view = valueText.view();
    if (isNumberText(view)) {
        // The sign is folded into the number, so -0.4 is stored as -1 times 0.4.
        sources_.push_back({TermSourceKind::fixed, 0, sign * toNumber(view)});
        return true;
    }
    // Taken only when there is a formula to hold the coefficient. The offsets drop the six
    // characters of the opening and the closing bracket: @COEF(2,0.5) leaves 2,0.5.
    if (equation && view.starts_with("@COEF(")) {
        // @COEF(index) or @COEF(index, start value): an own coefficient of the formula.
        const std::string_view inside = view.substr(6, view.size() - 7);
        const std::size_t comma = inside.find(',');
        const vstring indexText(inside.substr(0, comma));
        const vstring startText(comma == std::string_view::npos ? std::string_view()
                                                                : inside.substr(comma + 1));
        if (indexText.isEmpty()) {
            setErrorWithText(errIndexMissing, vstring(), vstring("for @COEF"));
            return false;
        }
        // The text counts coefficients from 1, storage from 0.
        const int index = evaluateIntegerExpression(indexText) - 1;
        if (errorPending())
            return false;
        if (index < 0) {
            setErrorWithText(errBadIndex, indexText, vstring("for @COEF"));
            return false;
        }
        const double start = startText.isEmpty() ? naValue : evaluateScalarExpression(startText);
        if (errorPending())
            return false;
        equation->setCoefElement(index, start);
        ownCoefficients_ = equation->sharedOwnCoefficients();
        boundCoefficients_ = equation->sourceCoefficients();
        sources_.push_back({TermSourceKind::ownCoefficient, index, 1.0});
        return !errorPending();
    }
    // The index returned by the list is kept, not the term's number: fixed values take no place in
    // the list, so the second term may be its first member.
    const int member =
        coefficients_->addMemberByName(valueText, false, true, listAppendPosition, false, 0);
    if (errorPending())
        return false;
    sources_.push_back({TermSourceKind::listMember, member, sign});
    return true;
}

void ARMAstruct::releaseStoredInnovations()
{
    storedInnovations_.reset();
}

} // namespace zolvin
