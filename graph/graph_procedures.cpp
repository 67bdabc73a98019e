// graph_procedures.cpp: the graph procedures of the command language: the keyword table, the
// dispatcher, graph-type words, templates, metafiles, texts, series names, lines and shades,
// and alignment.
#include "graph/graph_procedures.h"

#include "command/command_interpreter.h"
#include "core/objects/class_attributes.h"
#include "core/objects/keyword.h"
#include "core/objects/type_codes.h"
#include "core/text/command.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "core/text/text_case.h"
#include "expr/scalar_evaluation.h"
#include "graph/drawing_styles.h"
#include "graph/graph.h"
#include "graph/graph_option_words.h"
#include "graph/line_shade.h"
#include "platform/ui/window.h"
#include "workfile/store/workfile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zolvin {

namespace {

// Runs the graph procedures of the command language. The table turns a word into a code, several
// words sharing one, and ends at the null entry; Graph::runCommand switches on that code and
// passes what it does not handle to viewObject::runCommand. Graph-type codes lose 100 on the way
// to setTypeFromCommand, which changes the type, template and axes of each subgraph. Failures
// travel in the shared pending error, so the procedures here that change a graph mostly return at
// once when one is already pending. A change ends in invalidateLayout, so that the next drawing
// lays the graph out anew.
const KeywordEntry graphKeywords[] = {
    {"GRAPH", graphViewGraph},
    {"TEMPLATE", graphProcedureTemplate},
    {"METAFILE", graphProcedureMetafile},
    {"OPTION", graphProcedureOptions},
    {"SETOPTION", graphProcedureOptions},
    {"OPTIONS", graphProcedureOptions},
    {"SCALE", graphProcedureScale},
    {"ADDTEXT", graphProcedureText},
    {"TEXT", graphProcedureText},
    {"NAME", graphProcedureName},
    {"NAMES", graphProcedureName},
    {"LEGEND", graphProcedureLegend},
    {"SHADE", graphProcedureShade},
    {"DRAW", graphProcedureShade},
    {"SETELEM", graphProcedureElement},
    {"ELEM", graphProcedureElement},
    {"ELEMENT", graphProcedureElement},
    {"ALIGN", graphProcedureAlign},
    {"TYPE", graphProcedureType},
    {"SCALE", graphProcedureScales},
    {"SCALES", graphProcedureScales},
    {"DATES", graphProcedureDates},
    {"DATE", graphProcedureDates},
    {"PLOT", graphWordLine},
    {"LINE", graphWordLine},
    {"BAR", graphWordBar},
    {"SCAT", graphWordScatter},
    {"XY", graphWordXyLine},
    {"XYLINE", graphWordXyLine},
    {"SPIKE", graphWordSpike},
    {"ERRBAR", graphWordErrorBar},
    {"PIE", graphWordPie},
    {"HILO", graphWordHighLow},
    {"XYPAIR", graphWordXyPairs},
    {"XYPAIRS", graphWordXyPairs},
    {"SCATPAIRS", graphWordScatterPairs},
    {"SCATPAIR", graphWordScatterPairs},
    {nullptr, -1},
};

// Whether an option item equals the word, letter case ignored.
bool hasWordIgnoringCase(std::span<const vstring> options, std::string_view word)
{
    // The whole item has to match: "s" is found for "S", "STEP" is not.
    for (const vstring &item : options)
        if (equalsIgnoringCase(item.view(), word))
            return true;
    return false;
}

// The first character of an option item, or 0.
char optionInitial(std::span<const vstring> options, int index)
{
    const vstring &item = graphOption(options, index);
    return item.isEmpty() ? '\0' : item.view().front();
}

// A colour or width option of SHADE: RGB(r, g, b) or WIDTH(points), LINEWIDTH(points).
void readShadeStyleOption(const vstring &option, platform::Colour &colour, bool &hasColour,
                          int &widthIndex)
{
    // Works on a copy, because splitArguments leaves the bare word in it and the arguments in the
    // slots.
    vstring word = option;
    vstring slots[3];
    (void)splitArguments(word, slots, 3);
    // An option that does not split is passed over; colour and width keep what earlier options
    // gave them.
    if (errorPending()) {
        (void)dropRecoverableError();
        return;
    }
    if (word == "RGB") {
        int parts[3] = {};
        for (int i = 0; i < 3; ++i) {
            const std::optional<double> value = graphNumber(slots[i]);
            // Each part is cut to 0 to 255 before the conversion to int: 300 gives 255, 12.7 gives
            // 12, and a negative or unreadable part gives 0.
            parts[i] = value && *value > 0.0 ? static_cast<int>(std::min(*value, 255.0)) : 0;
        }
        // Red lies in the lowest byte, then green, then blue: RGB(255, 128, 0) gives 255 + 256 x
        // 128 + 0 = 33023.
        colour = static_cast<platform::Colour>(parts[0] + 256 * parts[1] + 65536 * parts[2]);
        hasColour = true;
    } else if (word == "WIDTH" || word == "LINEWIDTH") {
        // Without a readable number the caller's width index stands.
        if (const std::optional<double> points = graphNumber(slots[0]))
            widthIndex = lineWidthIndex(*points);
    }
}

// A position of a value axis evaluated as an expression and written back as
// a number; false with the expression's error, or for NA.
bool evaluatePosition(vstring &position)
{
    // The position is overwritten only on success. NA returns false without setting an error, so a
    // caller cannot rely on errorPending alone to see the refusal.
    const double value = evaluateScalarExpression(position);
    if (errorPending() || isNA(value))
        return false;
    position = formatNumber(value);
    return true;
}

} // namespace

