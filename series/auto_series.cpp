// auto_series.cpp: auto series (unnamed series defined by a formula), their lagged and differenced
// texts, their recomputation after a range change and turning one into a named series.
#include "series/series.h"

#include "core/app/shell_services.h"
#include "core/dates/sample_services.h"
#include "core/objects/expression_hook.h"
#include "core/objects/object_list.h"
#include "core/objects/window_hook.h"
#include "core/settings/zolvin_ini.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "series/series_dependency.h"
#include "series/series_services.h"
#include "series/var_list.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace zolvin {

namespace {

// The series' specification as a series specification; null for none.
seriesDependencySpec *seriesSpecOf(const series &s)
{
    // Gives null both when there is no dependency and when it is of another kind, so callers need
    // a single test.
    return dynamic_cast<seriesDependencySpec *>(s.dependency());
}

// Replaces every reference to the series name in the text (a name token,
// with a parenthesized group that follows it) by the reference shifted by lag.
vstring shiftReferences(const vstring &text, const vstring &name, int lag)
{
    std::string out;
    command scan(text);
    std::int32_t copied = 0; // characters of text already in out
    while (!errorPending()) {
        const vstring symbol = scan.nextSymbol();
        if (symbol.isEmpty())
            break;
        // Whole tokens are compared, so X does not match inside XY. Skipped tokens are not lost:
        // they are copied with the stretch before the next match or with the tail.
        if (symbol != name)
            continue;
        // Must be taken before takeParenthesized() moves the scan past the group.
        const std::int32_t start = scan.tokenStart();
        vstring reference = symbol;
        reference += scan.takeParenthesized();
        if (errorPending())
            break;
        const vstring shifted = makeTrendExpressionText(reference, lag, 0, 0);
        out.append(text.view().substr(static_cast<std::size_t>(copied),
                                      static_cast<std::size_t>(start - copied)));
        out.append(shifted.view());
        // Only the reference itself counts as copied. With X + Y and the name X, the scan may
        // already stand at the plus sign; stepping back to position 1 keeps the blank for the next
        // copy.
        copied = scan.position();
        // Blanks skipped after the group belong to what follows.
        while (copied > start && text.view()[static_cast<std::size_t>(copied - 1)] == ' ')
            --copied;
    }
    // substr throws when its start lies beyond the text, hence the limit. After an error the
    // result is only partly shifted, so callers must test errorPending().
    out.append(text.view().substr(static_cast<std::size_t>(std::min(copied, text.length()))));
    return vstring(std::string_view(out));
}

} // namespace

// A constructor cannot return failure: the caller must check both errorPending() and dependency()
// afterwards, as makeAutoSeriesOfText does.
series::series(int kind, const vstring &definition) : series(false)
{
    setShared(true);
    if (errorPending())
        return;
    makeDependencySpec(definition, kind);
}

vstring series::nameText() const
{
    // An unnamed series answers with its formula, which saveAsNamedSeries relies on to obtain the
    // definition.
    if (name()[0] == '\0' && dependency())
        return dependency()->definition();
    return Vector::nameText();
}

void series::makeDependencySpec(const vstring &definition, int kind)
{
    // An existing specification is kept, so a second call changes nothing.
    if (dependency())
        return;
    auto *spec = new seriesDependencySpec(*this, definition, kind);
    // Attached before activation, so that deleteDependencySpec() can remove it if the formula
    // fails to compile.
    header().dependency = spec;
    if (kind == definitionNone || spec->activate())
        return;
    // A definition that does not compile leaves the series without one.
    deleteDependencySpec();
}

// A series with a formula and sources adds the series it refers to instead of itself; any other
// series adds itself.
bool series::addToList(objectList &list, bool, int)
{
    const seriesDependencySpec *spec = seriesSpecOf(*this);
    if (!spec || !spec->formula() || spec->sources().empty())
        return list.addObject(this, false);
    // A reference pointing at the scratch series stands for a missing series.
    const workfile *wf = currentWorkfile();
    const nobject *scratch = wf ? wf->scratchSeries() : nullptr;
    const var_list &references = spec->formula()->references();
    for (int k = 0; k < references.count() && !errorPending(); ++k) {
        nobject *reference = references.getMember(k);
        if (reference && reference != scratch)
            (void)list.addObject(reference, false);
    }
    return !errorPending();
}

