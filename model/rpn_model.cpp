// rpn_model.cpp: text-specified equation sets: compiling the text with its links, the endogenous
// lists, PARAM lines, the estimated specification and the record of type 43.
#include "model/rpn_model.h"

#include "command/series_generation_commands.h"
#include "core/objects/type_codes.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "expr/rpn_equation.h"
#include "graph/spec/graph_spec.h"
#include "output/group_spreadsheet.h"
#include "output/text_records.h"
#include "series/series.h"
#include "series/series_list.h"
#include "workfile/store/disk_buffer.h"
#include "workfile/store/object_factory.h"
#include "workfile/store/wf_format.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace zolvin {

namespace {

// Type code of the model object, the one kind of set whose text may link.
constexpr int typeModelObject = 8;

// The parts of a link line (without its ":"): the name and the option tail.
struct LinkParts {
    vstring name; // trimmed, upper-cased
    vstring tail; // the options to give a linked equation; empty: none
};

// Looks for "@" before "+" and "-", so a plus or minus inside the options is not taken for the
// short forms. "EQ1 @ D=1" gives EQ1 and "D=1", "EQ1 + X" gives EQ1 and "VARIABLE=X", and a line
// with none of the three is all name.
LinkParts splitLink(const vstring &line)
{
    const std::string text(line.view());
    LinkParts parts;
    std::size_t at = text.find('@');
    std::string tailPrefix;
    if (at == std::string::npos) {
        at = text.find('+');
        tailPrefix = "VARIABLE=";
        if (at == std::string::npos) {
            at = text.find('-');
            tailPrefix = "VARMINUS=";
        }
    }
    vstring name{std::string_view(at == std::string::npos ? text : text.substr(0, at))};
    parts.name.assignUpperCase(name.trimmed().text());
    if (at != std::string::npos) {
        vstring rest{std::string_view(text.substr(at + 1))};
        rest = rest.trimmed();
        // A bare "NAME @" leaves the tail empty, so expandLink treats it like a plain link and the
        // equation keeps its own options.
        if (!(tailPrefix.empty() && rest.isEmpty()))
            parts.tail = vstring(std::string_view(tailPrefix)) + rest;
    }
    return parts;
}

} // namespace

RPNModel::RPNModel(int capacity) : TextObject(capacity) {}

RPNModel::~RPNModel() = default;

int RPNModel::textRecordType() const
{
    return recordRpnModel;
}

bool RPNModel::storeToDatabase(qzDatabase *database, const vstring &name, int flags)
{
    return nobject::storeToDatabase(database, name, flags);
}

nobject *RPNModel::makeRepresentationText(int)
{
    if (errorPending())
        return nullptr;
    // Copying as a plain TextObject leaves the equation set and the estimated specification
    // behind. The caller owns the result.
    return new TextObject(*this);
}

bool RPNModel::compileSpecification(int flags)
{
    if (errorPending())
        return false;
    // compileTextWith only appends, so equations of an earlier compile have to go first. After a
    // failure the set may still hold the equations added before the error.
    equations_.clear();
    if (!compileText(*this, equations_, flags))
        return false;
    if (equations_.count() == 0) {
        setErrorCode(errNoEquations);
        return false;
    }
    return true;
}

bool RPNModel::compileText(TextObject &text, RPNArray &set, int flags)
{
    // The chain starts with this object's own name, if it has one, so that a link back to it can
    // be recognised before it is expanded.
    std::vector<vstring> chain;
    if (name() && *name())
        chain.push_back(vstring(name()));
    return compileTextWith(text, set, flags, chain);
}