const KeywordEntry *graphKeywordTable()
{
    return graphKeywords;
}

// Makes the same call as Graph::getAttributes, for its effect alone; the result is not needed
// here.
void installGraphKeywords()
{
    (void)classAttributes(AttributeClassKind::graph, graphKeywordTable());
}

// Takes the command code less 100 and changes only the record passed in; layout is left to the
// caller. The options S, L and B pick a variant of the type where the word has one, and a number
// without a case leaves the type as it was.
void setTypeFromCommand(GrAttributes &record, int word, std::span<const vstring> options)
{
    const bool stackedOption = hasWordIgnoringCase(options, "S");
    const bool lineOption = hasWordIgnoringCase(options, "L");
    const bool pairsOption = hasWordIgnoringCase(options, "B");
    switch (word) {
    case 30:
        record.setGraphType(stackedOption ? graphTypeStackedLine : graphTypeLine);
        break;
    case 31:
        record.setGraphType(stackedOption ? graphTypeStackedBar : graphTypeBar);
        // Set after the stacked choice, so L wins over S: word 31 with both options ends as
        // graphTypeMixedBarLine.
        if (lineOption)
            record.setGraphType(graphTypeMixedBarLine);
        break;
    case 32:
        record.setGraphType(pairsOption ? graphTypeScatterPairs : graphTypeScatter);
        break;
    case 49:
        record.setGraphType(graphTypeScatterPairs);
        break;
    case 33:
        record.setGraphType(pairsOption ? graphTypeXYPairs : graphTypeXYLine);
        break;
    case 50:
        record.setGraphType(graphTypeXYPairs);
        break;
    case 34:
        record.setGraphType(lineOption ? graphTypeMixedSpike : graphTypeSpike);
        // Spikes have no stacked type of their own here; S sets the stacked flag beside the plain
        // spike type, and is ignored when L has chosen the mixed one.
        if (!lineOption && stackedOption)
            record.stacked = 1;
        break;
    case 38:
        record.setGraphType(graphTypeErrorBar);
        break;
    case 39:
        record.setGraphType(graphTypePie);
        break;
    case 48:
        record.setGraphType(graphTypeHighLow);
        break;
    default:
        break;
    }
}

NobAttr &Graph::getAttributes()
{
    return classAttributes(AttributeClassKind::graph, graphKeywordTable());
}

