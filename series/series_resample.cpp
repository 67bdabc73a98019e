// series_resample.cpp: RESAMPLE of groups and series: bootstrap draws of observations, in
// blocks or weighted, or a permutation, into new series named by a pattern.
#include "series/series_resample.h"

#include "core/app/program_state.h"
#include "core/dates/sample.h"
#include "core/dates/sample_data.h"
#include "core/objects/type_codes.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "numeric/matrix/vector.h"
#include "numeric/misc/random.h"
#include "series/group_view_codes.h"
#include "series/series.h"
#include "series/series_list.h"
#include "series/series_view_codes.h"
#include "series/series_views.h"
#include "stats/index/index.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// At most this many option words are read.
constexpr int mostOptionWords = 20;
// Room of the output list.
constexpr int outputListRoom = 30;

// The whole sentence goes in as the error's first text. This only records the error, so a caller
// still has to return its own failure value.
void resampleMessage(const char *message)
{
    setErrorWithText(errMessageInSubject, vstring(message), vstring());
}

// Works byte by byte and keeps the length, which readResampleOptions relies on when it reuses an
// offset found in the upper-cased word. The cast to unsigned char is needed because toupper is
// undefined for negative char values.
std::string upper(std::string_view text)
{
    std::string out(text);
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The integer at the start of a text (blanks skipped), 0 when there is none.
int leadingInteger(std::string_view text)
{
    // from_chars accepts neither leading blanks nor a plus sign, so both are stripped first.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Stays 0 when from_chars finds no digits or the number does not fit a long long. Trailing
    // text is ignored, so "12abc" gives 12, while "5000000000" fits and is then clamped to
    // 1000000000.
    long long value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return static_cast<int>(std::clamp<long long>(value, -1000000000LL, 1000000000LL));
}

// The size test keeps a lone quote from counting as both ends. A pair with nothing between becomes
// empty text, which runSample takes as a request for the current sample.
std::string withoutEnclosingQuotes(std::string text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// Splits on blanks only, and runs of blanks give no empty words. Text made only of blanks
// therefore yields an empty list, which resampleGroup uses to tell whether a name pattern was
// given.
std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start)
            out.emplace_back(text.substr(start, i - start));
    }
    return out;
}

// A sample over the whole workfile range set from the text, or a copy of the
// workfile's current sample without one. Null with the error set.
std::unique_ptr<sample> runSample(workfile &wf, const std::string &text)
{
    auto made = std::make_unique<sample>(-1, nullptr);
    if (errorPending())
        return nullptr;
    // Even without a text the run gets its own sample object, because resampleGroup clears flags
    // in both the input and the output sample and must not alter the workfile's current one.
    const bool set =
        text.empty() ? made->assign(*wf.currentSample()) : made->parse(vstring(text.c_str()), 0);
    if (!set || errorPending())
        return nullptr;
    return made;
}

// The members' values at observation t (members carry no lag here).
const double *memberData(const var_list &list, int k)
{
    // Returns the start of the storage, to be indexed by observation, or null when the member is
    // no series. Ignoring lags is valid only because resampleGroup has already turned away groups
    // with lagged members.
    const auto *values = dynamic_cast<const series *>(list.getMember(k));
    return values ? values->storage() : nullptr;
}

// Null until a runner is installed; resampleGroup then reports the dialog as not available.
ResampleDialogRunner installedDialog = nullptr;

std::string upperText(const std::string &text)
{
    return upper(text);
}

} // namespace

void installResampleDialog(ResampleDialogRunner runner)
{
    installedDialog = runner;
}

// Leaves groupName alone. As resampleGroup resets the settings before calling this, a run from the
// dialog ends with no group name and its group is shown untitled.
void readResampleDialogData(const ResampleDialogData &data, ResampleSettings &settings)
{
    settings.blockSize = leadingInteger(data.blockSize);
    settings.permute = data.permute != 0;
    // Copying NA rows implies not drawing them, so that choice sets both flags: copyNARows 1 with
    // excludeNA 0 still gives excludeNA true.
    settings.excludeNA = data.copyNARows != 0 || data.excludeNA != 0;
    settings.copyNARows = data.copyNARows != 0;
    settings.namePattern = upperText(data.namePattern);
    settings.weightName = upperText(data.weightName);
    settings.inputSampleText = upperText(data.inputSampleText);
    settings.outputSampleText = upperText(data.outputSampleText);
}

