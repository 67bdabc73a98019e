// pool_procedures.cpp: the pool's procedures on pool series and on its estimates: the series list
// argument, GENR per identifier, GROUP, DELETE, STORE and FETCH through the command layer, READ
// and WRITE of the stacked data, residual and per-period statistics series, the equations text,
// MAKESYSTEM, MAKEMODEL and UPDATECOEFS.
#include "command/command_interpreter.h"
#include "core/app/program_state.h"
#include "core/app/shell_services.h"
#include "core/dates/sample.h"
#include "core/objects/keyword.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "expr/rpn_equation.h"
#include "numeric/matrix/vector.h"
#include "output/text_object.h"
#include "series/coef_list.h"
#include "series/series.h"
#include "series/series_list.h"
#include "stats/index/index.h"
#include "stats/index/statistics_record.h"
#include "system/pool_dialog.h"
#include "system/pool_list.h"
#include "system/pool_object.h"
#include "system/system_object.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <string>

namespace zolvin {

// Turns patterns holding "?" into one series name per cross section and passes them on to
// commands, groups or equation text. Lists go through seriesListArgument, which fills in a
// default, may ask the user and can keep the answer in lastSeriesList for the next procedure.
// Residual and statistics series are collected in a group that is then named, shown or released.
// For equations, equationParts cuts up the specification and equationsTextOf numbers the
// coefficients, so the two must agree on the order of the words. Failures travel through the
// shared pending error, and a null or empty result without one means there was nothing to do or
// show.
const char *const poolStatisticWords[poolStatisticCount] = {
    "OBS", "MEAN", "MED", "VAR", "SD", "SKEW", "KURT", "JARQ", "MIN", "MAX",
};

namespace {

constexpr int poolListPromptLimit = 1024;
constexpr int poolGenrPromptLimit = 1024;
constexpr std::size_t objectNameLimit = 24;

// The head of a word before its first "(" (the whole word without one).
vstring wordHead(const vstring &word)
{
    // Positions count from 1 and 0 means not found, here and in the other searches below. For
    // "X?(-1)" open is 3 and the head is the first two characters, "X?".
    const int open = word.findChar('(');
    return open == 0 ? word : word.left(open - 1);
}

// Whether the word is an ARMA term (AR, MA, SAR or SMA with an argument).
bool isArmaWord(const vstring &word, bool arOnly)
{
    // The bracket is what marks a term: a series that is simply called AR or MA stays an ordinary
    // name. The comparison below is with upper-case words, so callers pass text that has been
    // through upperCased.
    if (word.findChar('(') == 0)
        return false;
    const vstring head = wordHead(word);
    return head == "AR" || (!arOnly && (head == "MA" || head == "SAR" || head == "SMA"));
}

// Letters, digits and "_" only.
bool isPlainName(const vstring &word)
{
    // An empty word fails, and so does anything with a blank, bracket or operator. The residual
    // pattern is checked with this, and the equations text uses it to decide whether a regressor
    // needs brackets.
    return !word.isEmpty() && std::all_of(word.view().begin(), word.view().end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

vstring upperCased(const vstring &text)
{
    // The conversion works in place, so it is done on a copy and the caller's text keeps its case.
    // Quoted parts are left as typed.
    vstring upper = text;
    upper.upperCaseOutsideQuotes();
    return upper;
}

// The one-line prompt on a template, where a dialog can be shown: the answer
// upper-cased, or empty (Cancel, an empty answer, nothing can ask).
vstring askLine(const char *templateName, int limit, const vstring &initial)
{
    if (!shouldShowDialog())
        return vstring();
    CommandInterpreter record;
    if (askForArguments(record, templateName, limit, initial) != answerOk) {
        // Cancel ends the procedure quietly.
        (void)dropRecoverableError();
        return vstring();
    }
    // An empty result can mean Cancel, an empty answer or that no dialog could be shown, so
    // callers look at the pending error to tell a failure from a quiet end.
    return record.arguments.trimmed();
}

// The formula pool GENR ran last, which its dialog starts from.
vstring &lastFormula()
{
    // One formula shared by all pools for the life of the program, not a field of the pool: a
    // second pool's dialog starts from what the first one ran.
    static vstring formula;
    return formula;
}

// The names of a name list with AR words left out; MA, SAR and SMA words 85.
bool namesWithoutArTerms(const vstring &text, std::vector<vstring> &names)
{
    for (const vstring &word : poolWords(text)) {
        // True for MA, SAR and SMA only: the first test accepts all four kinds and the second
        // takes AR out again. On this failure the names found so far remain in the output vector,
        // so the caller must drop them.
        if (isArmaWord(word, false) && !isArmaWord(word, true)) {
            setErrorCode(errArmaNotInSystems);
            return false;
        }
        if (!isArmaWord(word, true))
            names.push_back(word);
    }
    return true;
}

// Names the object by the name (replacing an object of that name); a refused
// name is shown at once and the object stays unnamed.
void nameOrShow(nobject &obj, const vstring &name)
{
    if (!name.trimmed().isEmpty()) {
        (void)obj.rename(name.trimmed(), true, true);
        if (errorPending())
            showCommandError();
    }
}

// A new group keeps its name; an unnamed one is shown in a window unless a
// program runs, and released when nothing shows it.
series_list *finishGroup(series_list *group)
{
    if (group->name()[0] != '\0')
        return group;
    // Ownership passes in here as a raw pointer. Without a name only a window can keep the group,
    // so it is released in a program or when showing fails. The null returned then sets no error
    // by itself, and callers must not read it as a failure.
    if (programState().programRunning || !group->show(nullptr, 0)) {
        (void)releaseIfUnnamed(group);
        return nullptr;
    }
    return group;
}

} // namespace

// ---- Series lists ---------------------------------------------------------------------------

vstring Panel::defaultSeriesList()
{
    if (!lastSeriesList.trimmed().isEmpty())
        return lastSeriesList;
    vstring text = upperCased(specification);
    // Only the first "@ " is cut out, leaving the common and the specific words as one list: "Y?
    // X? @ Z?" becomes the words Y?, X? and Z?.
    if (const int at = text.find("@ "); at != 0)
        text = text.left(at - 1) + " " + text.mid(at + 2);
    vstring list;
    for (const vstring &word : poolWords(text)) {
        if (isArmaWord(word, true))
            continue;
        // Lags are stripped so that the list names the series themselves: "X?(-1)" contributes
        // "X?". Each word is followed by a blank, which keeps the words apart when the list is
        // split again.
        list += wordHead(word) + " ";
    }
    // Kept so that later calls return the same list, even after the specification has changed,
    // until another list is remembered or the field is blanked.
    lastSeriesList = list;
    return list;
}

vstring Panel::seriesListArgument(const vstring &given, bool remember, bool expand)
{
    if (errorPending())
        return vstring();
    vstring text = upperCased(given.trimmed());
    // With remember the default is taken without asking, and the prompt below is reached only if
    // that default is empty too. Without remember the default is merely proposed in the prompt.
    if (text.isEmpty() && remember)
        text = defaultSeriesList().trimmed();
    // The default list is worked out before askLine decides whether it can ask. So a blank
    // lastSeriesList may be filled from the specification here even when no dialog appears and the
    // result is empty.
    if (text.isEmpty())
        text = askLine("PanelList", poolListPromptLimit, defaultSeriesList());
    if (errorPending() || text.isEmpty())
        return vstring();
    // The list is stored with its "?" words, before expansion, so that a later use follows the
    // identifiers the pool has at that time.
    if (remember)
        lastSeriesList = text;
    return expand ? expandSeriesList(text) : text;
}

// ---- GENR -----------------------------------------------------------------------------------

bool Panel::generateSeries(const vstring &given, const vstring &sampleTextGiven)
{
    if (errorPending())
        return false;
    const std::vector<vstring> ids = poolWords(identifiers);
    // A pool without identifiers has nothing to compute and counts as success, before the workfile
    // or the formula is looked at.
    if (ids.empty())
        return true;
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return false;
    }
    vstring formula = given.trimmed();
    if (formula.isEmpty()) {
        if (!shouldShowDialog()) {
            setErrorCode(errBatchMode);
            return false;
        }
        formula = askLine("Genr", poolGenrPromptLimit, lastFormula());
        if (formula.isEmpty())
            return !errorPending();
    }
    std::unique_ptr<sample> range;
    if (!sampleTextGiven.trimmed().isEmpty()) {
        // The sample text is parsed into a copy of the workfile's sample, which leaves the
        // workfile's own sample unchanged. With no sample text the pointer stays null and each
        // evaluation gets no range of its own.
        range = std::make_unique<sample>(*wf->currentSample());
        if (!range->parse(upperCased(sampleTextGiven.trimmed()), 0))
            return false;
    }
    // Remembered only once the sample text has been accepted, but before the formula is evaluated,
    // so a formula that fails is still offered for correction in the next dialog.
    lastFormula() = formula;
    int firstCode = 0;
    vstring firstSubject;
    vstring firstDetail;
    for (const vstring &id : ids) {
        RPNequation equation;
        (void)equation.generateSeries(substituteIdentifier(formula, id), range.get());
        const int code = errorCode();
        if (code == errNone)
            continue;
        // Any error outside 60 to 70 stops the loop with that error pending. Identifiers handled
        // earlier keep what was computed for them, as nothing is rolled back.
        if (code < 60 || code > 70)
            return false;
        // Code, subject and detail are saved before the error is dropped, since the next
        // identifier needs a clean error state. With identifiers A, B and C, if B fails with 62
        // and C with 65, A is computed and 62 is what gets reported.
        if (firstCode == 0) {
            firstCode = code;
            firstSubject = errorSubject();
            firstDetail = errorDetail();
        }
        (void)dropRecoverableError();
    }
    if (firstCode != 0)
        forceError(firstCode, firstSubject, firstDetail);
    // As GENR: a program that does not update the display is not told.
    if (isDisplayUpdateAllowed()) {
        // Redrawn even when some cross sections failed, because the others may have added or
        // changed series. The success message needs all of them to have gone through.
        redrawWorkfileWindow();
        if (firstCode == 0)
            showStatusMessage(vstring("Panel variables successfully computed"));
    }
    return firstCode == 0;
}

// ---- GROUP, DELETE, STORE and FETCH -----------------------------------------------------------

series_list *Panel::makeGroup(const vstring &given, const vstring &name)
{
    const vstring list = seriesListArgument(given, true, true);
    if (errorPending() || list.trimmed().isEmpty())
        return nullptr;
    // The group is owned here until release(), so an error while names are added frees it. After
    // the release finishGroup decides whether it lives on.
    auto group = std::make_unique<series_list>(defaultGroupRoom);
    group->addNameList(list, false, true, 1, false, false);
    if (errorPending())
        return nullptr;
    nameOrShow(*group, name);
    return finishGroup(group.release());
}

bool Panel::deleteSeries(const vstring &given)
{
    // Not remembered: a list of series about to be deleted must not become the default of the next
    // procedure.
    const vstring list = seriesListArgument(given, false, true);
    if (errorPending())
        return false;
    if (list.trimmed().isEmpty())
        return true;
    return runNestedCommand("D " + list.trimmed());
}

bool Panel::transferSeries(const char *word, const vstring &given, std::span<const vstring> options,
                           vstring *builtText)
{
    const vstring list = seriesListArgument(given, true, true);
    if (errorPending())
        return false;
    if (list.trimmed().isEmpty())
        return true;
    vstring text(word);
    const bool anyOption =
        std::any_of(options.begin(), options.end(), [](const vstring &o) { return !o.isEmpty(); });
    if (anyOption) {
        text += "(";
        // Empty options are skipped and a comma follows each one kept, the last included. With the
        // word STORE and the options "A", "" and "B" the command starts "STORE(A,B,) ".
        for (const vstring &option : options)
            if (!option.isEmpty())
                text += option + ",";
        text += ")";
    }
    text += " " + list.trimmed();
    // Filled in before the command runs, so the caller has the text even if the command fails. It
    // is left untouched when the method returns earlier for an error or an empty list.
    if (builtText)
        *builtText = text;
    return runNestedCommand(text);
}

// ---- Residual series ------------------------------------------------------------------------

series_list *Panel::makeResidualSeries(const vstring &given, const vstring &groupName)
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    const vstring argument = upperCased(given.trimmed());
    // An argument without "?" is replaced by the standard pattern instead of being refused,
    // because without "?" all cross sections would share one name.
    const vstring pattern = argument.findChar('?') != 0 ? argument : vstring("RESID?");
    // Tried with a harmless identifier so that only the pattern is judged. "E?" becomes "EX" and
    // passes, while "E? F?" becomes "EX FX" and fails on the blank, which keeps the pattern to a
    // single name.
    if (!isPlainName(substituteIdentifier(pattern, "X"))) {
        setErrorWithText(errIllegalName, pattern, vstring());
        return nullptr;
    }
    std::vector<std::vector<double>> residuals;
    // Computed before any target series is found or made, so a failure here leaves the workfile's
    // series as they were.
    if (!residualValues(residuals))
        return nullptr;
    const std::vector<vstring> ids = poolWords(estimatedIdentifiers);
    vstring names;
    for (const vstring &id : ids)
        names += substituteIdentifier(pattern, id) + " ";
    auto group = std::make_unique<series_list>(defaultGroupRoom);
    group->addNameList(names, true, true, 1, false, false);
    if (errorPending())
        return nullptr;
    // Members and residuals are matched by position alone: member i belongs to estimated
    // identifier i. The names must therefore be added in the order of estimatedIdentifiers.
    for (int i = 0; i < group->count() && i < static_cast<int>(ids.size()); ++i) {
        auto *s = dynamic_cast<series *>(group->getMember(i));
        if (!s) {
            setErrorCode(errInternal);
            return nullptr;
        }
        const std::vector<double> &e = residuals[static_cast<std::size_t>(i)];
        // The shorter length limits the copy, which keeps both the reading and the writing inside
        // their storage. Observations past it keep the values they had.
        const int length = std::min(s->length(), static_cast<int>(e.size()));
        for (int obs = 0; obs < length; ++obs)
            s->storage()[obs] = e[static_cast<std::size_t>(obs)];
        s->markModified();
    }
    nameOrShow(*group, groupName);
    return finishGroup(group.release());
}

// ---- Period statistics ------------------------------------------------------------------------

series_list *Panel::makeStatisticsFromCommand(const vstring &given,
                                              std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    const vstring text = upperCased(given.trimmed());
    const int at = text.find("@ ");
    bool flags[poolStatisticCount] = {};
    bool any = false;
    vstring names;
    // Needs at least one character before "@ ". "Y? @ MEAN SD" gives the names "Y?" with flags 1
    // and 4, while "@ MEAN" names nothing and goes on to the dialog branch.
    if (at > 1) {
        names = text.left(at - 1).trimmed();
        for (const vstring &word : poolWords(text.mid(at + 2))) {
            // Each index is a position in poolStatisticWords and also a case of the switch in
            // makePeriodStatistics, so the three must change together. Words not found here are
            // passed over without an error.
            static const struct {
                const char *word;
                int index;
            } words[] = {{"OBS", 0},      {"MEAN", 1}, {"MED", 2},  {"MEDIAN", 2},   {"VAR", 3},
                         {"VARIANCE", 3}, {"SD", 4},   {"SKEW", 5}, {"SKEWNESS", 5}, {"KURT", 6},
                         {"KURTOSIS", 6}, {"JARQ", 7}, {"MIN", 8},  {"MAX", 9}};
            for (const auto &entry : words)
                if (word == entry.word) {
                    flags[entry.index] = true;
                    any = true;
                }
        }
    }
    int kind = poolSampleCommon;
    for (std::size_t o = 0; o < options.size() && o < 3; ++o) {
        const vstring option = upperCased(options[o].trimmed());
        if (option.isEmpty())
            continue;
        if (option.view().front() == 'B')
            kind = poolSampleBalanced;
        else if (option.view().front() == 'I')
            kind = poolSampleIndividual;
    }
    if (at <= 1 || !any) {
        // The dialog asks on the desktop and is taken as answered with its
        // defaults at a terminal; a program makes nothing.
        if (!poolDialogsMayAsk())
            return nullptr;
        PanelStatTransfer record;
        record.list = (names.isEmpty() ? defaultSeriesList() : names).toStdString();
        record.sample[kind] = 1;
        for (int k = 0; k < poolStatisticCount; ++k)
            record.statistics[k] = flags[k] ? 1 : 0;
        if (!poolDialogsOnTerminal() && !runPanelStatDialog(record, true))
            return nullptr;
        names = upperCased(vstring(std::string_view(record.list))).trimmed();
        // The dialog holds the kind as three separate marks. If more than one is set the highest
        // index wins, and if none is set the kind from the options stands.
        for (int i = 0; i < 3; ++i)
            if (record.sample[i] != 0)
                kind = i;
        any = false;
        for (int k = 0; k < poolStatisticCount; ++k) {
            flags[k] = record.statistics[k] != 0;
            any = any || flags[k];
        }
        if (!any)
            return nullptr;
    }
    if (names.isEmpty())
        return nullptr;
    series_list *group = makePeriodStatistics(flags, names, kind, true);
    if (!group)
        return nullptr;
    return finishGroup(group);
}

series_list *Panel::makePeriodStatistics(const bool (&flags)[poolStatisticCount],
                                         const vstring &namesText, int kind, bool named)
{
    if (errorPending())
        return nullptr;
    workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample()) {
        setErrorCode(errNoWorkfile);
        return nullptr;
    }
    const std::vector<vstring> ids = poolWords(identifiers);
    std::vector<vstring> names;
    // Runs before any lookup, so an MA, SAR or SMA word is refused whether or not the series
    // exist.
    if (!namesWithoutArTerms(upperCased(namesText), names))
        return nullptr;
    if (ids.empty() || names.empty())
        return nullptr;
    // The series of each name in each cross section.
    const int n = static_cast<int>(ids.size());
    const int p = static_cast<int>(names.size());
    // One flat array, name by name: the series of name j in cross section i is at j * n + i. With
    // three identifiers, the second name in the third cross section is at 1 * 3 + 2 = 5.
    std::vector<const series *> data(static_cast<std::size_t>(n * p));
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) {
            const vstring name = substituteIdentifier(names[static_cast<std::size_t>(j)],
                                                      ids[static_cast<std::size_t>(i)]);
            object *found = wf->findObject(name, 0, false);
            const auto *s = dynamic_cast<const series *>(found);
            if (!s) {
                // Tells a name that is missing from one that belongs to an object of another type.
                // Either ends the procedure before any statistic series is made.
                setErrorWithText(found ? errWrongType : errNotDefined, name, vstring());
                return nullptr;
            }
            data[static_cast<std::size_t>(j * n + i)] = s;
        }
    const auto value = [&](int j, int i, int obs) {
        const series *s = data[static_cast<std::size_t>(j * n + i)];
        // A series shorter than the workfile range counts as NA beyond its end, so the loops below
        // can run over all observations without checking lengths.
        return obs < s->length() ? s->storage()[obs] : naValue;
    };
    // Looks at every name, not just the one being summarised. This ties the names together in the
    // common and balanced samples.
    const auto crossSectionComplete = [&](int i, int obs) {
        for (int j = 0; j < p; ++j)
            if (isNA(value(j, i, obs)))
                return false;
        return true;
    };
    const sample &current = *wf->currentSample();
    const int obsCount = wf->obsCount();
    std::vector<std::uint8_t> inSample(static_cast<std::size_t>(obsCount), 0);
    for (int obs = 0; obs < obsCount; ++obs) {
        // A balanced sample drops the whole period when one cross section lacks one value. The
        // test is made once per period here, while the common sample drops single cross sections
        // later, when the values are collected.
        bool in = current.isIncluded(obs);
        for (int i = 0; in && kind == poolSampleBalanced && i < n; ++i)
            in = crossSectionComplete(i, obs);
        inSample[static_cast<std::size_t>(obs)] = in ? 1 : 0;
    }
    // The group of the statistic series, name by name, statistic by statistic.
    auto group = std::make_unique<series_list>(defaultGroupRoom);
    struct Target {
        int name;
        int statistic;
        series *s;
    };
    std::vector<Target> targets;
    for (int j = 0; j < p; ++j)
        for (int k = 0; k < poolStatisticCount; ++k) {
            if (!flags[k])
                continue;
            vstring pattern = names[static_cast<std::size_t>(j)];
            // Gives the statistic word a place in the name: "GDP?" with MEAN becomes "GDPMEAN",
            // while "GDP" without a mark becomes "GDP_MEAN".
            if (pattern.findChar('?') == 0)
                pattern += "_?";
            vstring seriesName = substituteIdentifier(pattern, poolStatisticWords[k]);
            if (seriesName.length() > static_cast<int>(objectNameLimit))
                seriesName = seriesName.left(static_cast<int>(objectNameLimit));
            // The new member is expected at the old end of the group. If the group has not grown,
            // or the member is not a series, the procedure stops instead of writing into some
            // other series.
            const int before = group->count();
            if (named) {
                group->addNameList(seriesName, true, true, 1, false, false);
            } else {
                // Shown under the capitalised statistic word and the pool name: "Mean GDP?".
                std::string word(poolStatisticWords[k]);
                for (std::size_t c = 1; c < word.size(); ++c)
                    word[c] = static_cast<char>(std::tolower(static_cast<unsigned char>(word[c])));
                const vstring label =
                    vstring(std::string_view(word)) + " " + names[static_cast<std::size_t>(j)];
                auto made = std::make_unique<series>();
                if (!errorPending())
                    (void)group->insertMember(made.release(), 0, true, -1, true, &label);
            }
            if (errorPending())
                return nullptr;
            auto *s = group->count() > before ? dynamic_cast<series *>(group->getMember(before))
                                              : nullptr;
            if (!s) {
                setErrorCode(errInternal);
                return nullptr;
            }
            targets.push_back({j, k, s});
        }
    // Each period's values over the cross sections.
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(n));
    for (int obs = 0; obs < obsCount; ++obs) {
        for (const Target &target : targets) {
            if (obs >= target.s->length())
                continue;
            double result = naValue;
            if (inSample[static_cast<std::size_t>(obs)]) {
                values.clear();
                for (int i = 0; i < n; ++i) {
                    // Suppose Y? is known for A and B but X? only for A. The individual sample
                    // uses both values of Y?, the common one uses only A's for both names, and the
                    // balanced one has already left the period out.
                    if (kind == poolSampleCommon && !crossSectionComplete(i, obs))
                        continue;
                    const double x = value(target.name, i, obs);
                    if (!isNA(x))
                        values.push_back(x);
                }
                StatisticsRecord record;
                descriptiveOf(record, ValueRun{values.data(), static_cast<int>(values.size()), 1},
                              false);
                switch (target.statistic) {
                case 0:
                    // Counts what was collected, so a period inside the sample with no usable
                    // values gives 0, whereas a period outside the sample stays NA.
                    result = static_cast<double>(values.size());
                    break;
                case 1:
                    result = record.mean;
                    break;
                case 2:
                    if (!values.empty()) {
                        // Sorts in place, which is harmless because the record is already computed
                        // and the values are collected afresh for the next target. For 4, 1, 3, 2
                        // the half is 2 and the median is (2 + 3) / 2 = 2.5; for five values it is
                        // the third smallest.
                        sortValues(values.data(), static_cast<int>(values.size()));
                        const std::size_t half = values.size() / 2;
                        result = values.size() % 2 == 1 ? values[half]
                                                        : (values[half - 1] + values[half]) / 2;
                    }
                    break;
                case 3:
                    result = record.variance;
                    break;
                case 4:
                    result = record.standardDeviation;
                    break;
                case 5:
                    result = record.skewness;
                    break;
                case 6:
                    result = record.kurtosis;
                    break;
                case 7:
                    result = record.jarqueBera;
                    break;
                case 8:
                    result = record.minimum;
                    break;
                default:
                    result = record.maximum;
                    break;
                }
            }
            target.s->storage()[obs] = result;
        }
    }
    for (const Target &target : targets)
        target.s->markModified();
    if (errorPending())
        return nullptr;
    return group.release();
}