// A negative code stands for the current view and is replaced in the caller's variable too. The
// cases discard the bool results of the procedures they call, so a caller learns of a failure from
// the pending error, not from the returned object.
viewObject *Graph::runCommand(int &code, std::span<const vstring> options, const vstring &arguments)
{
    if (code < 0)
        code = currentViewCode();
    // The first range relies on the procedure constants from graphProcedureTemplate to
    // graphProcedureDates being numbered together. A procedure added with a code outside these
    // ranges would change the graph without the invalidation that has to come first.
    const bool ownProcedure = (code >= graphProcedureTemplate && code <= graphProcedureDates) ||
                              (code >= 130 && code <= 139) || (code >= 148 && code <= 150);
    // A paint of the graph reads what the procedure changes: it stops first.
    if (ownProcedure)
        invalidateLayout();
    switch (code) {
    case graphProcedureTemplate:
        // Only an option of exactly "T" in the first slot copies the template's objects as well;
        // otherwise its font and attributes alone are taken over.
        applyTemplate(arguments.trimmed(), graphOption(options, 0) == "T", true);
        break;
    case graphProcedureMetafile:
        (void)saveMetafile(arguments, options);
        break;
    case graphProcedureOptions:
        // No words: the options sheet where the user can answer it (nothing in programs). The
        // option slots come as a fixed row, empty when no option was given.
        if (arguments.trimmed().length() == 0 &&
            std::all_of(options.begin(), options.end(),
                        [](const vstring &option) { return option.length() == 0; })) {
            if (shouldShowDialog())
                (void)showOptions();
        } else
            (void)applyOptionWords(arguments, options);
        break;
    case graphProcedureScale:
    case graphProcedureScales:
        (void)applyScaleWords(arguments, options);
        break;
    case graphProcedureText:
        addTextCommand(arguments, options);
        break;
    case graphProcedureName:
        setSeriesName(arguments, options);
        break;
    case graphProcedureLegend:
        (void)applyLegendWords(arguments, options);
        break;
    case graphProcedureShade:
        (void)addShadeCommand(arguments, options);
        break;
    case graphProcedureElement:
        (void)applyElementWords(arguments, options);
        break;
    case graphProcedureAlign:
        (void)alignCommand(options);
        break;
    case graphProcedureType:
        (void)applyTypeWord(arguments, options);
        break;
    case graphProcedureDates:
        (void)applyDateWords(arguments, options);
        break;
    default:
        // The same type ranges as in the test above, and both must change together. Code 148
        // becomes word 48, the high-low graph.
        if ((code >= 130 && code <= 139) || (code >= 148 && code <= 150)) {
            setTypeFromCommand(code - 100, options);
            break;
        }
        return viewObject::runCommand(code, options, arguments);
    }
    return this;
}

// Applies the type word to each subgraph in a fixed order: type, then template, then axes. The
// template copies the type group too, so it can replace the type just set, and the axis options
// come last so that they act on the template's result.
void Graph::setTypeFromCommand(int word, std::span<const vstring> options)
{
    if (errorPending())
        return;
    for (Graph *graph : subgraphs()) {
        // The qualification is needed: inside the class the plain name finds this member, not the
        // free function that changes a record.
        zolvin::setTypeFromCommand(graph->attributes(), word, options);
        graph->applyTemplateOptions(options);
        // One axis choice takes effect, the first found in the order D, X, N, S, A. N and S assign
        // the axes as A does and then change one setting more. S is also the word the type step
        // reads as stacked.
        if (hasGraphOptionWord(options, "D"))
            graph->assignSeriesAxes('D');
        else if (hasGraphOptionWord(options, "X"))
            graph->assignSeriesAxes('X');
        else if (hasGraphOptionWord(options, "N")) {
            graph->assignSeriesAxes('A');
            graph->setAxisScale(0, 3, 0);
        } else if (hasGraphOptionWord(options, "S")) {
            graph->assignSeriesAxes('A');
            (void)graph->setOption(3, 1);
        } else if (hasGraphOptionWord(options, "A"))
            graph->assignSeriesAxes('A');
        graph->laidOut = 0;
        graph->invalidateLayout();
    }
    // The graph the command was given to needs a new layout as well as its subgraphs.
    laidOut = 0;
    invalidateLayout();
}

