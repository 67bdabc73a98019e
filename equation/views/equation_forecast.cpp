// equation_forecast.cpp: FORECAST and FIT: the forecasting equation compiled with the
// estimates, the sample adjusted for missing data, the ARMA disturbance forecasts, the
// observation loop, RESID, the evaluation view and the fill outside the forecast sample.
#include "equation/views/equation_forecast.h"

#include "command/command_interpreter.h"
#include "core/app/shell_services.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "equation/arma_struct.h"
#include "equation/equation_object.h"
#include "equation/views/forecast_dialog.h"
#include "equation/views/forecast_handler_internal.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/vector.h"
#include "output/dense_table.h"
#include "output/forecast_evaluation.h"
#include "output/table.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// The compile flags of the forecast form: target = expression, the left side
// solved for its first series.
constexpr int forecastForm = compileHasLeftSide | compileNormalise | compileWithCoefficientList;

// Works on a copy, so the caller's text keeps its case; quoted parts keep theirs in the result
// too. Names, options and sample text pass through here before they are compared or looked up.
vstring upperCased(const vstring &text)
{
    vstring copy = text;
    copy.upperCaseOutsideQuotes();
    return copy;
}

// The text with every whole-word occurrence of word replaced.
vstring replacedWords(vstring text, const vstring &word, const vstring &replacement)
{
    // An empty word has nothing to match, and a replacement equal to the word would be found again
    // on the next pass, so both return the text as it came.
    if (word.isEmpty() || word == replacement)
        return text;
    // Passes repeat until no whole word is left to replace: LOG(YD)-YD(-1) with YD and YF ends as
    // LOG(YF)-YF(-1). The guard ends the loop after 10000 passes should a replacement keep
    // matching.
    for (int guard = 0; guard < 10000 && text.replaceWord(word, replacement); ++guard) {
    }
    return text;
}

// The argument of the outermost call that closes at the end of the text:
// "1-@LOGIT(-(C(1) + C(2)*X))" gives "-(C(1) + C(2)*X)"; empty when the text
// does not end with a parenthesis group.
vstring outermostArgument(const vstring &text)
{
    const std::string body(text.trimmed().view());
    if (body.empty() || body.back() != ')')
        return {};
    // The scan runs backwards from the closing parenthesis, counting depth, and stops at the "("
    // that brings it back to 0. For "@F(A(1))" the inner pair takes depth to 2 and back to 1, then
    // the outer "(" gives "A(1)". Unbalanced text falls through to the empty result.
    int depth = 0;
    for (std::size_t at = body.size(); at-- > 0;) {
        if (body[at] == ')')
            ++depth;
        else if (body[at] == '(' && --depth == 0)
            return vstring(std::string_view(body).substr(at + 1, body.size() - at - 2)).trimmed();
    }
    return {};
}

} // namespace

// Splits the stored forecasting text into an optional index equation and the forecasting equation
// proper, then takes the text left of the equal sign as the dependent expression. The coefficient
// update is undone by the destructor, so the handler's lifetime bounds the time the estimates are
// in place.
ForecastHandler::ForecastHandler(Equation &equation, int code) : equation_(equation), code_(code)
{
    // The estimates go into the coefficient elements while the handler lives.
    equation_.updateCoefficients(2, savedList_, savedValues_);
    if (const vstring *text = equation_.forecastingEquation())
        forecastText_ = *text;
    // Positions count from 1, so blank - 1 characters precede the empty line and the equation
    // starts 4 characters after it, past the two line ends. Without an empty line indexText_ stays
    // empty, which later steps test.
    const int blank = forecastText_.find("\r\n\r\n");
    if (blank > 0) {
        indexText_ = forecastText_.left(blank - 1);
        forecastText_ = forecastText_.mid(blank + 4);
    }
    // The sign has to stand at position 2 or later; otherwise there is no left side and
    // dependentExpression_ stays empty.
    const int equal = findEquationEqualSign(forecastText_.view());
    if (equal > 1)
        dependentExpression_ = forecastText_.left(equal - 1).trimmed();
}

// Runs on every way out of the caller, errors included. The error holder stands before the restore
// so that restoring the coefficients happens with the error state held.
ForecastHandler::~ForecastHandler()
{
    GlobalErrorHolder keep;
    Equation::restoreCoefficients(savedList_, savedValues_);
}

// A null series or an observation outside the storage reads as NA. The sample checks rely on this:
// a one-period lag at observation 0 asks for observation -1 and counts as missing data instead of
// reading before the array.
double ForecastHandler::valueAt(const series *s, int obs)
{
    if (!s || obs < 0 || obs >= s->length())
        return naValue;
    return s->storage()[obs];
}