// ---- Equations text, systems and models ----------------------------------------------------

namespace {

// The pieces of a specification the equations text is written from.
struct EquationParts {
    std::vector<vstring> main;     // dependent, then the common regressors ("C" placed)
    std::vector<vstring> specific; // after "@ "
    std::vector<int> arLags;
    // Whether each cross section has its own AR coefficients. This sets how many there are and
    // which number each one gets in equationsTextOf.
    bool arSpecific = false;
};

bool equationParts(const vstring &specification, int effects, EquationParts &parts)
{
    const vstring text = upperCased(specification);
    const int at = text.find("@ ");
    const vstring main = at == 0 ? text : text.left(at - 1);
    // Starts just after the "@", so the text begins with the blank. That does no harm, as it is
    // only split into words.
    const vstring specific = at == 0 ? vstring() : text.mid(at + 1);
    std::vector<int> mainLags;
    std::vector<int> specificLags;
    const auto split = [](const vstring &part, std::vector<vstring> &words,
                          std::vector<int> &lags) {
        for (const vstring &word : poolWords(part)) {
            if (isArmaWord(word, false) && !isArmaWord(word, true)) {
                setErrorCode(errArmaNotInSystems);
                return false;
            }
            if (isArmaWord(word, true)) {
                // Takes what follows the bracket and drops a closing one: "AR(2)" gives "2)", then
                // "2". Text that is not a number reads as NA and is refused together with zero and
                // negative lags.
                vstring inside = word.mid(word.findChar('(') + 1);
                if (!inside.isEmpty() && inside.view().back() == ')')
                    inside = inside.left(inside.length() - 1);
                const double order = toNumberLenient(inside.trimmed().view());
                if (isNA(order) || order <= 0) {
                    setErrorCode(errNonPositiveArmaLag);
                    return false;
                }
                lags.push_back(static_cast<int>(order));
                continue;
            }
            words.push_back(word);
        }
        return true;
    };
    if (!split(main, parts.main, mainLags) || !split(specific, parts.specific, specificLags))
        return false;
    // Removes the constant wherever it was typed, but never looks at the first word, which is the
    // dependent variable. The start is moved by one only if there is a word to skip, as an empty
    // list has no second position.
    parts.main.erase(std::remove(parts.main.begin() + (parts.main.empty() ? 0 : 1),
                                 parts.main.end(), vstring("C")),
                     parts.main.end());
    if (parts.main.empty()) {
        setErrorCode(errIncompleteSpecification);
        return false;
    }
    // The constant returns as the first regressor, so it always takes coefficient 1. With no
    // effects or fixed effects it stays out: "Y? X? C" then has X? as its only common regressor.
    if (effects == poolEffectsCommon || effects == poolEffectsRandom)
        parts.main.insert(parts.main.begin() + 1, vstring("C"));
    parts.arSpecific = !specificLags.empty();
    // AR words after "@ " take the place of those in the common part. The two lists are not
    // merged.
    parts.arLags = parts.arSpecific ? specificLags : mainLags;
    return true;
}

// The text of coefficient number index (0-based) in the mode: 1 C(n), 2
// @COEF(n), 0 the value.
vstring coefficientText(int mode, int index, const std::vector<double> &values)
{
    if (mode == 1)
        return vstring("C(" + std::to_string(index + 1) + ")");
    if (mode == 2)
        return vstring("@COEF(" + std::to_string(index + 1) + ")");
    // An index beyond the values gives NA instead of reading past the end, so a missing estimate
    // shows up in the text.
    const double value =
        index < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(index)] : naValue;
    return formatNumber(value);
}