void readResampleOptions(std::span<const vstring> options, ResampleSettings &settings)
{
    const int n = std::min<int>(static_cast<int>(options.size()), mostOptionWords);
    for (int i = 0; i < n; ++i) {
        const std::string word = upper(options[i].view());
        // Keywords are matched in upper case, while the original word is kept for the values that
        // must retain their case.
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos) {
            if (word == "FIXNA") {
                settings.excludeNA = true;
                settings.copyNARows = true;
            } else if (word == "DROPNA") {
                settings.excludeNA = true;
                settings.copyNARows = false;
            } else if (word == "PERMUTE" || word == "SHUFFLE") {
                settings.permute = true;
            }
            continue;
        }
        // The offset was found in the upper-cased copy but also fits the original word, since
        // upper-casing does not change the length.
        const std::string key = word.substr(0, equals);
        // Values keep the case typed, names are upper-cased where used.
        const std::string value(options[i].view().substr(equals + 1));
        if (key == "BLOCK")
            settings.blockSize = leadingInteger(value);
        else if (key == "NAME" || key == "N")
            settings.groupName = upper(value);
        else if (key == "OUTSMPL")
            settings.outputSampleText = withoutEnclosingQuotes(value);
        else if (key == "WEIGHT")
            settings.weightName = upper(value);
    }
}

// Such members have to be refused because the copying reads raw storage without applying a lag or
// evaluating an expression. A null member without a lag passes here and is caught later, when
// memberData returns null for it.
bool hasAutoOrLaggedMember(const var_list &group)
{
    for (int k = 0; k < group.count(); ++k) {
        const nobject *member = group.getMember(k);
        if (group.memberLag(k) != 0 || (member && member->isExpressionSeries()))
            return true;
    }
    return false;
}

// One missing member is enough to mark the whole row; a group without members gives false.
bool rowHasNA(const var_list &group, int obs)
{
    for (int k = 0; k < group.count(); ++k)
        if (isNA(group.memberValue(k, obs)))
            return true;
    return false;
}