// The steps share the handler's fields, so their order matters. The trial compile supplies the
// dependent name and the modes the dialog shows, and the dialog settles the names that the outputs
// need. A null answer without a pending error means that no view was asked for.
viewObject *ForecastHandler::run(std::span<const vstring> options, const vstring &arguments)
{
    if (!parseOptions(options, arguments) || !trialCompile() || !askForMissing() ||
        !prepareOutputs() || !computeForecast())
        return nullptr;
    writeHistoryLine();
    // Standard errors come before forecastExpression, which may overwrite the forecast of the
    // series with that of the left-side expression.
    if (!computeStandardErrors() || !forecastExpression())
        return nullptr;
    // Runs after forecastExpression, so that with D both the forecast and the actual series hold
    // the expression when they are subtracted.
    writeForecastErrors();
    // trialCompile clears this flag too, but the dialog can set it again and computeForecast can
    // still find the dependent variable missing.
    if (dependentMissing_)
        evaluation_ = false;
    viewObject *view = makeView();
    if (errorPending())
        return nullptr;
    rescaleStandardErrors();
    // The fill comes last because dynamic lags read actual values stored in the forecast series
    // before the sample; F=N would wipe them out.
    fillOutsideForecast();
    return view;
}

// Arguments are positional: a variance name can be given only after an S.E. name. Tokens left out
// give empty names, which askForMissing and prepareOutputs interpret.
bool ForecastHandler::parseOptions(std::span<const vstring> options, const vstring &arguments)
{
    command scan(arguments);
    forecastName_ = upperCased(scan.nextToken());
    seName_ = upperCased(scan.nextToken());
    garchName_ = upperCased(scan.nextToken());
    if (errorPending())
        return false;
    // Unknown options are passed over without an error. For F= the third character alone decides:
    // "F=N" means NA, while anything else after the equal sign means actual values.
    for (const vstring &raw : options) {
        const vstring option = upperCased(raw.trimmed());
        if (option == "S")
            structural_ = true;
        else if (option == "E")
            evaluation_ = true;
        else if (option == "G")
            graph_ = true;
        else if (option == "D")
            forecastExpression_ = true;
        else if (option == "I")
            forecastIndex_ = true;
        else if (option.left(2) == "F=")
            fillActual_ = option.mid(3, 1) != "N";
    }
    if (code_ == 151)
        dynamic_ = false;
    // The index option is dropped without an error for the other estimators, so later code can
    // take forecastIndex_ to imply a binary, count or censored equation.
    const EstimatorKind type = equation_.estimatorType();
    if (forecastIndex_ && type != EstimatorKind::binary && type != EstimatorKind::count &&
        type != EstimatorKind::censored)
        forecastIndex_ = false;
    // Kept as text because the dialog may edit it; prepareOutputs parses whatever text is final.
    sampleText_ = currentWorkfile()->currentSample()->text();
    return true;
}

bool ForecastHandler::askForMissing()
{
    const EstimatorKind type = equation_.estimatorType();
    // Repeats until both a name and a sample are given. A missing name is reported ahead of a
    // missing sample, then the dialog opens again; a cancelled dialog or a session that may not
    // show one ends the command with an error.
    while (forecastName_.isEmpty() || sampleText_.trimmed().isEmpty()) {
        graph_ = true;
        evaluation_ = true;
        if (!shouldShowDialog()) {
            setErrorWithText(errBatchMode, vstring(), vstring());
            return false;
        }
        if (!runDialog())
            return false;
        if (forecastName_.isEmpty() || sampleText_.trimmed().isEmpty()) {
            setErrorWithText(forecastName_.isEmpty() ? errForecastNameMissing
                                                     : errSampleNotSpecified,
                             vstring(), vstring());
            showPendingError();
        }
    }
    // Clearing seAllowed_ as well as the name matters: with the name alone cleared, a graph
    // request would still make prepareOutputs create an S.E. series for the bands.
    if (type == EstimatorKind::binary || type == EstimatorKind::censored) {
        seAllowed_ = false;
        if (!seName_.isEmpty())
            showStatusText("Forecast SE is not available with this specification");
        seName_ = vstring();
    }
    return !errorPending();
}