bool series::recomputeFromDefinition()
{
    seriesDependencySpec *spec = seriesSpecOf(*this);
    // Having no formula is not a failure: the answer is true unless an error is already pending.
    if (!spec || !spec->formula() || errorPending())
        return !errorPending();
    spec->takeRange(length());
    return !errorPending();
}

vstring series::laggedExpressionText(int lag, int differences) const
{
    const seriesDependencySpec *spec = seriesSpecOf(*this);
    if (!spec || !spec->formula())
        return laggedText(lag, differences, 1);
    vstring text = spec->definition();
    if (lag == 0 && differences == 0)
        return text;
    if (lag != 0) {
        // Each distinct series of the formula once, in the order listed.
        var_list &references = spec->formula()->references();
        // A series that occurs twice in the formula must be handled once, since one pass shifts
        // all its references; a second pass with lag -1 would move them by -2 in total.
        std::vector<const nobject *> done;
        for (int i = 0; i < references.count() && !errorPending(); ++i) {
            const nobject *member = references.getMember(i);
            if (!member || std::find(done.begin(), done.end(), member) != done.end())
                continue;
            done.push_back(member);
            text = shiftReferences(text, member->nameText(), lag);
        }
    }
    if (differences <= 0 || errorPending())
        return text;
    vstring base = text;
    vstring items[3];
    (void)splitArguments(base, items, 3);
    if (errorPending())
        return {};
    // A formula that is already a difference is merged, not nested: D(X,2) with one more
    // difference becomes D(X,3). An order below 2 counts as one, so D(X) becomes D(X,2).
    if (base == "D" && !items[0].isEmpty()) {
        const long order = expressionHook().evaluateIntegerExpression(items[1]);
        if (errorPending())
            return {};
        text = items[0];
        differences += order < 2 ? 1 : static_cast<int>(order);
    }
    vstring result = "D(";
    result += text;
    if (differences > 1)
        result += "," + formatInt(differences);
    result += ")";
    return result;
}

series *series::saveAsNamedSeries(const vstring &newName, const vstring &displayName,
                                  ObjectWindow *window)
{
    if (errorPending())
        return nullptr;
    // Created before the question because the question shows its name. Until the answer is yes it
    // must be deleted on every way out.
    auto *named = new series(newName, true, true);
    if (!errorPending() && !displayName.isEmpty())
        named->setLabelField(1, displayName);
    if (errorPending()) {
        delete named;
        return nullptr;
    }
    const vstring definition = nameText();
    const vstring question = "Genr " + named->nameText() + " = " + definition;
    if (showQuestionDialog("YNQuestion", question) != answerYes) {
        delete named;
        return nullptr;
    }
    // From here on the new series holds the values; the definition text was taken earlier, while
    // this series was still unchanged.
    named->takeValuesFrom(*this);
    std::string history(definition.view());
    for (char &c : history)
        c = asciiLower(c);
    named->addHistoryLine(vstring(std::string_view(history)), nullptr);
    if (window) {
        // Nothing below uses this series again, so its window can be closed before the new one is
        // shown.
        windowHook().closeObjectWindow(*this);
        (void)named->show(nullptr, 0);
    }
    if (errorPending()) {
        showPendingError();
        return nullptr;
    }
    return named;
}

series *makeAutoSeriesOfText(int kind, const vstring &definition)
{
    if (errorPending())
        return nullptr;
    auto *made = new series(kind, definition);
    // Either sign of failure discards the half-made series; otherwise the caller receives the new
    // object.
    if (errorPending() || !made->dependency()) {
        delete made;
        return nullptr;
    }
    return made;
}

} // namespace zolvin