// Works in stages: settle the settings, check the output names, create the series, build both
// samples, narrow the input sample to the observations that may be drawn, then fill the output and
// write its history. The order matters, since the weights and the position index are built from
// the narrowed input sample and must line up with each other.
int resampleGroup(var_list &group, const vstring &groupName, var_list &output,
                  const vstring &arguments, std::span<const vstring> options,
                  ResampleSettings &settings, bool dialog)
{
    if (errorPending())
        return -1;
    if (hasAutoOrLaggedMember(group)) {
        resampleMessage("This group contains an auto-series. Create a new series for the "
                        "auto-series before using this proc.");
        return -1;
    }
    readResampleOptions(options, settings);
    const std::string argumentText(arguments.view());
    // Arguments of blanks only leave the pattern already in the settings.
    if (!words(argumentText).empty())
        settings.namePattern = argumentText;
    workfile *wf = currentWorkfile();
    if (!wf) {
        setErrorCode(errNoWorkfile);
        return -1;
    }
    if (dialog) {
        if (!installedDialog) {
            setErrorWithText(errNotAvailable, vstring("The Resample dialog"), vstring());
            return -1;
        }
        ResampleDialogData data;
        const std::string current(wf->currentSample()->text().view());
        data.inputSampleText = current;
        data.outputSampleText = current;
        const int answer = installedDialog(data);
        // The error is tested before the answer, so that a dialog that could not run returns -1
        // and is not mistaken for a cancelled one.
        if (errorPending())
            return -1;
        if (answer != 1)
            return -2;
        // The dialog's answers replace what was read so far, including a pattern taken from the
        // arguments.
        settings = ResampleSettings();
        readResampleDialogData(data, settings);
    }
    // Text without a number was read as 0 and ends up here as 1, which means drawing single
    // observations.
    if (settings.blockSize < 1)
        settings.blockSize = 1;

    // Output names, checked before anything is made.
    const vstring inputNames = group.getNamesText(false, true);
    const vstring outputNames = applyNamePattern(inputNames.view(), settings.namePattern);
    if (errorPending())
        return -1;
    const std::vector<std::string> names = words(outputNames.view());
    // Output k receives the values of member k, so there must be exactly one name per member;
    // three members with two names stop here.
    if (static_cast<int>(names.size()) != group.count()) {
        setErrorCode(errNameCountMismatch);
        return -1;
    }
    std::vector<std::string> created;
    for (const std::string &name : names) {
        // Names not yet in the workfile are remembered, since only the series made for them may be
        // deleted if the run fails.
        object *existing = wf->findObject(vstring(name.c_str()), 0, false);
        if (!existing) {
            created.push_back(name);
            continue;
        }
        if (existing->typeCode() != typeSeries) {
            setErrorWithText(errWrongType, vstring(name.c_str()), vstring());
            return -1;
        }
        // An output that is also an input would be overwritten while it is still being drawn from,
        // so later draws could pick up values already replaced.
        for (int k = 0; k < group.count(); ++k) {
            if (upper(group.getMemberText(k).view()) == name) {
                setErrorCode(errResampleSameSeries);
                return -1;
            }
        }
    }
    // From here a failure deletes the series this run made, so that the
    // workfile is left as it was; series that existed keep their values.
    struct MadeSeries {
        var_list &output;
        std::vector<nobject *> objects;
        bool keep = false;
        // Runs on each return below this point. The list is emptied before the objects are
        // deleted, so that output does not go on holding pointers to them.
        ~MadeSeries()
        {
            if (keep)
                return;
            output.clear();
            for (nobject *made : objects)
                delete made;
        }
    } made{output, {}};

    output.addNameList(outputNames, true, true, 0, false, false);
    // Picks out the series this run created by comparing names with the list made above. Series
    // that existed before are not collected and so are not deleted.
    for (int k = 0; k < output.count(); ++k) {
        auto *member = dynamic_cast<nobject *>(output.getMember(k));
        if (member &&
            std::find(created.begin(), created.end(), upper(member->name())) != created.end())
            made.objects.push_back(member);
    }
    if (errorPending() || output.count() != group.count())
        return -1;
    // A permutation moves whole single rows as they are, so NA handling, blocks and weights are
    // switched off whatever the options said. The checks and the history line below see these
    // adjusted settings.
    if (settings.permute) {
        settings.excludeNA = false;
        settings.copyNARows = false;
        settings.blockSize = 1;
        settings.weightName.clear();
    }
    std::unique_ptr<sample> input = runSample(*wf, settings.inputSampleText);
    if (!input)
        return -1;
    if (input->included() <= 0) {
        resampleMessage("Input sample error. No observation to draw from.");
        return -1;
    }
    std::unique_ptr<sample> out = runSample(*wf, settings.outputSampleText);
    if (!out)
        return -1;
    if (out->included() <= 0) {
        resampleMessage("Output sample error. No observation to fill out.");
        return -1;
    }
    const int block = settings.blockSize;
    // A block fills consecutive output observations. Copying NA rows takes those rows out of the
    // output sample and so can open gaps of its own, which is why it is refused together with a
    // real gap.
    if (block >= 2 && (out->gaps() > 0 || settings.copyNARows)) {
        resampleMessage("Block bootstrap with gaps in the output sample is not supported.");
        return -1;
    }
    // Each output observation uses up one input position: five input observations cannot fill six.
    if (settings.permute && input->included() < out->included()) {
        resampleMessage("Input sample must be at least as large as the output sample for draws "
                        "without replacement.");
        return -1;
    }
    const int members = group.count();
    std::vector<const double *> from(static_cast<std::size_t>(members));
    std::vector<double *> to(static_cast<std::size_t>(members));
    for (int k = 0; k < members; ++k) {
        from[static_cast<std::size_t>(k)] = memberData(group, k);
        // Both lists go through the same read-only accessor; the cast makes the output storage
        // writable.
        to[static_cast<std::size_t>(k)] = const_cast<double *>(memberData(output, k));
        if (!from[static_cast<std::size_t>(k)] || !to[static_cast<std::size_t>(k)]) {
            setErrorCode(errInternal);
            return -1;
        }
    }
    const int nobs = wf->currentSample()->nobs();
    // Copies one row across the members, so values observed together stay together in the output.
    // A row outside the workfile range at either end is skipped and leaves the target as it was.
    auto copyObservation = [&](int source, int target) {
        if (source < 0 || source >= nobs || target < 0 || target >= nobs)
            return;
        for (int k = 0; k < members; ++k)
            to[static_cast<std::size_t>(k)][target] = from[static_cast<std::size_t>(k)][source];
    };

    // Rows with an NA keep their date, but only where the two ranges overlap: input 1 to 50 and
    // output 20 to 80 give 20 to 50. Clearing the output flag keeps the draws below from
    // overwriting the copied row, and the flags are then counted again.
    if (settings.copyNARows) {
        const int first = std::max(input->first(), out->first());
        const int last = std::min(input->last(), out->last());
        for (int t = first; t <= last; ++t) {
            if (rowHasNA(group, t)) {
                copyObservation(t, t);
                out->setFlag(t, false);
            }
        }
        out->countObs();
    }
    // Taken before rows with NAs are dropped, so the block limits below are measured from the end
    // of the sample as it was given.
    const int inputLast = input->last();
    if (settings.excludeNA) {
        SeriesColumnVector columns;
        for (int k = 0; k < members; ++k)
            columns.add(std::span<const double>(from[static_cast<std::size_t>(k)],
                                                static_cast<std::size_t>(nobs)),
                        0);
        (void)input->excludeMissing(columns, nullptr, 0, 0, members - 1);
        if (block >= 2) {
            // A block may only start where all of its observations remain.
            for (int t = input->first(); t <= inputLast - block + 1; ++t) {
                bool whole = true;
                for (int s = t; s < t + block && whole; ++s)
                    whole = input->isIncluded(s);
                if (!whole)
                    input->setFlag(t, false);
            }
        }
    }
    // The last block - 1 observations cannot start a full block: with blocks of 3 ending at 10,
    // starts 9 and 10 go and 8 stays. The lower bound of 0 matters when the block is longer than
    // the range; then no start is left and the message below is raised.
    if (block >= 2)
        for (int t = std::max(inputLast - block + 2, 0); t <= inputLast; ++t)
            input->setFlag(t, false);
    input->countObs();
    if (input->included() <= 0) {
        resampleMessage("No observation to draw from after adjusting sample.");
        return -1;
    }
    // From here n counts the permitted starting points, which for blocks can be fewer than the
    // observations that may be copied.
    const int n = input->included();

    Vector cumulative;
    bool weighted = false;
    // Builds running sums over the permitted starts, in the order of the position index below.
    // With blocks, the weight of the first observation decides for the whole block.
    if (!settings.weightName.empty()) {
        const auto *weights = dynamic_cast<const series *>(
            wf->findObject(vstring(settings.weightName.c_str()), typeSeries, false));
        if (!weights) {
            setErrorWithText(errObjectNotFound, vstring(settings.weightName.c_str()), vstring());
            return -1;
        }
        cumulative.resize(1, n, 0.0, false);
        if (errorPending())
            return -1;
        double sum = 0.0;
        int entry = 0;
        for (int t = input->first(); t <= input->last(); ++t) {
            if (!input->isIncluded(t))
                continue;
            const double w = weights->storage()[t];
            // The negated comparison also turns away NaN, for which w >= 0.0 is false.
            if (isNA(w) || !(w >= 0.0)) {
                resampleMessage("The weight series must have non-negative and non-missing "
                                "values in the input sample.");
                return -1;
            }
            sum += w;
            *cumulative.elementAddress(0, entry++) = sum;
        }
        if (sum == 0.0) {
            resampleMessage("Weights cannot be all zero.");
            return -1;
        }
        // Scales the sums to end at 1, to match a uniform draw. Weights 1, 0, 3 give sums 1, 1, 4
        // and then 0.25, 0.25, 1, so the zero weight gets no width. The zero total excluded above
        // would make this a division by zero.
        for (int i = 0; i < n; ++i)
            *cumulative.elementAddress(0, i) /= sum;
        weighted = true;
    }

    // Translates a rank from 0 to n - 1 into an observation number. It has to be built after the
    // input flags are final, or ranks would point at observations that were ruled out.
    Index positions(*input);
    if (errorPending())
        return -1;
    if (settings.permute) {
        // After the shuffle, reading the positions from the front gives draws without replacement.
        positions.shuffleTies(uniformDraw);
        if (errorPending())
            return -1;
        // Moves on only for included output observations, and the size check above keeps it below
        // n.
        int h = 0;
        for (int t = out->first(); t <= out->last(); ++t)
            if (out->isIncluded(t))
                copyObservation(positions.position(h++), t);
    } else {
        // One draw is made per block. The outer loop steps over excluded observations, and the
        // copying loop itself moves t past those it has handled.
        int t = out->first();
        while (t <= out->last()) {
            if (!out->isIncluded(t)) {
                ++t;
                continue;
            }
            // With a single candidate and no weights, rank 0 is used and no random number is
            // consumed.
            int r = 0;
            if (weighted)
                r = Vector::searchCumulative(cumulative, uniformDraw());
            else if (n > 1)
                r = static_cast<int>(drawUniformInteger(n - 1));
            if (errorPending())
                return -1;
            // Keeps the rank a valid index into the positions, whatever the search or the
            // generator returned.
            r = std::clamp(r, 0, n - 1);
            int p = positions.position(r);
            // The last block is cut off at the end of the output range: blocks of 3 over five
            // observations copy three rows, then two. The source cannot run past the input range,
            // because late starts were removed above.
            for (int i = 0; i < block && t <= out->last(); ++i, ++t, ++p)
                if (out->isIncluded(t))
                    copyObservation(p, t);
        }
    }

    // Records the run in the form of a command, with the settings that took effect, for example
    // G.resample(outsmpl="1 100",dropna,block=3). A permutation is noted as withna because its NA
    // flags were cleared.
    std::string history(groupName.view());
    history += ".resample(outsmpl=\"";
    history += out->text().view();
    history += '"';
    if (settings.excludeNA)
        history += settings.copyNARows ? ",fixna" : ",dropna";
    else
        history += ",withna";
    if (settings.permute)
        history += ",permute";
    if (block >= 2)
        history += ",block=" + std::to_string(block);
    if (weighted)
        history += ",weight=" + settings.weightName;
    history += ')';
    for (int k = 0; k < members; ++k) {
        auto *target = dynamic_cast<nobject *>(output.getMember(k));
        if (!target)
            continue;
        target->propagateModified(0);
        if (zolvinIni().autoLabel)
            target->addHistoryLine(vstring(history.c_str()), out.get());
    }
    // Set only at the very end, so that each earlier return, or an error from the history step,
    // makes the destructor delete the new series.
    made.keep = !errorPending();
    return made.keep ? 0 : -1;
}