// Fills the dialog record from the handler's fields, and copies the answers back only when the
// dialog returns 1. Names are shown in dialog case and return to upper case afterwards.
bool ForecastHandler::runDialog()
{
    const EstimatorKind type = equation_.estimatorType();
    const bool binary = type == EstimatorKind::binary;
    const bool censored = type == EstimatorKind::censored;
    const bool count = type == EstimatorKind::count;
    // The dependent variable's name (the object part of a database link), cut to 10
    // characters, and "F".
    vstring base = dependentName_;
    // "DB::GDP" has the link mark at position 3, so the text from position 5, "GDP", gives the
    // default name "GDPF". The cut to 10 characters comes after the database part is removed.
    if (const int link = base.find("::"); link > 0)
        base = base.mid(link + 2);
    const vstring defaultName = dependent_ ? base.left(10) + "F" : vstring("FORECAST");
    std::string forecastOf = dependentName_.toStdString();
    std::string indexLabel;
    std::string resource = "FORECAST";
    if (binary) {
        forecastOf = "Probability";
        indexLabel = "Index - where Prob = 1-F( -Index )";
    } else if (censored) {
        forecastOf = "Expected dependent variable";
        indexLabel = "Index - Expected latent variable";
    } else if (count) {
        // Here there is no second quantity to choose: either the left side is the plain series or
        // it could not be solved for one. indexLabel therefore stays empty.
        indexLabel = "Index - where E(Dep) = exp( Index )";
    } else if (expressionMode_ == 2 || dependentExpression_ == dependentName_) {
        resource = "FORECASTNE";
        if (expressionMode_ == 2)
            forecastOf = dependentExpression_.toStdString();
    } else {
        indexLabel = dependentExpression_.toStdString();
    }
    ForecastDialogRecord record;
    // One pair of buttons serves two options, the index of limited and count models and the
    // left-side expression of the others; the answer is sorted back by estimator below.
    const bool index = forecastIndex_ || forecastExpression_;
    record.variable = index ? 0 : 1;
    record.indexOrExpression = index ? 1 : 0;
    record.dynamic = dynamic_ ? 1 : 0;
    record.isStatic = dynamic_ ? 0 : 1;
    record.structural = structural_ ? 1 : 0;
    record.graph = graph_ ? 1 : 0;
    record.evaluation = evaluation_ ? 1 : 0;
    record.fillActual = fillActual_ ? 1 : 0;
    record.adjustStart = adjustSample_ ? 1 : 0;
    vstring name = forecastName_.isEmpty() ? defaultName : forecastName_;
    vstring seName = seName_;
    vstring garchName = garchName_;
    vstring sampleText = sampleText_;
    record.name = name.toDialogCase().toStdString();
    record.seName = seName.toDialogCase().toStdString();
    record.garchName = garchName.toDialogCase().toStdString();
    record.sample = sampleText.toOutputCase().toStdString();
    ForecastDialogSubject subject;
    subject.expressionMode = expressionMode_;
    subject.dependentMissing = dependentMissing_;
    subject.hasArma = hasArma_;
    subject.laggedDependent = laggedDependent_;
    subject.arch = type == EstimatorKind::arch;
    subject.binaryOrCensored = binary || censored;
    // These three are pointers to the handler's own fields, unlike the copied flags above. After
    // an accepted dialog the record's values are assigned over them.
    subject.dynamic = &dynamic_;
    subject.structural = &structural_;
    subject.adjustSample = &adjustSample_;
    if (runForecastDialog(resource, subject, forecastOf, indexLabel, record) != 1) {
        // Cancelling needs a pending error to stop askForMissing and run; the silent code is set
        // unless the dialog already left one.
        if (!errorPending())
            setErrorWithText(errSilent, vstring(), vstring());
        return false;
    }
    const bool chosenIndex = record.indexOrExpression != 0;
    if (binary || censored || count)
        forecastIndex_ = chosenIndex;
    else
        forecastExpression_ = chosenIndex;
    forecastName_ = upperCased(vstring(std::string_view(record.name))).trimmed();
    seName_ = upperCased(vstring(std::string_view(record.seName))).trimmed();
    garchName_ = upperCased(vstring(std::string_view(record.garchName))).trimmed();
    sampleText_ = upperCased(vstring(std::string_view(record.sample))).trimmed();
    dynamic_ = record.dynamic != 0;
    graph_ = record.graph != 0;
    structural_ = record.structural != 0;
    fillActual_ = record.fillActual != 0;
    // An index is not comparable with the observed variable, so choosing it turns the evaluation
    // off whatever the record says.
    evaluation_ = record.evaluation != 0 && !forecastIndex_;
    adjustSample_ = record.adjustStart != 0;
    return true;
}