// Looks through ten option slots for a template given as T=name or O=name and applies the first
// that has a name. T copies the template's objects too, O does not. Only the first letter is
// tested, so a T or O option without a name is passed over and the search goes on.
void Graph::applyTemplateOptions(std::span<const vstring> options)
{
    for (int i = 0; i < 10; ++i) {
        const vstring &item = graphOption(options, i);
        const char first = item.isEmpty() ? '\0' : item.view().front();
        if (first != 'T' && first != 'O')
            continue;
        const vstring name = item.textAfterEquals();
        if (name.isEmpty())
            continue;
        applyTemplate(name, first == 'T', true);
        // The search ends here even if the name turned out to be no graph; a later template option
        // is not tried.
        return;
    }
}

// Finds the template among the graphs of the current workfile, in upper case outside quotes. When
// there is no workfile, no such graph, or the name is this graph's own, it returns without an
// error and without a change.
void Graph::applyTemplate(const vstring &name, bool copyObjects, bool refresh)
{
    if (errorPending())
        return;
    vstring chosen = name.trimmed();
    // Without a name the template dialog asks for one where a user can answer.
    if (chosen.isEmpty() && (!shouldShowDialog() || !askTemplate(chosen, copyObjects)))
        return;
    vstring upper = chosen;
    upper.upperCaseOutsideQuotes();
    const workfile *wf = currentWorkfile();
    object *found = wf ? wf->findObject(upper, typeGraph, false) : nullptr;
    // A cast of null gives null, so the test below covers a missing workfile and a missing object
    // too.
    auto *templateGraph = dynamic_cast<Graph *>(found);
    if (!templateGraph || templateGraph == this)
        return;
    applyTemplateGraph(*templateGraph, copyObjects);
    markModified();
    if (refresh && paneWindow)
        paneWindow->invalidate();
}

// A multiple graph hands the same template to each of its subgraphs, while a multiple template
// lends only its first subgraph. Font and attributes are copied in either mode; the children are
// rebuilt only with copyObjects.
void Graph::applyTemplateGraph(Graph &templateGraph, bool copyObjects)
{
    if (isMultiple()) {
        for (Graph *sub : subgraphs())
            sub->applyTemplateGraph(templateGraph, copyObjects);
        invalidateLayout();
        return;
    }
    Graph *source = &templateGraph;
    if (source->isMultiple()) {
        const std::vector<Graph *> parts = source->subgraphs();
        source = parts.empty() ? nullptr : parts.front();
    }
    // With the same graph on both sides, the copy loop below would read the very list it is
    // appending to.
    if (!source || source->isMultiple() || source == this)
        return;
    // A template of another special kind leaves the fixed objects (scales,
    // legend, axis labels) of the graph as they are.
    const int firstSlot = source->attributes().specialKind != attributes().specialKind ? 6 : 0;
    if (const platform::LogicalFont *font = source->fontRecord())
        setFontRecord(*font);
    attributes().copyGroups(source->attributes(), attributeGroupFrame | attributeGroupLines |
                                                      attributeGroupBars | attributeGroupScales |
                                                      attributeGroupLegend | attributeGroupType |
                                                      attributeGroupKeepLegendTexts);
    if (copyObjects) {
        // Own objects on the kept layer are moved out before the list is rebuilt; kept owns them
        // until they are appended again behind the copies.
        std::vector<std::unique_ptr<GraphObject>> kept;
        auto &own = children();
        for (std::size_t slot = static_cast<std::size_t>(firstSlot); slot < own.size(); ++slot)
            if (own[slot] && (own[slot]->layer & layerKeptByTemplate))
                kept.push_back(std::move(own[slot]));
        growChildList(firstSlot);
        const auto &theirs = source->children();
        for (std::size_t slot = static_cast<std::size_t>(firstSlot); slot < theirs.size(); ++slot) {
            GraphObject *object = theirs[slot].get();
            // The template's own objects of the kept layer stay with the template and leave no gap
            // in the new list.
            if (object && (object->layer & layerKeptByTemplate))
                continue;
            // An empty slot, or an object that yields no clone, is entered as an empty slot. Slots
            // are found by number, as the axis labels at 4 and 5 are in setSeriesName, so dropping
            // a gap would shift the objects after it.
            std::unique_ptr<GraphObject> copy = object ? object->cloneInto(*this) : nullptr;
            if (copy)
                (void)appendChild(std::move(copy));
            else
                own.emplace_back();
        }
        for (auto &object : kept)
            (void)appendChild(std::move(object));
    }
    invalidateLayout();
}