// The equations text of the parts for the identifiers.
vstring equationsTextOf(const EquationParts &parts, const std::vector<vstring> &ids, int effects,
                        int mode, const std::vector<double> &values,
                        const std::vector<vstring> &instruments)
{
    const int n = static_cast<int>(ids.size());
    const int m = static_cast<int>(parts.main.size());
    const int o = static_cast<int>(parts.specific.size());
    const int q = static_cast<int>(parts.arLags.size());
    // Coefficients are numbered in four blocks: common slopes, specific slopes, AR terms, effects.
    // With two identifiers, two common regressors, one specific one and one common AR lag, the
    // slopes take indices 0 to 1 and 2 to 3, k is 4 for the AR term, and the effects are 5 and 6.
    const int k = m - 1 + o * n;
    const int arCount = q * (parts.arSpecific ? n : 1);
    const bool withEffects = effects == poolEffectsFixed || effects == poolEffectsRandom;
    vstring text;
    for (int i = 0; i < n; ++i) {
        const vstring &id = ids[static_cast<std::size_t>(i)];
        vstring line = substituteIdentifier(parts.main.front(), id) + " = ";
        bool first = true;
        if (withEffects) {
            // The effect is written first in the line although its coefficient comes last in the
            // numbering. In the layout above, the second identifier's line starts with C(7).
            line += coefficientText(mode, k + arCount + i, values);
            first = false;
        }
        const auto term = [&](int index, const vstring &word) {
            vstring coefficient = coefficientText(mode, index, values);
            if (mode == 0) {
                const double value = index < static_cast<int>(values.size())
                                         ? values[static_cast<std::size_t>(index)]
                                         : naValue;
                const bool negative = !isNA(value) && value < 0;
                // With values the sign becomes the operator and the size is printed without it,
                // giving " - 0.5*X" and not " + -0.5*X". An NA counts as not negative.
                coefficient = formatNumber(std::fabs(value));
                line += negative ? (first ? "- " : " - ") : (first ? "" : " + ");
            } else {
                line += first ? "" : " + ";
            }
            first = false;
            line += coefficient;
            if (word != "C") {
                const vstring regressor = substituteIdentifier(word, id);
                // Anything but a plain name is bracketed so that the coefficient multiplies all of
                // it: "X?-Z?" for B becomes "(XB-ZB)".
                line += "*" + (isPlainName(regressor) ? regressor : "(" + regressor + ")");
            }
        };
        for (int c = 1; c < m; ++c)
            term(c - 1, parts.main[static_cast<std::size_t>(c)]);
        // Specific slopes run word by word, with the identifiers side by side inside each word,
        // hence s * n + i.
        for (int s = 0; s < o; ++s)
            term(m - 1 + s * n + i, parts.specific[static_cast<std::size_t>(s)]);
        if (q > 0) {
            line += " + [";
            for (int a = 0; a < q; ++a) {
                // Specific AR terms run the other way, with all lags of one identifier together.
                // With two lags, the second identifier uses k + 2 and k + 3; common lags use k + a
                // in every equation.
                const int index = parts.arSpecific ? k + i * q + a : k + a;
                line += (a > 0 ? "," : "") +
                        vstring("AR(" + std::to_string(parts.arLags[static_cast<std::size_t>(a)]) +
                                ")=") +
                        coefficientText(mode, index, values);
            }
            line += "]";
        }
        if (!instruments.empty()) {
            line += " @";
            for (const vstring &word : instruments)
                line += " " + substituteIdentifier(word, id);
        }
        text += line + "\n\n";
    }
    return text;
}