// Compiles the equation once in a throwaway object to learn its form before anything is asked or
// written. expressionMode_ stays 0 for a plain series on the left, becomes 1 for an expression
// solved for its series, such as LOG(YD), and 2 when no solution is used.
bool ForecastHandler::trialCompile()
{
    workfile *wf = currentWorkfile();
    // The compile may create a missing target, so a changed count of listed objects afterwards
    // shows that the dependent variable did not exist.
    const int before = wf->countListed();
    RPNequation trial;
    const vstring text = indexText_.isEmpty() ? forecastText_ : indexText_ + "->" + forecastText_;
    // Failure to solve the left side is the one error accepted here, and it must be dropped before
    // going on. The forecast is then of the expression itself, statically, since no series values
    // exist to feed back into lags.
    if (!trial.compile(text, forecastForm | compileCreateTarget)) {
        if (errorCode() != errUnableToNormalize || !dropRecoverableError())
            return false;
        expressionMode_ = 2;
        dynamic_ = false;
        forecastExpression_ = true;
    } else if (trial.leftSideIsExpression()) {
        expressionMode_ = 1;
    }
    if (wf->countListed() != before) {
        dependentMissing_ = true;
        evaluation_ = false;
    }
    // A censored equation with an expression on the left is treated as unsolvable even when the
    // compile managed it, and gets the same static expression forecast.
    if (equation_.estimatorType() == EstimatorKind::censored && expressionMode_ != 0) {
        expressionMode_ = 2;
        dynamic_ = false;
        forecastExpression_ = true;
    }
    nobject *first = trial.seriesList() ? trial.seriesList()->getMember(0) : nullptr;
    dependent_ = dynamic_cast<series *>(first);
    if (dependent_)
        dependentName_ = dependent_->nameText();
    hasArma_ = trial.armaTerms() != nullptr;
    // ARCH counts as having lags even without a lagged dependent variable, so its variance
    // forecast can stay dynamic.
    laggedDependent_ =
        trial.getMaxLagOfFirstMember() > 0 || equation_.estimatorType() == EstimatorKind::arch;
    // With no feedback from earlier periods both kinds of forecast give the same numbers. Clearing
    // the flag here is why FORECAST of such an equation is recorded as "fit" in the history line.
    if (!hasArma_ && !laggedDependent_)
        dynamic_ = false;
    return !errorPending();
}

bool ForecastHandler::prepareOutputs()
{
    requested_ = std::make_unique<sample>(-1, nullptr);
    if (!requested_->parse(sampleText_, 0))
        return false;
    // Two samples are kept from here on: requested_ stays as the user gave it, while sample_ loses
    // observations that lack data. The history line, the evaluation and the final fill need the
    // difference.
    sample_ = std::make_unique<sample>(*requested_);
    var_list outputs(typeSeries, 4);
    const int forecastAt = outputs.addOutputSeries(forecastName_, false);
    if (errorPending())
        return false;
    forecastSeries_ = dynamic_cast<series *>(outputs.getMember(forecastAt));
    // Writing into the dependent variable would destroy the data the forecast is computed from and
    // compared with, so this is refused before any value is written.
    if (forecastSeries_ && forecastSeries_ == dependent_) {
        setErrorWithText(errForecastNameIsDependent, vstring(), vstring());
        return false;
    }
    actualSeries_ = dependent_;
    if (seAllowed_ && !seName_.isEmpty()) {
        const int seAt = outputs.addOutputSeries(seName_, false);
        if (errorPending())
            return false;
        seSeries_ = dynamic_cast<series *>(outputs.getMember(seAt));
        if (seSeries_ == dependent_) {
            setErrorWithText(errForecastNameIsDependent, vstring(), vstring());
            return false;
        }
    } else if (seAllowed_ && graph_) {
        // The bands' own S.E., never entered in the workfile.
        ownSe_ = std::make_unique<series>();
        seSeries_ = ownSe_.get();
    }
    // A variance name given for another estimator is ignored without an error.
    if (equation_.estimatorType() == EstimatorKind::arch && !garchName_.isEmpty()) {
        const int garchAt = outputs.addOutputSeries(garchName_, false);
        if (errorPending())
            return false;
        garchSeries_ = dynamic_cast<series *>(outputs.getMember(garchAt));
    }
    if (!forecastSeries_) {
        setErrorWithText(errInternal, vstring(), vstring("no forecast series"));
        return false;
    }
    // Needs the final forecast name, which can become the target of the rewritten equation.
    rewriteForIndex();
    return !errorPending();
}

// Changes the text that computeForecast compiles, according to the index option and the left side.
// With neither an index, an unsolvable left side nor a censored index equation the text stays as
// it is.
void ForecastHandler::rewriteForIndex()
{
    const EstimatorKind type = equation_.estimatorType();
    const int equal = findEquationEqualSign(forecastText_.view());
    if (forecastIndex_ && (type == EstimatorKind::binary || type == EstimatorKind::count) &&
        equal > 1) {
        vstring index = outermostArgument(forecastText_.mid(equal + 1));
        // Drops the leading minus of the binary form: from "YB = 1-@LOGIT(-(C(1) + C(2)*X))" the
        // argument is "-(C(1) + C(2)*X)", and the equation becomes "YB = (C(1) + C(2)*X)".
        if (type == EstimatorKind::binary && !index.isEmpty())
            index = index.mid(2).trimmed();
        if (!index.isEmpty())
            forecastText_ = forecastText_.left(equal) + " " + index;
    }
    // The unsolvable left side is replaced by the forecast's name, so the right side is stored
    // directly as the forecast of the expression.
    if (expressionMode_ == 2 && equal > 1)
        forecastText_ = forecastName_ + " =" + forecastText_.mid(equal + 1);
    if (type == EstimatorKind::censored && !indexText_.isEmpty()) {
        const int indexEqual = findEquationEqualSign(indexText_.view());
        // For the index alone its equation is retargeted at the forecast series, keeping the equal
        // sign. Otherwise it goes in front as a subexpression that the main equation can use.
        if (forecastIndex_ && indexEqual > 1)
            forecastText_ = forecastName_ + " " + indexText_.mid(indexEqual);
        else
            forecastText_ = indexText_ + "->" + forecastText_;
    }
}