void resampleIntoGroup(series_list &group, const vstring &arguments,
                       std::span<const vstring> options, bool dialog)
{
    var_list output(typeSeries, outputListRoom);
    ResampleSettings settings;
    // A negative result covers both a failure and a cancelled dialog; in neither case is a group
    // made.
    if (resampleGroup(group, vstring(group.name()), output, arguments, options, settings, dialog) <
            0 ||
        errorPending())
        return;
    const bool running = programState().programRunning;
    if (settings.groupName.empty() && running)
        return;
    auto made = std::make_unique<series_list>(output, false);
    if (errorPending())
        return;
    // Shows the new group; a group no window took is not kept.
    auto showMade = [&made] {
        if (made->show(nullptr, 0))
            (void)made.release();
    };
    workfile *wf = currentWorkfile();
    if (!settings.groupName.empty() && wf) {
        const vstring name(settings.groupName.c_str());
        object *existing = wf->findObject(name, 0, false);
        // The name belongs to another kind of object, which is left in place. The result is shown
        // untitled first and the error set afterwards.
        if (existing && existing->typeCode() != typeGroup) {
            showMade();
            setErrorWithText(errWrongType, name, vstring());
            return;
        }
        // Replacing this group would delete the very object the run was called on, so it is
        // refused and the result is shown untitled.
        if (existing && upper(group.name()) == settings.groupName) {
            showMade();
            setErrorCode(errResampleSameGroup);
            return;
        }
        // The older group must go first to free its name for the rename. Deleting null does
        // nothing, so a new name needs no special case.
        delete dynamic_cast<nobject *>(existing);
        // If the rename fails, the pointer still owns the new group and deletes it on return.
        if (!made->rename(name, true, true))
            return;
        series_list *named = made.release();
        if (!errorPending() && !running)
            named->show(nullptr, 0);
        return;
    }
    if (!running)
        showMade();
}