// The object is built completely before it joins the graph, so an early return frees it and leaves
// the graph untouched. Slots 0 and 1 may hold the position; a letter there is no number and leaves
// the position at its default.
void Graph::addTextCommand(const vstring &text, std::span<const vstring> options)
{
    vstring typed = text.trimmed();
    typed.unquote();
    if (errorPending() || typed.isEmpty())
        return;
    auto object = std::make_unique<GrTextObject>(this, true);
    object->text = typed;
    const std::optional<double> x = graphNumber(graphOption(options, 0));
    const std::optional<double> y = graphNumber(graphOption(options, 1));
    // Positions are kept in hundredths of a point: beyond an int's range they
    // have no place on any page.
    for (const std::optional<double> &position : {x, y}) {
        // Both coordinates are tested before either is converted, as casting a double beyond int's
        // range is undefined.
        if (position && !graphUnitsFit(*position * 100 * 72)) {
            setErrorWithText(
                errArgumentOutOfRange, vstring(),
                vstring("text position " + std::string(formatNumber(*position).view())));
            return;
        }
    }
    // An inch is 72 points of 100 units, so 1.5 becomes 10800. Zero counts as not given and keeps
    // the coordinate the object was constructed with.
    if (x && *x != 0)
        object->x = static_cast<int>(*x * 100 * 72);
    if (y && *y != 0)
        object->y = static_cast<int>(*y * 100 * 72);
    // The sides exclude each other; with several given, the first in the order T, L, R, B is
    // taken.
    if (hasGraphOptionWord(options, "T"))
        object->top = 1;
    else if (hasGraphOptionWord(options, "L"))
        object->leftRotated = 1;
    else if (hasGraphOptionWord(options, "R"))
        object->rightRotated = 1;
    else if (hasGraphOptionWord(options, "B"))
        object->bottom = 1;
    // A text tied to a side is no longer placed by the user's position.
    if (object->top || object->leftRotated || object->rightRotated || object->bottom)
        object->user = 0;
    if (hasGraphOptionWord(options, "X"))
        object->box = 1;
    // Without a readable F value the size stays as constructed. The size has to be set before the
    // next step, which gives the object away.
    if (const std::optional<double> points = graphNumber(optionValueOfLetter('F', options)))
        setFontSizeInPoints(object->ownFontRecord()->height, *points);
    (void)appendChild(std::move(object));
    laidOut = 0;
    invalidateLayout();
}

// The option counts series from 1, so 2 names the entry at index 1. A missing, non-integer or
// out-of-range number, or a multiple graph, leaves all names unchanged and sets no error.
void Graph::setSeriesName(const vstring &text, std::span<const vstring> options)
{
    if (errorPending() || isMultiple())
        return;
    const vstring &number = graphOption(options, 0).trimmed();
    const int i = isInteger(number.view()) ? toInt(number.view()) - 1 : -1;
    if (i < 0 || i > drawnSeriesCount || i >= seriesCount)
        return;
    attributes().seriesEntry(i, true)->legendText = text.trimmed();
    // The axis labels show series names; the layout makes them again.
    for (int slot = 4; slot <= 5; ++slot)
        if (GraphObject *label = child(slot))
            label->removeFromParent();
    invalidateLayout();
}