// Turns "left = right" into "left-(right)", whose value at an observation is the disturbance. The
// parentheses keep the signs: "Y = A - B" becomes "Y-(A - B)". Answers null with the error pending
// when the text cannot be split, compiled or bound.
std::unique_ptr<RPNequation> ForecastHandler::compileResidualForm() const
{
    // Subexpressions ("name = expression ->") stay in front of the equation.
    vstring prefix;
    vstring body = forecastText_;
    // Text up to and including each "->" moves to the prefix, so that the equal sign of a
    // subexpression is not taken for that of the equation.
    for (int arrow = body.find("->"); arrow > 0; arrow = body.find("->")) {
        prefix += body.left(arrow + 1);
        body = body.mid(arrow + 2);
    }
    const int equal = findEquationEqualSign(body.view());
    if (equal <= 1) {
        setErrorWithText(errUnableToNormalize, vstring(), vstring());
        return nullptr;
    }
    const vstring text =
        prefix + body.left(equal - 1).trimmed() + "-(" + body.mid(equal + 1).trimmed() + ")";
    auto residual = std::make_unique<RPNequation>();
    if (!residual->compile(text, compileWithCoefficientList) || !residual->bindData())
        return nullptr;
    return residual;
}

// Member 0 is the target; other members equal to dependent_ are its further uses, such as lags.
// Callers make the exchange before bindData, so the data are bound to the series that is to be
// read.
void ForecastHandler::replaceDependentMembers(RPNequation &equation, bool all) const
{
    var_list *members = equation.seriesList();
    if (!members || !dependent_)
        return;
    for (int i = 0; i < members->count(); ++i)
        if (members->getMember(i) == dependent_ && (all || i == 0))
            members->setMemberObject(i, forecastSeries_);
}

bool ForecastHandler::computeForecast()
{
    // 1. The ARCH variance forecast comes first; it replaces s^2 in the S.E.
    if (equation_.estimatorType() == EstimatorKind::arch && !forecastArchVariance())
        return false;
    workfile *wf = currentWorkfile();
    const int before = wf->countListed();
    forecastEq_ = std::make_unique<RPNequation>();
    if (!forecastEq_->compile(forecastText_, forecastForm | compileCreateTarget))
        return false;
    // In mode 2 the target is the forecast series, so a change in the count says nothing about the
    // dependent variable.
    if (wf->countListed() != before && expressionMode_ != 2)
        dependentMissing_ = true;
    if (!dependent_ && forecastEq_->seriesList())
        dependent_ = dynamic_cast<series *>(forecastEq_->seriesList()->getMember(0));
    if (!actualSeries_)
        actualSeries_ = dependent_;
    dependentLagOrder_ = forecastEq_->getMaxLagOfFirstMember();
    arma_ = dynamic_cast<ARMAstruct *>(forecastEq_->armaTerms());
    // Lags and disturbances need actual values from before the forecast; a series just created by
    // the compile has none to give.
    if ((arma_ || dependentLagOrder_ > 0) && dependentMissing_ && !structural_) {
        setErrorWithText(errNotDefined, dependentName_,
                         vstring("- ARMA forecast requires data from dependent variable."));
        return false;
    }
    // Must precede replaceDependentMembers: the data check recognises the dependent variable's
    // lags by comparing members with dependent_.
    if (!adjustForecastSample())
        return false;
    // Without prepared terms the equation gives its structural part. structural_ also becomes true
    // when there are no terms, so writeHistoryLine tests hasArma_ before adding ",s".
    if (!arma_ || structural_) {
        structural_ = true;
        if (arma_)
            arma_->releaseForecast();
    } else if (!prepareArma()) {
        return false;
    }
    // 7. The dependent variable's members read the forecast: every one in a
    // dynamic forecast, only the target in a static one.
    replaceDependentMembers(*forecastEq_, dynamic_);
    if (!forecastEq_->bindData())
        return false;
    // 8. - 10. The forecast loop, forward so that a dynamic forecast reads its own.
    double *out = forecastSeries_->storage();
    const int length = forecastSeries_->length();
    // Lags from before the sample must find actual values. With YD(-1) and a dynamic forecast from
    // 1991, the first period reads the copied 1990 value and 1992 reads the forecast just stored
    // for 1991.
    if (dependent_ && dependent_ != forecastSeries_)
        std::copy(dependent_->storage(), dependent_->storage() + length, out);
    int remembered = 0;
    bool anyValue = false;
    for (int obs = sample_->first(); obs <= sample_->last() && obs < length; ++obs) {
        // The copied actual value is erased here, so an observation dropped inside the range holds
        // NA, and a dynamic lag that falls on it reads NA.
        if (!sample_->isIncluded(obs)) {
            out[obs] = naValue;
            continue;
        }
        const double value = evaluateRpnAt(*forecastEq_, obs);
        if (errorPending()) {
            // A user break or out of memory stays pending and ends the loop.
            if (!dropRecoverableError())
                return false;
            // The loop goes on after an evaluation error, so the remaining observations are still
            // computed; the error is raised once at the end, and the command fails then.
            remembered = errIntegerOverflow;
        }
        out[obs] = isNA(value) ? naValue : value;
        anyValue = anyValue || !isNA(value);
    }
    forecastSeries_->markModified();
    if (remembered != 0) {
        setErrorWithText(remembered, vstring(), vstring());
        return false;
    }
    if (!anyValue) {
        setErrorWithText(errMissingData, vstring(), vstring());
        return false;
    }
    return true;
}