void resampleSeries(series &source, const vstring &arguments, std::span<const vstring> options,
                    bool dialog)
{
    // A one-member group under the series' name, so that the history names
    // the series.
    series_list group(1);
    group.insertMember(&source, 0, false, -1, true);
    var_list output(typeSeries, outputListRoom);
    ResampleSettings settings;
    const int result =
        resampleGroup(group, vstring(source.name()), output, arguments, options, settings);
    // A program run makes the series without opening a window. The series is not owned here, so
    // the result of show needs no handling.
    if (result >= 0 && !errorPending() && output.count() == 1 && !programState().programRunning)
        if (auto *made = dynamic_cast<nobject *>(output.getMember(0)))
            made->show(nullptr, 0);
}

void installResampleProcedures()
{
    // The procedure word runs with its options; the menu form asks in the
    // Resample dialog.
    auto run = [](const ViewRequest &request) -> viewObject * {
        const bool dialog = !request.fromCommand;
        if (auto *group = dynamic_cast<series_list *>(&request.object))
            resampleIntoGroup(*group, request.arguments, request.options, dialog);
        else if (auto *values = dynamic_cast<series *>(&request.object))
            resampleSeries(*values, request.arguments, request.options, dialog);
        return nullptr;
    };
    registerViewBuilder(ViewClassKind::series, seriesResample, run);
    registerViewBuilder(ViewClassKind::group, groupResample, run);
}

} // namespace zolvin