// Works depth first: the equations of a linked text enter the set at the place of the link, before
// the lines that follow it. Nested texts share the set, the flags and the chain.
bool RPNModel::compileTextWith(TextObject &text, RPNArray &set, int flags,
                               std::vector<vstring> &chain)
{
    if (errorPending())
        return false;
    std::optional<vstring> line = text.firstSpecLine();
    if (!line) {
        if (!errorPending())
            setErrorCode(errNoEquations);
        return false;
    }
    // The result of the nested call is dropped, so the pending error is what stops this loop, and
    // each outer one, when a linked text fails.
    for (; line && !errorPending(); line = text.nextSpecLine()) {
        vstring current = line->trimmed();
        if (current.isEmpty())
            continue;
        if (current.text()[0] != ':') {
            // Only equation lines are upper-cased here. A link is passed on as typed, since
            // splitLink upper-cases its name and expandLink its options.
            vstring upper;
            upper.assignUpperCase(current.text());
            if (!set.addEquation(upper, flags))
                break;
            continue;
        }
        // This asks for the type of the object being compiled, not of the text being read, so
        // links inside linked texts are followed whenever the outermost object is a model.
        if (typeCode() != typeModelObject) {
            setErrorCode(errSyntax);
            break;
        }
        const vstring link(current.text() + 1);
        const LinkParts parts = splitLink(link);
        // A link back to a text being expanded would never end.
        if (std::find(chain.begin(), chain.end(), parts.name) != chain.end()) {
            setErrorWithText(errSyntax, vstring(":") + parts.name,
                             vstring("- the link leads back to a model being expanded"));
            break;
        }
        std::unique_ptr<TextObject> linked = expandLink(link);
        if (!linked)
            break;
        // The linked text reads on its own cursor; this one's stays.
        const int cursor = text.readCursor();
        chain.push_back(parts.name);
        (void)compileTextWith(*linked, set, flags, chain);
        // Only names still being expanded stay in the chain, so a model may link the same object
        // twice, one link after the other, without this counting as a loop.
        chain.pop_back();
        text.setReadCursor(cursor);
    }
    return !errorPending();
}

std::unique_ptr<TextObject> RPNModel::expandLink(const vstring &line)
{
    if (errorPending())
        return nullptr;
    const LinkParts parts = splitLink(line);
    // Without a current workfile the lookup gives null, which is reported the same way as a
    // missing name.
    const workfile *wf = currentWorkfile();
    object *found = wf ? wf->findObject(parts.name, 0, false) : nullptr;
    auto *linked = dynamic_cast<nobject *>(found);
    if (!linked) {
        setErrorWithText(errNotDefined, parts.name, vstring());
        return nullptr;
    }
    std::unique_ptr<nobject> made(linked->makeRepresentationText(0));
    std::unique_ptr<TextObject> text;
    // Ownership moves to text only if the representation really is a TextObject. Otherwise made
    // deletes it, text stays null and the link ends in the error for an object without equations.
    if (dynamic_cast<TextObject *>(made.get()))
        text.reset(static_cast<TextObject *>(made.release()));
    if (errorPending())
        return nullptr;
    std::optional<vstring> first = text ? text->firstSpecLine() : std::nullopt;
    if (!first) {
        if (!errorPending())
            setErrorWithText(errNoEquationsFound, vstring(), parts.name);
        return nullptr;
    }
    // The options of a link matter only for a linked equation; for other kinds of object they are
    // ignored.
    if (linked->typeCode() == typeEquation && !parts.tail.isEmpty()) {
        std::string equation(first->view());
        if (const std::size_t at = equation.find('@'); at != std::string::npos)
            equation.erase(at);
        // The whole text becomes one line. For ":EQ1 @ D=1" and the stored line "Y = C(1)*X + C(2)
        // @ OLD=1", the cut leaves "Y = C(1)*X + C(2)" and the result is "Y = C(1)*X + C(2) @
        // D=1".
        vstring replaced = vstring(std::string_view(equation)).trimmed();
        vstring tail;
        tail.assignUpperCase(parts.tail.text());
        replaced += " @ ";
        replaced += tail;
        if (!text->setText(replaced.view()))
            return nullptr;
    }
    return text;
}

std::unique_ptr<series_list> RPNModel::endogenousList()
{
    if (errorPending())
        return nullptr;
    // The recorded specification is a plain RPNModel with no estimate of its own, so this call
    // goes one level deep and compiles the recorded text. The own set is left as it was.
    if (estimated_)
        return estimated_->endogenousList();
    // Asking for the list recompiles the own set with these flags, so whatever equations() held
    // before the call is replaced.
    if (!compileSpecification(endogenousCompileFlags))
        return nullptr;
    std::unique_ptr<series_list> list = equations_.makeVariableList(false);
    if (list && list->count() == 0)
        setErrorCode(errNoDependentVariables);
    if (errorPending())
        return nullptr;
    return list;
}

std::unique_ptr<series_list> RPNModel::systemEndogenousList(bool allowDuplicates)
{
    if (errorPending())
        return nullptr;
    if (estimated_)
        return estimated_->systemEndogenousList(allowDuplicates);
    // As in endogenousList, the own set is rebuilt here, with the system flags.
    if (!compileSpecification(systemEndogenousCompileFlags))
        return nullptr;
    std::unique_ptr<series_list> list = equations_.makeVariableList(allowDuplicates);
    if (list && list->count() == 0)
        setErrorCode(errNoDependentVariables);
    if (errorPending())
        return nullptr;
    return list;
}