bool ForecastHandler::forecastArchVariance()
{
    std::unique_ptr<EqHandler> handler = equation_.makeHandler(true, false, 0);
    if (!handler)
        return false;
    const bool made = handler->forecastArchVariance(*sample_, dynamic_, archVariance_);
    handler.reset();
    if (!made)
        return false;
    if (garchSeries_) {
        double *out = garchSeries_->storage();
        const int length = garchSeries_->length();
        // The variance vector can be shorter than the series; observations past its end get NA.
        for (int obs = 0; obs < length; ++obs)
            out[obs] = obs < static_cast<int>(archVariance_.size()) ? archVariance_[obs] : naValue;
        garchSeries_->markModified();
    }
    return true;
}

// Removes observations whose right-hand data are missing. Without feedback they are dropped
// wherever they occur; otherwise the start is first moved forward, then later gaps are dropped.
// Having no observation left is an error.
bool ForecastHandler::adjustForecastSample()
{
    const var_list *members = forecastEq_->seriesList();
    sample &smpl = *sample_;
    const bool lagsMatter = dynamic_ && (laggedDependent_ || hasArma_);
    const bool withArma = hasArma_ && !structural_ && arma_;
    const int arLag = withArma ? arma_->maxArLag() : 0;
    // Tests the right-hand members at their lagged observations, starting at 1 to skip the target.
    // The dependent variable at lag 0 is passed over, and its lags count only on request, since a
    // dynamic forecast supplies them itself.
    const auto missingAt = [&](int obs, bool dependentLags) {
        for (int i = 1; members && i < members->count(); ++i) {
            const auto *member = dynamic_cast<const series *>(members->getMember(i));
            const bool isDependent = member == dependent_;
            if (isDependent && (!dependentLags || members->memberLag(i) == 0))
                continue;
            if (isNA(valueAt(member, obs + members->memberLag(i))))
                return true;
        }
        return false;
    };
    // Every value a residual at obs needs (the AR lags of an ARMA forecast).
    const auto residualMissingAt = [&](int obs) {
        if (isNA(valueAt(dependent_, obs)))
            return true;
        return missingAt(obs, true);
    };
    if (!lagsMatter && !withArma) {
        // Example: a static fit with YD(-1) over a whole workfile drops observation 0, whose lag
        // lies before the data, and starts at observation 1.
        for (int obs = smpl.first(); obs <= smpl.last(); ++obs)
            if (smpl.isIncluded(obs) && missingAt(obs, true))
                smpl.setFlag(obs, false);
    } else {
        // Strips the front until an observation has its own data and, with AR terms, the residuals
        // at its AR lags. An AR(1) forecast asked for from observation 0 fails the test 0 < 1
        // there, then starts at 1 if the residual at 0 can be formed. With adjustSample_ off the
        // start is left alone.
        for (; adjustSample_ && smpl.included() > 0;
             smpl.setFlag(smpl.first(), false), smpl.countObs()) {
            const int obs = smpl.first();
            if (!smpl.isIncluded(obs))
                continue;
            bool missing = missingAt(obs, true) || obs < arLag;
            for (int slot = 0; withArma && !missing && slot < arma_->expandedArCount(); ++slot)
                missing = residualMissingAt(obs - arma_->lag(slot));
            if (!missing)
                break;
        }
        // Past the start a dynamic forecast reads its own values as lags, so missing actual ones
        // do not matter; a static forecast still needs them.
        for (int obs = smpl.first() + 1; obs <= smpl.last(); ++obs)
            if (smpl.isIncluded(obs) && missingAt(obs, !dynamic_))
                smpl.setFlag(obs, false);
    }
    smpl.countObs();
    if (smpl.included() <= 0) {
        setErrorWithText(errMissingData, vstring(), vstring());
        return false;
    }
    smpl.describe(nullptr);
    return true;
}