// The lines of a text into a text object.
void appendLines(TextObject &target, const vstring &text)
{
    std::string_view rest = text.view();
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // Empty lines are passed on, which keeps the gap between equations. The loop ends once the
        // text is used up, so a final line break adds no extra line.
        target.appendLine(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
}

} // namespace

vstring Panel::equationsText(int mode, bool withInstruments)
{
    if (errorPending())
        return vstring();
    if (mode == 0 && !hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return vstring();
    }
    EquationParts parts;
    if (!equationParts(specification, effects, parts))
        return vstring();
    std::vector<vstring> instrumentWords;
    if (withInstruments && instruments)
        instrumentWords = poolWords(upperCased(*instruments));
    const std::vector<double> none;
    // With estimates, the identifiers are those that had observations, so that the numbering fits
    // the stored values. A cross section left out of the estimation would otherwise shift every
    // later specific slope and effect.
    return equationsTextOf(parts, poolWords(hasEstimates() ? estimatedIdentifiers : identifiers),
                           effects, mode, hasEstimates() ? results()->values() : none,
                           instrumentWords);
}

nobject *Panel::makeRepresentationText(int form)
{
    if (errorPending())
        return nullptr;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return nullptr;
    }
    // Form 1 refers to the coefficients as @COEF(n), and any other form writes their values.
    // Instruments are left out in both.
    const vstring text = equationsText(form == 1 ? 2 : 0, false);
    if (errorPending())
        return nullptr;
    auto made = std::make_unique<TextObject>(5000);
    appendLines(*made, text);
    return made.release();
}