int RPNModel::hasParamStatement(TextObject &text)
{
    if (errorPending())
        return 0;
    int found = 0;
    text.syncFromWindow();
    // The scan starts at the top wherever the cursor stood, and it does not put the cursor back
    // afterwards.
    text.setReadCursor(0);
    while (std::optional<vstring> line = text.readLine(skipEmptyLines, 0)) {
        const std::string words(line->trimmed().view());
        // Only a space ends the first word; a line without one is compared whole. The upper-casing
        // below touches this copy, so the statement is applied as typed.
        std::string first = words.substr(0, words.find(' '));
        for (char &c : first)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (first != "PARAM" && first != "@PARAM")
            continue;
        vstring statement = line->trimmed();
        // Set before the statement is applied, so a failing PARAM line also returns 1. Callers
        // have to check the pending error to tell the two apart.
        found = 1;
        if (!applyWorkfileParamStatement(statement))
            break;
    }
    return found;
}

// Works from the compiled set, so compileSpecification has to run first. Links are already
// expanded there, which makes the recorded text independent of later changes to the linked
// objects.
void RPNModel::recordEstimatedSpecification()
{
    if (errorPending())
        return;
    auto specification = std::make_unique<RPNModel>(2048);
    for (int i = 0; i < equations_.count(); ++i) {
        const RPNequation &equation = *equations_.equation(i);
        vstring line = equation.text();
        // The separator is written only when options exist: "Y = X" with the option text "D=1"
        // becomes "Y = X @ D=1", and without options it stays "Y = X".
        if (!equation.optionText().isEmpty()) {
            line += " @ ";
            line += equation.optionText();
        }
        specification->appendLine(line);
    }
    // The new specification is built aside and moved in only without an error, so a failure keeps
    // the earlier estimate.
    if (!errorPending())
        estimated_ = std::move(specification);
}

namespace {

object *readRpnModel(diskBuffer &buffer)
{
    auto model = std::make_unique<RPNModel>(0);
    if (errorPending() || !readTextRecord(buffer, *model))
        return nullptr;
    // Ownership passes to the caller; on the failure path above the half-read model is deleted.
    return model.release();
}

} // namespace

void installRpnModelRecords()
{
    // Has to run before a record of this type is read, since this is what ties the type to its
    // reader.
    registerRecordReader(recordRpnModel, readRpnModel);
}

viewObject *RPNModel::makeSpreadsheetView(std::unique_ptr<series_list> list)
{
    if (errorPending() || !list)
        return nullptr;
    // The sheet owns the list and reads the series whenever it is drawn.
    auto sheet = std::make_unique<GroupDisplaySheet>(*list.release(), currentWorkfile(), true);
    if (errorPending())
        return nullptr;
    return sheet.release();
}

viewObject *RPNModel::makeGraphView(const series_list *list)
{
    if (errorPending() || !list)
        return nullptr;
    const workfile *wf = currentWorkfile();
    if (!wf || !wf->currentSample())
        return nullptr;
    const sample &smpl = *wf->currentSample();
    // A negative count would turn into a huge size in the cast below, so it is held at zero.
    const int span = std::max(smpl.nobs(), 0);
    GraphSpec spec;
    spec.graphType = graphTypeMultiple;
    for (int i = 0; i < list->count(); ++i) {
        const auto *member = dynamic_cast<const series *>(list->getMember(i));
        // The column starts as all NA. With a span of 10 and 7 stored elements the last three stay
        // NA, and a member that is not a series still gets its line and legend, with NA
        // throughout.
        std::vector<double> column(static_cast<std::size_t>(span), naValue);
        const int stored = member ? member->storedElementCount() : 0;
        for (int obs = 0; obs < span && obs < stored; ++obs)
            column[static_cast<std::size_t>(obs)] = member->storage()[obs];
        GraphSpec line;
        line.graphType = graphTypeLine;
        // Each line graph owns its own copy of the sample, so the description does not depend on
        // the workfile's sample object.
        line.over = std::make_unique<sample>(smpl);
        line.columns.push_back(std::move(column));
        line.names.push_back(list->getMemberText(i));
        spec.subgraphs.push_back(std::move(line));
    }
    std::unique_ptr<viewObject> graph = graphSpecHook().makeGraph(spec);
    if (errorPending())
        return nullptr;
    return graph.release();
}

} // namespace zolvin