// Computes actual disturbances up to the last period that may use them and hands them to the ARMA
// terms. RESID serves as the work array, so its former contents are lost; writeForecastErrors
// fills it anew later.
bool ForecastHandler::prepareArma()
{
    ARMAstruct &arma = *arma_;
    arma.releaseForecast();
    arma.expandCoefficients();
    maxArLag_ = arma.maxArLag();
    maxMaLag_ = arma.maxMaLag();
    arCoefCount_ = arma.arCount() + arma.sarCount();
    maCoefCount_ = arma.maCount() + arma.smaCount();
    workfile *wf = currentWorkfile();
    series *resid = wf->resid();
    const int n = wf->obsCount();
    std::fill(resid->storage(), resid->storage() + resid->length(), naValue);
    const sample &f = *sample_;
    // Dynamic forecasts may use disturbances only from before the start. With AR(1) and a forecast
    // over observations 30 to 39, residuals are computed for 29 alone when dynamic, and for 29 to
    // 39 when static.
    const int end = dynamic_ ? f.first() - 1 : f.last();
    // The residual sample: from the AR lags before the start (with MA terms, from
    // the innovation sample's start) to the start (dynamic) or the end (static).
    int from = f.first() - maxArLag_;
    innovationSample_ = std::make_unique<sample>(f);
    if (maxMaLag_ > 0) {
        // The start is held between 0 and the first forecast observation. If it equals the latter,
        // a dynamic end lies one observation earlier, and the maximum keeps the range from being
        // reversed.
        const int d = std::max(0, std::min(f.first(), arma.backcastObservation()));
        innovationSample_->setRange(d, std::max(end, d));
        from = d - maxArLag_;
    }
    std::unique_ptr<RPNequation> residualForm = compileResidualForm();
    if (!residualForm)
        return false;
    double *u = resid->storage();
    // Going back by the AR lags can make from negative, hence the bound at 0. Here an evaluation
    // error stops the command at once, unlike in the forecast loop.
    for (int obs = std::max(from, 0); obs <= end && obs < n; ++obs) {
        const double value = evaluateRpnAt(*residualForm, obs);
        if (errorPending())
            return false;
        u[obs] = isNA(value) ? naValue : value;
    }
    if (maxMaLag_ > 0) {
        // The innovation sample drops what the residuals (and their AR lags) lack.
        sample &e = *innovationSample_;
        for (int obs = e.first(); obs <= e.last() && obs <= end; ++obs) {
            bool missing = isNA(u[obs]);
            for (int slot = 0; !missing && slot < arma.expandedArCount(); ++slot)
                missing = obs - arma.lag(slot) < 0 || isNA(u[obs - arma.lag(slot)]);
            if (missing)
                e.setFlag(obs, false);
        }
        e.countObs();
    }
    // Innovations are collected only when an S.E. series, named or for the bands, is to be
    // computed.
    const bool keep = seSeries_ != nullptr;
    return arma.prepareForecast(std::span<double>(u, static_cast<std::size_t>(resid->length())),
                                *innovationSample_, f, dynamic_, keep ? &innovations_ : nullptr);
}

// Records the settings in force after the dialog and the compiles, not the command as typed. An
// untitled equation gives no "name." prefix.
void ForecastHandler::writeHistoryLine()
{
    vstring line;
    const vstring name = equation_.nameText();
    if (!name.isEmpty())
        line = name + ".";
    line += dynamic_ ? "forecast(" : "fit(";
    line += fillActual_ ? "f=actual" : "f=na";
    if (hasArma_ && structural_)
        line += ",s";
    if (forecastExpression_)
        line += ",d";
    if (forecastIndex_)
        line += ",i";
    line += ") " + forecastName_;
    line.lowerCaseOutsideQuotes();
    forecastSeries_->clearHistory();
    // The sample recorded is the requested one, even when missing data shortened the forecast.
    const vstring sampleText = requested_->text();
    forecastSeries_->addHistoryLine(line, requested_.get(), &sampleText);
    forecastSeries_->markModified();
}