// The first option's initial gives the kind (D or L a line, S a shade), the second's the axis, and
// the next three may set colour and width. Each subgraph gets its own drawing. False ends the
// command midway: subgraphs already handled keep their drawings.
bool Graph::addShadeCommand(const vstring &positions, std::span<const vstring> options)
{
    if (errorPending())
        return false;
    command words(positions);
    vstring first = words.nextToken(' ', 0);
    vstring second = words.nextToken(' ', 0);
    if (errorPending())
        return false;
    // A single position serves as both ends of the range.
    if (second.isEmpty())
        second = first;
    const char axisLetter = optionInitial(options, 1);
    const int axis = axisLetter == 'L' ? 0 : axisLetter == 'R' ? 1 : axisLetter == 'B' ? 2 : -1;
    const char kindLetter = optionInitial(options, 0);
    // An unknown axis or kind letter draws nothing, yet counts as success.
    if (axis < 0 || (kindLetter != 'D' && kindLetter != 'L' && kindLetter != 'S'))
        return true;
    platform::Colour colour = 0;
    // Needed beside the colour because RGB(0, 0, 0) also gives 0; the flag tells a chosen black
    // from no choice.
    bool hasColour = false;
    int widthIndex = 1;
    for (int i = 2; i <= 4; ++i)
        readShadeStyleOption(graphOption(options, i), colour, hasColour, widthIndex);
    const bool line = kindLetter != 'S';
    // A line has one position, so a second one typed is ignored.
    if (line)
        second = first;
    for (Graph *graph : subgraphs()) {
        // Fresh copies for each subgraph, since evaluatePosition overwrites its argument and the
        // next subgraph must start from the typed text.
        vstring from = first;
        vstring to = second;
        // Left and right positions are values and are evaluated. The bottom axis holds values only
        // in an XY line graph; elsewhere the text goes to setRange as typed.
        if (axis != 2 || graph->attributes().isGraphType(graphTypeXYLineStored)) {
            if (!evaluatePosition(from) || !evaluatePosition(to))
                return false;
        }
        auto drawing = std::make_unique<DrawObj>(graph, axis, 0.0, 0.0, line,
                                                 static_cast<platform::Colour>(-1),
                                                 kindLetter == 'D' ? 1 : 0, -1.0);
        drawing->line = line;
        drawing->widthIndex = widthIndex;
        if (hasColour)
            (line ? drawing->lineColour : drawing->shadeColour) = colour;
        // A range refused with a recoverable error costs only this subgraph its drawing, and the
        // loop goes on; any other error ends the command.
        if (drawing->setRange(from, to, false))
            (void)graph->appendChild(std::move(drawing));
        else if (!dropRecoverableError())
            return false;
        graph->invalidateLayout();
    }
    invalidateLayout();
    return true;
}

// Options are columns, horizontal spacing and vertical spacing. If either spacing is missing or
// not a number, nothing moves and the result is still true.
bool Graph::alignCommand(std::span<const vstring> options)
{
    if (errorPending())
        return false;
    const std::optional<double> horizontal = graphNumber(graphOption(options, 1));
    const std::optional<double> vertical = graphNumber(graphOption(options, 2));
    if (!horizontal || !vertical)
        return true;
    const int columns = toInt(graphOption(options, 0).trimmed().view());
    // Tested before the casts below, which cut the hundredfold to an int: 1.25 becomes 125.
    if (!graphUnitsFit(*horizontal * 100) || !graphUnitsFit(*vertical * 100)) {
        setErrorWithText(errArgumentOutOfRange, vstring(), vstring("alignment spacing"));
        return false;
    }
    alignSubgraphs(columns, static_cast<int>(*horizontal * 100), static_cast<int>(*vertical * 100));
    // alignSubgraphs is judged by the pending error, which was known to be clear on entry.
    return !errorPending();
}

} // namespace zolvin