System *Panel::makeSystem(const vstring &given, std::span<const vstring> options)
{
    if (errorPending())
        return nullptr;
    // The pool itself is not changed: the specification, instruments and
    // effects of the system are worked out beside it.
    vstring spec = specification;
    vstring instrumentText = instruments.value_or(vstring());
    int systemEffects = effects;
    const vstring text = upperCased(given.trimmed());
    if (!text.isEmpty()) {
        // A specification given in the command stands alone: the pool's own effects and
        // instruments are not carried over, and the options read below can still change the
        // effects.
        systemEffects = poolEffectsCommon;
        instrumentText = vstring();
        spec = text;
        const int first = text.find("@ ");
        const int second = first != 0 ? text.find("@ ", 2) : 0;
        const int doubled = text.find("@@");
        if (second != 0) {
            spec = text.left(second - 1);
            instrumentText = text.mid(second + 2);
        } else if (doubled != 0) {
            // In "Y? X? @@Z?" the pair is found at 7. The first seven characters, "Y? X? @",
            // become the specification and "Z?" the instruments.
            spec = text.left(doubled);
            instrumentText = text.mid(doubled + 2);
        }
    }
    // Starts at 1 because the first option is the name of the system. The options are read after
    // the text, so an effects letter overrides both the pool's setting and the default of a given
    // specification.
    for (std::size_t o = 1; o < options.size() && o < 20; ++o) {
        const vstring option = upperCased(options[o].trimmed());
        if (option.isEmpty())
            continue;
        switch (option.view().front()) {
        case 'F':
        case 'R':
            systemEffects = poolEffectsFixed;
            break;
        case 'N':
            systemEffects = poolEffectsNone;
            break;
        default:
            break;
        }
    }
    // Random effects would make equationParts place a common C beside an intercept for each cross
    // section: three intercept coefficients for two equations. Fixed effects leave the C out.
    if (systemEffects == poolEffectsRandom)
        systemEffects = poolEffectsFixed;
    // "@@" leaves its "@" on the specification: it only ends the word list.
    vstring cleaned = spec.trimmed();
    while (!cleaned.isEmpty() && cleaned.view().back() == '@')
        cleaned = cleaned.left(cleaned.length() - 1).trimmed();
    EquationParts parts;
    if (!equationParts(cleaned, systemEffects, parts))
        return nullptr;
    const std::vector<vstring> ids = poolWords(identifiers);
    if (ids.empty()) {
        setErrorCode(errNoIdentifiers);
        return nullptr;
    }
    const std::vector<double> none;
    const vstring equations =
        equationsTextOf(parts, ids, systemEffects, 1, none, poolWords(instrumentText));
    auto system = std::make_unique<System>(static_cast<int>(equations.length()) + 1, nullptr);
    appendLines(*system, equations);
    if (errorPending())
        return nullptr;
    const vstring name = options.empty() ? vstring() : options.front().trimmed();
    nameOrShow(*system, name);
    // Also reached when a given name was refused, as the system is then still unnamed. If it
    // cannot be shown, the unique_ptr frees it on return.
    if (system->name()[0] == '\0') {
        if (!system->show(nullptr, 0))
            return nullptr; // nothing shows or keeps an unnamed system
    }
    return system.release();
}