// Prepares the left-side expression in terms of the forecast and, with D, stores its values
// instead of those of the series. It also switches actualSeries_ to the expression, so that
// errors, evaluation and fill use the same units.
bool ForecastHandler::forecastExpression()
{
    if (expressionMode_ == 0) {
        expressionWithForecast_ = forecastName_;
        return true;
    }
    expressionWithForecast_ = replacedWords(dependentExpression_, dependentName_, forecastName_);
    if (!forecastExpression_)
        return true;
    RPNequation expression;
    if (!expression.compile(dependentExpression_, 0))
        return false;
    replaceDependentMembers(expression, dynamic_);
    if (!expression.bindData())
        return false;
    // Results are buffered because the expression can read the forecast series at a lag: for
    // YD-YD(-1) in a dynamic forecast, writing in place would give the next period a difference
    // where it needs a level.
    std::vector<double> values(static_cast<std::size_t>(forecastSeries_->length()), naValue);
    for (int obs = sample_->first(); obs <= sample_->last(); ++obs) {
        if (!sample_->isIncluded(obs))
            continue;
        const double value = evaluateRpnAt(expression, obs);
        // A recoverable error at one observation is dropped and the loop continues; unlike in
        // computeForecast it is not reported later.
        if (errorPending())
            (void)dropRecoverableError();
        values[static_cast<std::size_t>(obs)] = isNA(value) ? naValue : value;
    }
    std::copy(values.begin(), values.end(), forecastSeries_->storage());
    forecastSeries_->markModified();
    if (dependent_ && !dependentMissing_) {
        // The actual values of the expression, at every observation.
        ownActual_ = std::make_unique<series>(2, dependentExpression_);
        RPNequation actual;
        if (errorPending() || !actual.compile(dependentExpression_, 0) || !actual.bindData())
            return false;
        double *out = ownActual_->storage();
        for (int obs = 0; obs < ownActual_->length(); ++obs) {
            const double value = evaluateRpnAt(actual, obs);
            if (errorPending())
                (void)dropRecoverableError();
            out[obs] = isNA(value) ? naValue : value;
        }
        actualSeries_ = ownActual_.get();
    }
    return true;
}

void ForecastHandler::writeForecastErrors()
{
    series *resid = currentWorkfile()->resid();
    double *out = resid->storage();
    // Cleared over the whole length first, so neither the estimation's residuals nor prepareArma's
    // work values remain, even when there are no actual values to compare.
    std::fill(out, out + resid->length(), naValue);
    if (dependent_ && !dependentMissing_ && actualSeries_) {
        for (int obs = sample_->first(); obs <= sample_->last() && obs < resid->length(); ++obs) {
            if (!sample_->isIncluded(obs))
                continue;
            const double e = valueAt(actualSeries_, obs) - valueAt(forecastSeries_, obs);
            out[obs] = isNA(e) ? naValue : e;
        }
    }
    resid->markModified();
}

viewObject *ForecastHandler::makeView()
{
    // The graph takes precedence over the evaluation table when both are asked for, so one view at
    // most is answered.
    if (graph_)
        return makeGraph();
    if (!evaluation_ || !actualSeries_)
        return nullptr;
    return makeForecastEvaluationTable(*requested_, *sample_, *actualSeries_, *forecastSeries_)
        .release();
}

void ForecastHandler::fillOutsideForecast()
{
    double *out = forecastSeries_->storage();
    const int length = forecastSeries_->length();
    const sample &r = *requested_;
    const sample &f = *sample_;
    // These observations were asked for but lost to missing data. They may still hold the actual
    // values copied for the lags, which must not pass for forecasts: with 1961 requested and 1962
    // the first usable year, 1961 becomes NA even under F=A.
    for (int obs = r.first(); obs < f.first() && obs < length; ++obs)
        out[obs] = naValue;
    for (int obs = f.last() + 1; obs <= r.last() && obs < length; ++obs)
        out[obs] = naValue;
    // With D the fill has to be in units of the expression, such as log(yd), to match the forecast
    // values beside it.
    const series *actual = forecastExpression_ ? actualSeries_ : dependent_;
    for (int obs = 0; obs < length; ++obs) {
        // The range is tested before the flag, and gaps in the requested sample count as outside,
        // so they too receive actual values or NA.
        const bool outside = obs < r.first() || obs > r.last() || !r.isIncluded(obs);
        if (!outside)
            continue;
        out[obs] = fillActual_ && actual && !dependentMissing_ ? valueAt(actual, obs) : naValue;
    }
    forecastSeries_->markModified();
}

// Refuses what cannot be forecast before the handler exists, since its constructor already changes
// the coefficients. The workfile test is needed too: the handler uses the current workfile without
// checking it for null.
viewObject *runEquationForecast(Equation &equation, int code, std::span<const vstring> options,
                                const vstring &arguments)
{
    if (errorPending())
        return nullptr;
    if (!equation.hasEstimates() || !equation.hasParsedSpecification()) {
        setErrorWithText(errEstimatesNotValid, vstring(), vstring());
        return nullptr;
    }
    if (equation.estimatorType() == EstimatorKind::ordered) {
        setErrorWithText(errForecastOrderedModel, vstring(), vstring());
        return nullptr;
    }
    if (!currentWorkfile()) {
        setErrorWithText(errNotDefined, vstring("workfile"), vstring());
        return nullptr;
    }
    ForecastHandler handler(equation, code);
    // Holding the view in an owner destroys it if an error is pending after the run; otherwise
    // ownership passes to the caller.
    std::unique_ptr<viewObject> view(handler.run(options, arguments));
    if (errorPending())
        return nullptr;
    return view.release();
}

} // namespace zolvin