bool Panel::readWriteSeries(bool isWrite, const vstring &text, std::span<const vstring> options)
{
    if (errorPending())
        return false;
    if (poolWords(identifiers).empty()) {
        setErrorCode(errNoIdentifiers);
        return false;
    }
    vstring slots[optionSlotCount];
    // Options beyond the fixed number of slots are dropped, and unused slots stay empty.
    for (std::size_t o = 0; o < options.size() && o < optionSlotCount; ++o)
        slots[o] = options[o];
    PanelList list(*this);
    list.foreignFileIO(isWrite, text.trimmed(), slots);
    // The transfer's outcome is read from the error state, which was clear on entry, so an error
    // pending now was raised during this call.
    return !errorPending();
}

bool Panel::updateCoefficientsFromPool()
{
    if (errorPending())
        return false;
    if (!hasEstimates()) {
        setErrorWithCStrings(errEstimatesInvalid, "Pool", nullptr);
        return false;
    }
    std::unique_ptr<coef_list> savedList;
    std::unique_ptr<Vector> savedValues;
    // The two holders are local and go when the method returns. Nothing here puts earlier
    // coefficients back, so the update is lasting.
    updateCoefficients(0, savedList, savedValues);
    if (errorPending())
        return false;
    showStatusMessage(vstring("Coefficient vector has been updated from Pool equation."));
    return true;
}

} // namespace zolvin
