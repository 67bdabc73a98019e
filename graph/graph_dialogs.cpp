// graph_dialogs.cpp: the templates and logic of the graph dialogs, and the graph's operations that
// open them: labels, lines and shades, alignment, templates, fonts and the edit of the selection.
#include "graph/graph_dialogs.h"

#include "command/command_interpreter.h"
#include "core/dates/basedate.h"
#include "core/dates/sample.h"
#include "core/text/error_state.h"
#include "core/text/na.h"
#include "core/text/number_text.h"
#include "graph/graph.h"
#include "graph/graph_option_words.h"
#include "graph/graph_options_sheet.h"
#include "graph/graph_selection.h"
#include "graph/line_shade.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/resources.h"

#include <cmath>
#include <memory>

namespace zolvin {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::Transfer;

namespace {

// Positions are given as corner and size and stored as two corners: an item at (20, 154) of 50 by
// 14 becomes the rectangle from (20, 154) to (70, 168).
ControlTemplate dialogItem(ControlKind kind, int id, std::string text, int x, int y, int width,
                           int height = 12)
{
    return {kind, id, std::move(text), {x, y, x + width, y + height}};
}

// Every graph dialog ends with OK and Cancel; those of a graph object add Font.
void addDialogButtons(DialogTemplate &form, int top, bool font)
{
    form.controls.push_back(dialogItem(ControlKind::defaultButton, 1, "&OK", 20, top, 50, 14));
    form.controls.push_back(dialogItem(ControlKind::pushButton, 2, "&Cancel", 80, top, 50, 14));
    if (font)
        form.controls.push_back(
            dialogItem(ControlKind::pushButton, graphDialogFontButton, "&Font", 140, top, 50, 14));
}

DialogTemplate textLabelTemplate()
{
    DialogTemplate form{"GRTEXT", "Text Labels", {260, 176}, {}};
    auto &c = form.controls;
    constexpr ControlKind radio = ControlKind::radio;
    c.push_back(dialogItem(ControlKind::staticText, -1, "&Text for label", 6, 6, 120));
    // GRTextDialog makes a TGREdit under this same id, which is how Return comes to start a new
    // line in the box.
    c.push_back(dialogItem(ControlKind::edit, textLabelEdit, "", 6, 18, 248, 48));
    c.push_back(dialogItem(ControlKind::staticText, -1, "Justification", 6, 72, 80));
    c.push_back(dialogItem(radio, textLabelLeft, "Left", 10, 84, 70));
    c.push_back(dialogItem(radio, textLabelRight, "Right", 10, 96, 70));
    c.push_back(dialogItem(radio, textLabelCentre, "Center", 10, 108, 70));
    c.push_back(dialogItem(ControlKind::check, textLabelBox, "Text in &Box", 10, 126, 70));
    c.push_back(dialogItem(ControlKind::staticText, -1, "Position", 100, 72, 80));
    c.push_back(dialogItem(radio, textLabelTop, "Top", 104, 84, 90));
    c.push_back(dialogItem(radio, textLabelBottom, "Bottom", 104, 96, 90));
    c.push_back(dialogItem(radio, textLabelLeftRotated, "Left - Rotated", 104, 108, 90));
    c.push_back(dialogItem(radio, textLabelRightRotated, "Right - Rotated", 104, 120, 90));
    c.push_back(dialogItem(radio, textLabelUser, "User:", 104, 132, 40));
    c.push_back(dialogItem(ControlKind::staticText, -1, "X", 150, 132, 8));
    // The two position edits use the ids that GrPosDialog exchanges, so the text dialog inherits
    // their handling and adds only its own controls.
    c.push_back(dialogItem(ControlKind::edit, positionXEdit, "", 160, 130, 36));
    c.push_back(dialogItem(ControlKind::staticText, -1, "Y", 202, 132, 8));
    c.push_back(dialogItem(ControlKind::edit, positionYEdit, "", 212, 130, 36));
    addDialogButtons(form, 154, true);
    return form;
}

DialogTemplate shadeTemplate()
{
    DialogTemplate form{"SHADEDLG", "Lines & Shading", {250, 170}, {}};
    auto &c = form.controls;
    constexpr ControlKind radio = ControlKind::radio;
    constexpr ControlKind list = ControlKind::dropDownList;
    c.push_back(dialogItem(radio, shadeLineRadio, "Line", 10, 8, 74));
    c.push_back(dialogItem(radio, shadeAreaRadio, "Shaded Area", 10, 20, 74));
    c.push_back(dialogItem(ControlKind::staticText, -1, "Color", 90, 6, 60));
    c.push_back(dialogItem(list, shadeColourCombo, "", 90, 16, 60, 14));
    c.push_back(dialogItem(ControlKind::staticText, -1, "Line Pattern", 90, 34, 60));
    c.push_back(dialogItem(list, shadePatternCombo, "", 90, 44, 60, 14));
    c.push_back(dialogItem(ControlKind::staticText, -1, "Line Width", 160, 34, 60));
    c.push_back(dialogItem(list, shadeWidthCombo, "", 160, 44, 60, 14));
    c.push_back(dialogItem(radio, shadeVertical, "Vertical  ", 10, 68, 120));
    c.push_back(dialogItem(radio, shadeHorizontalLeft, "Horizontal - &left scale", 10, 80, 120));
    c.push_back(dialogItem(radio, shadeHorizontalRight, "Horizontal - right scale", 10, 92, 120));
    // The captions for start and end have ids of their own, unlike the other static texts with -1,
    // because settleLabels looks them up to rewrite them. The words here are replaced as soon as
    // the dialog is set up.
    c.push_back(dialogItem(ControlKind::staticText, shadeStartLabel, "&Start value:", 10, 112, 70));
    c.push_back(dialogItem(ControlKind::edit, shadeStartEdit, "", 84, 110, 90));
    c.push_back(dialogItem(ControlKind::staticText, shadeEndLabel, "&End value:", 10, 128, 70));
    c.push_back(dialogItem(ControlKind::edit, shadeEndEdit, "", 84, 126, 90));
    addDialogButtons(form, 148, true);
    return form;
}

DialogTemplate alignTemplate()
{
    DialogTemplate form{"MULTALIGN", "Multiple Graph Alignment", {200, 110}, {}};
    auto &c = form.controls;
    c.push_back(dialogItem(ControlKind::staticText, -1, "Number of &columns:", 10, 10, 100));
    c.push_back(dialogItem(ControlKind::edit, alignColumnsEdit, "", 120, 8, 40));
    c.push_back(dialogItem(ControlKind::staticText, -1, "&Horizontal spacing:", 10, 28, 100));
    c.push_back(dialogItem(ControlKind::edit, alignHorizontalEdit, "", 120, 26, 40));
    c.push_back(dialogItem(ControlKind::staticText, -1, "&Verical spacing:", 10, 46, 100));
    c.push_back(dialogItem(ControlKind::edit, alignVerticalEdit, "", 120, 44, 40));
    c.push_back(
        dialogItem(ControlKind::staticText, -1, "Spacing is in virtual inches", 10, 66, 180));
    addDialogButtons(form, 88, true);
    return form;
}

DialogTemplate templateTemplate()
{
    DialogTemplate form{"GRTEMPLATE", "Graph Template", {230, 130}, {}};
    auto &c = form.controls;
    c.push_back(dialogItem(ControlKind::staticText, -1, "Template graph:", 10, 10, 70));
    c.push_back(dialogItem(ControlKind::edit, templateNameEdit, "", 84, 8, 90));
    c.push_back(dialogItem(ControlKind::radio, templateOptionsRadio, "Copy &options", 10, 30, 150));
    c.push_back(
        dialogItem(ControlKind::radio, templateObjectsRadio, "Copy options, &text ", 10, 42, 90));
    c.push_back(dialogItem(ControlKind::staticText, -1, "and shading", 102, 43, 60));
    c.push_back(dialogItem(ControlKind::staticText, -1,
                           "Selecting a template graph will change all of this graphs options to "
                           "those of the template.",
                           10, 62, 210, 22));
    // No Font button here: its command is installed by BaseGrDialog, and GRTemplateDialog derives
    // straight from Dialog.
    addDialogButtons(form, 100, false);
    return form;
}

// The inches of a position in 1/7200 inch, as the number format 5.2 writes them.
std::string inchesText(int units)
{
    // A position of 9000 units gives 9000 / 7200 = 1.25. The field format can pad with blanks, so
    // the text is trimmed before it is shown and later compared.
    return formatNumberInField(units / 7200.0, 5.2f).trimmed().toStdString();
}

// A text that is a number, as a number.
std::optional<double> numberOf(const std::string &text)
{
    return graphNumber(vstring(text.c_str()));
}

// Whether the vertical axis carries series: laid out, or asked by an entry.
bool axisCarriesSeries(Graph &graph, int axis)
{
    if (graph.attributes().axis[axis].seriesOnAxis > 0)
        return true;
    // The counter on the axis can still be zero for a graph not yet laid out, so the entries are
    // asked which axis they want. Series without an entry are passed over, and the first match
    // settles the answer.
    for (int i = 0; i < graph.seriesCount; ++i)
        if (const GrSeriesAttr *entry = graph.attributes().seriesEntry(i);
            entry && entry->axisRequested == axis)
            return true;
    return false;
}

// The pane a graph is shown in, for the dialogs' owner; null when none.
platform::Window *paneOf(Graph *graph)
{
    // The pane belongs to the top graph, so a sub-graph finds it by going up. Callers may pass
    // null, and a graph that is not shown gives null as well.
    Graph *top = graph ? graph->topGraph() : nullptr;
    return top ? top->paneWindow : nullptr;
}

// The pane's repaint after a change; the graph is not laid out.
void changed(Graph &graph)
{
    graph.markModified();
    graph.invalidateLayout();
    if (platform::Window *pane = paneOf(&graph))
        pane->invalidate();
}

// The start or end of a line or band as its edit shows it: a date of the
// graph's sample on a time axis, else a best-fit number (NA: empty).
std::string rangeText(const Graph &graph, double value, bool timeAxis)
{
    // NA is dealt with first, because on a time axis the value is cast to an int and used as an
    // observation number. A time axis without a sample falls through to the plain number.
    if (isNA(value))
        return {};
    const sample *dates = graph.graphSample();
    if (timeAxis && dates)
        return dates
            ->obsToText(static_cast<int>(value), 0, 0, dateDisplayOptions().dayFirst ? 1 : 0)
            .toStdString();
    return formatNumberInField(value, -9.0f).trimmed().toStdString();
}

// The shade record of a line or band, its texts written for the graph.
GrShadeRecord shadeRecordOf(const DrawObj &object, Graph &graph)
{
    GrShadeRecord record;
    record.line = object.line ? 1 : 0;
    record.timeAxis = object.timeAxis ? 1 : 0;
    record.axis = object.axis;
    record.shadeColour = object.shadeColour;
    record.lineColour = object.lineColour;
    record.pattern = object.linePattern;
    record.widthIndex = object.widthIndex;
    record.startText = rangeText(graph, object.from, object.timeAxis);
    // A line has a single value, so its end stays empty whatever the object holds in its upper
    // bound.
    record.endText = record.line ? std::string() : rangeText(graph, object.to, object.timeAxis);
    return record;
}

// The seven fields of the record into the object.
void takeShadeFields(DrawObj &object, const GrShadeRecord &record)
{
    // The start and end texts are left out on purpose: they have to be read by setRange, which can
    // fail, and each caller does that next.
    object.line = record.line != 0;
    object.timeAxis = record.timeAxis != 0;
    object.axis = record.axis;
    object.shadeColour = record.shadeColour;
    object.lineColour = record.lineColour;
    object.linePattern = record.pattern;
    object.widthIndex = record.widthIndex;
}

// Runs SHADEDLG on the record; the button that ended it.
int runShadeDialog(Graph &graph, GrShadeRecord &record)
{
    registerGraphDialogTemplates();
    // Which axes carry series is found before the dialog opens and decides which horizontal
    // choices are enabled. The dialog works on the caller's record by reference, so what was
    // entered is there after it has closed.
    const bool left = axisCarriesSeries(graph, 0), right = axisCarriesSeries(graph, 1);
    return executeDialog([&] {
        GRShadeDialog dialog(paneOf(&graph), &graph, record, left, right);
        return dialog.Execute();
    });
}

// A new line or band of the graph: vertical, over the whole sample on a time axis.
std::unique_ptr<DrawObj> newLineOrShade(Graph &graph)
{
    // Axis 2 stands for vertical, 0 for horizontal on the left scale and 1 for horizontal on the
    // right one; the same codes run through the record and the dialog. Without a time axis or a
    // sample the range stays from 0 to 0, and the object starts as a shaded area.
    auto object = std::make_unique<DrawObj>(&graph, 2, 0.0, 0.0, false, -1, 0, -1.0);
    const sample *dates = graph.graphSample();
    if (object->timeAxis && dates) {
        object->from = dates->first();
        object->to = dates->last();
    }
    object->line = false;
    return object;
}

} // namespace

// ---- Controls and dialogs ---------------------------------------------------------------------

TGREdit::TGREdit(platform::Window *parent, int controlId, int limit)
    : Edit(parent, controlId, limit)
{
}

// Return is handled in two halves: EvKeyDown holds back the key, and here its character becomes a
// CR LF put after the present text. Every other character goes to the plain edit.
void TGREdit::EvChar(int character, int modifiers)
{
    if (character != platform::keyReturn) {
        Edit::EvChar(character, modifiers);
        return;
    }
    (void)type(text() + "\r\n");
}

void TGREdit::EvKeyDown(int key, int modifiers)
{
    // Enter comes as its character; the key itself does not end the dialog.
    if (key != platform::keyReturn)
        Edit::EvKeyDown(key, modifiers);
}

BaseGrDialog::BaseGrDialog(platform::Window *parent, std::string templateName, Graph *graph)
    : Dialog(parent, std::move(templateName)), graph_(graph)
{
    // The Font button works only when the dialog was opened over the pane of its own top graph,
    // since the selection is taken from that pane. The font is applied to the object at once, so a
    // later Cancel of the dialog does not take it back. The focus returns here whether or not a
    // font was chosen.
    addCommand(graphDialogFontButton, [this] {
        Graph *top = graph_ ? graph_->topGraph() : nullptr;
        if (!top || !top->paneWindow || this->parent() != top->paneWindow)
            return;
        (void)editGraphFont(*top, top->paneSelection);
        SetFocus();
    });
}

bool BaseGrDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    for (platform::Window *child : children())
        child->Show(platform::ShowCommand::show);
    return true;
}

// The opening texts are copied from xText_ and yText_, so the class must declare those two first:
// members are initialised in the order of their declaration, not of this list.
GrPosDialog::GrPosDialog(platform::Window *parent, std::string templateName, Graph *graph, int x,
                         int y)
    : BaseGrDialog(parent, std::move(templateName), graph), xText_(inchesText(x)),
      yText_(inchesText(y)), xOpening_(xText_), yOpening_(yText_)
{
}

void GrPosDialog::exchange(Transfer &transfer)
{
    transfer.edit(positionXEdit, xText_, 8);
    transfer.edit(positionYEdit, yText_, 8);
}

void GrPosDialog::applyPosition(int &x, int &y) const
{
    // Untouched texts leave the units alone, because two decimals cannot carry them exactly: 1000
    // units show as 0.14, which would read back as 1008. Once either text differs, both
    // coordinates are read again.
    if (xText_ == xOpening_ && yText_ == yOpening_)
        return;
    const auto place = [](const std::string &text, int &at) {
        const std::optional<double> inches = numberOf(text);
        // Only numbers strictly between -50 and 50 inches are taken, which also keeps the product
        // well inside an int. A text that fails leaves its own coordinate as it was, and the other
        // one is still applied.
        if (inches && *inches > -50 && *inches < 50)
            at = static_cast<int>(*inches * 7200);
    };
    place(xText_, x);
    place(yText_, y);
}

GRTextDialog::GRTextDialog(platform::Window *parent, Graph *graph, GrTextObject &object,
                           GrTextRecord &record)
    : GrPosDialog(parent, "GRTEXT", graph, object.x, object.y), record_(record)
{
    new TGREdit(this, textLabelEdit, 512);
}

void GRTextDialog::exchange(Transfer &transfer)
{
    GrPosDialog::exchange(transfer);
    // The order must match the list that GrTextObject::editDialog stores in states and the indexes
    // by which it reads them back; moving one entry here alone would swap the label's settings.
    // Radio buttons and the box are all exchanged as plain checks.
    static constexpr int order[9] = {textLabelLeft,        textLabelRight,        textLabelCentre,
                                     textLabelBox,         textLabelTop,          textLabelBottom,
                                     textLabelLeftRotated, textLabelRightRotated, textLabelUser};
    for (int k = 0; k < 9; ++k)
        transfer.check(order[k], record_.states[static_cast<std::size_t>(k)]);
    transfer.edit(textLabelEdit, record_.text, 513);
}

GRShadeDialog::GRShadeDialog(platform::Window *parent, Graph *graph, GrShadeRecord &record,
                             bool leftAxis, bool rightAxis)
    : BaseGrDialog(parent, "SHADEDLG", graph), record_(record), leftAxis_(leftAxis),
      rightAxis_(rightAxis)
{
    // The colour combo is given the address of shown_, so that field is the link between the list
    // and the record. It holds the colour of whichever kind, line or area, is current.
    colour_ = new LColorCombo(this, shadeColourCombo, nullptr, false, &shown_);
    pattern_ = new LPatCombo(this, shadePatternCombo);
    width_ = new LWidthCombo(this, shadeWidthCombo);
    addCommand(shadeLineRadio, [this] { lineChosen(true); });
    addCommand(shadeAreaRadio, [this] { lineChosen(false); });
    // Choosing a radio button updates the record at once, so that the captions follow while the
    // dialog is still open.
    addCommand(shadeVertical, [this] { axisChosen(2); });
    addCommand(shadeHorizontalLeft, [this] { axisChosen(0); });
    addCommand(shadeHorizontalRight, [this] { axisChosen(1); });
}

// A line has one caption without a side, while a band names its edge: a vertical band on a time
// axis reads "Left obs:" here and "Right obs:" in endLabel, a horizontal one on values "Top
// value:" and "Bottom value:".
std::string GRShadeDialog::startLabel(const GrShadeRecord &record)
{
    if (record.line)
        return record.timeAxis ? "Observation:" : "Data value:";
    const char *suffix = record.timeAxis ? " obs:" : " value:";
    return std::string(record.axis == 2 ? "Left" : "Top") + suffix;
}

std::string GRShadeDialog::endLabel(const GrShadeRecord &record)
{
    if (record.line)
        return {};
    const char *suffix = record.timeAxis ? " obs:" : " value:";
    return std::string(record.axis == 2 ? "Right" : "Bottom") + suffix;
}

bool GRShadeDialog::SetupWindow()
{
    // The lists and the fields behind the radio buttons are made ready from the record before the
    // base class sets up the window. Enabling and captions act on the controls themselves, so they
    // follow it and are skipped when it fails.
    pattern_->fill(10, 14);
    width_->fill(10, 18);
    colour_->fill(1, 14);
    shown_ = record_.line ? record_.lineColour : record_.shadeColour;
    lineRadio_ = record_.line ? 1 : 0;
    areaRadio_ = 1 - lineRadio_;
    vertical_ = record_.axis == 2 ? 1 : 0;
    left_ = record_.axis == 0 ? 1 : 0;
    right_ = record_.axis == 1 ? 1 : 0;
    if (!BaseGrDialog::SetupWindow())
        return false;
    // A horizontal line or band needs a scale to be measured on, so a side without series cannot
    // be chosen.
    enableControls(*this, {shadeHorizontalLeft}, leftAxis_);
    enableControls(*this, {shadeHorizontalRight}, rightAxis_);
    settleLabels();
    return true;
}

void GRShadeDialog::exchange(Transfer &transfer)
{
    transfer.edit(shadeStartEdit, record_.startText, 25);
    transfer.edit(shadeEndEdit, record_.endText, 25);
    transfer.radio(shadeLineRadio, lineRadio_);
    transfer.radio(shadeAreaRadio, areaRadio_);
    // The list position is exchanged only to keep the control in step; the colour stored in the
    // record comes from shown_.
    transfer.listSelection(shadeColourCombo, colourItem_);
    transfer.listSelection(shadePatternCombo, record_.pattern);
    transfer.listSelection(shadeWidthCombo, record_.widthIndex);
    transfer.radio(shadeVertical, vertical_);
    transfer.radio(shadeHorizontalLeft, left_);
    transfer.radio(shadeHorizontalRight, right_);
    if (transfer.direction() != Transfer::Direction::fromControls)
        return;
    // Reading back, the order counts: line decides which of the two colours receives shown_, and
    // axis decides whether timeAxis can be set. If neither horizontal button is on, the axis is 2,
    // and only then can the values be dates.
    record_.line = lineRadio_ ? 1 : 0;
    record_.axis = right_ ? 1 : left_ ? 0 : 2;
    record_.timeAxis = record_.axis == 2 && graph_ && graph_->hasTimeAxis() ? 1 : 0;
    (record_.line ? record_.lineColour : record_.shadeColour) = shown_;
}

void GRShadeDialog::lineChosen(bool line)
{
    // The combo shows the colour of what the object now is.
    (record_.line ? record_.lineColour : record_.shadeColour) = shown_;
    // The flag changes only after the shown colour has been stored under the old kind. Flipped
    // earlier, the colour chosen for a line would overwrite that of the area.
    record_.line = line ? 1 : 0;
    shown_ = line ? record_.lineColour : record_.shadeColour;
    settleLabels();
    colour_->invalidate();
}

void GRShadeDialog::axisChosen(int axis)
{
    record_.axis = axis;
    record_.timeAxis = axis == 2 && graph_ && graph_->hasTimeAxis() ? 1 : 0;
    settleLabels();
}

void GRShadeDialog::settleLabels()
{
    // The cast covers both a control that is not found and one of another type. For a line the end
    // caption becomes empty, and it is disabled together with its edit.
    if (auto *start = dynamic_cast<platform::Control *>(control(shadeStartLabel)))
        start->setText(startLabel(record_));
    if (auto *end = dynamic_cast<platform::Control *>(control(shadeEndLabel)))
        end->setText(endLabel(record_));
    enableControls(*this, {shadeEndLabel, shadeEndEdit}, !record_.line);
}

MultPosDialog::MultPosDialog(platform::Window *parent, Graph *graph, GrAlignRecord &record)
    : BaseGrDialog(parent, "MULTALIGN", graph), record_(record)
{
}

void MultPosDialog::exchange(Transfer &transfer)
{
    // The three entries stay texts while the dialog is open; Graph::showAlignDialog turns them
    // into numbers after OK.
    transfer.edit(alignColumnsEdit, record_.columns, 8);
    transfer.edit(alignHorizontalEdit, record_.horizontal, 8);
    transfer.edit(alignVerticalEdit, record_.vertical, 8);
}

GRTemplateDialog::GRTemplateDialog(platform::Window *parent, GrTemplateRecord &record)
    : Dialog(parent, "GRTEMPLATE"), record_(record)
{
}

bool GRTemplateDialog::SetupWindow()
{
    if (!Dialog::SetupWindow())
        return false;
    // The children are shown here as BaseGrDialog does it, since this dialog does not inherit from
    // that class.
    for (platform::Window *child : children())
        child->Show(platform::ShowCommand::show);
    return true;
}

void GRTemplateDialog::exchange(Transfer &transfer)
{
    transfer.radio(templateOptionsRadio, record_.copyOptions);
    transfer.radio(templateObjectsRadio, record_.copyObjects);
    transfer.edit(templateNameEdit, record_.name, 18);
}

void registerGraphDialogTemplates()
{
    // The static makes the registration run once, however many dialogs are opened. Each function
    // that opens one calls this first, because the dialogs ask for their templates by name.
    static const bool registered = [] {
        for (const DialogTemplate &form :
             {textLabelTemplate(), shadeTemplate(), alignTemplate(), templateTemplate()})
            platform::registerDialogTemplate(form);
        return true;
    }();
    (void)registered;
}

// ---- Fonts ------------------------------------------------------------------------------------

bool chooseGraphFont(platform::LogicalFont *font, int resolution, platform::Window *)
{
    // On a null font or a cancelled dialog the answer is false and nothing has been written to the
    // font. A resolution of zero or less becomes 72, which also keeps it from being a zero divisor
    // below.
    if (!font)
        return false;
    if (resolution <= 0)
        resolution = 72;
    platform::FontDialogRequest request;
    request.faceName = font->faceName;
    // The screen's height of the font: graph units at the resolution to pixels at 96 an inch.
    request.height =
        static_cast<int>(static_cast<long long>(font->height) * 96 / (resolution * 100));
    request.weight = font->weight;
    request.italic = font->italic != 0;
    request.underline = font->underline != 0;
    request.strikeOut = font->strikeOut != 0;
    const platform::FontDialogResult chosen = platform::fontDialogService().runFontDialog(request);
    if (!chosen.accepted)
        return false;
    // The rotation is not part of what the dialog offers, so it is carried over unchanged and a
    // rotated text stays rotated. An empty face name in the answer keeps the old face.
    const std::int32_t escapement = font->escapement;
    if (!chosen.faceName.empty())
        font->setFaceName(chosen.faceName);
    font->weight = chosen.weight;
    font->italic = chosen.italic ? 1 : 0;
    font->underline = chosen.underline ? 1 : 0;
    font->strikeOut = chosen.strikeOut ? 1 : 0;
    font->escapement = escapement;
    // Sizes come back in tenths of a point, 720 to the inch: 120 at a resolution of 72 gives -(120
    // x 72 x 100 / 720) = -1200. The negative sign marks a character height, as in the request.
    font->height =
        -static_cast<int>(static_cast<long long>(chosen.pointTenths) * resolution * 100 / 720);
    return true;
}

bool editGraphFont(Graph &graph, GraphSelection *selection)
{
    // Without a selected object the font is that of the graph itself. The choice is made on a
    // copy, so a cancel leaves the object alone.
    GraphObject *object = selection && selection->selected ? selection->selected : &graph;
    platform::LogicalFont font;
    if (const platform::LogicalFont *current = object->fontRecord())
        font = *current;
    else
        font = defaultGraphFont();
    if (!chooseGraphFont(&font, graph.resolution(), paneOf(&graph)))
        return false;
    // Painting is stopped only once a font has been accepted, and before the object is touched, so
    // that the paint thread does not run during the change.
    graph.stopPaintThread(false);
    object->setFontRecord(font);
    object->fontChanged();
    changed(graph);
    return true;
}

void editSelection(Graph &graph, GraphSelection *selection)
{
    if (selection && selection->selected)
        (void)selection->selected->editDialog();
    else
        (void)graph.showOptions();
    // The layout is marked stale and the pane repainted whatever the dialog answered, as the
    // answers are not looked at here.
    changed(graph);
}

// ---- Operations of the objects and the graph -------------------------------------------------

int GrTextObject::editDialog()
{
    Graph *graph = parentGraph();
    // A text with recordFont set has no dialog of its own: the options sheet opens at the legend
    // page instead, and the answer is 1 even if nothing was changed there.
    if (recordFont) {
        if (graph)
            (void)graph->showOptionsSheet(nullptr, graphSheetLegend);
        return 1;
    }
    registerGraphDialogTemplates();
    GrTextRecord record;
    record.text = text.toStdString();
    // The states are written in the order in which GRTextDialog::exchange reads them and state(0)
    // to state(8) take them back below.
    record.states = {left, right, centre, box, top, bottom, leftRotated, rightRotated, user};
    int newX = x, newY = y;
    const int button = executeDialog([&] {
        GRTextDialog dialog(paneOf(graph), graph, *this, record);
        const int answer = dialog.Execute();
        // The position is read inside the callable, while the dialog still exists, and into
        // copies, so that a cancel leaves x and y as they were.
        if (answer == platform::buttonOk)
            dialog.applyPosition(newX, newY);
        return answer;
    });
    if (button != platform::buttonOk) {
        // A label still empty at Cancel, such as one just added by addTextLabel, is removed so
        // that no invisible object stays behind. One with text is left as it was. Nothing of the
        // object is used after remove.
        if (text.isEmpty()) {
            if (graph)
                graph->stopPaintThread(false);
            remove();
        }
        return 0;
    }
    if (graph)
        graph->stopPaintThread(false);
    text = vstring(record.text.c_str());
    const auto state = [&record](int k) {
        return static_cast<std::uint8_t>(record.states[static_cast<std::size_t>(k)] != 0);
    };
    left = state(0);
    right = state(1);
    centre = state(2);
    box = state(3);
    top = state(4);
    bottom = state(5);
    leftRotated = state(6);
    rightRotated = state(7);
    user = state(8);
    x = newX;
    y = newY;
    // An earlier fixed width is dropped, since the text it belonged to may have changed.
    fixedWidth = 0;
    if (graph)
        changed(*graph);
    // Emptying the text is the way to delete a label from the dialog. The answer is then 0, as for
    // a cancel, so 1 means that the label is still there.
    if (text.isEmpty()) {
        remove();
        return 0;
    }
    return 1;
}

int DrawObj::editDialog()
{
    Graph *owner = parentGraph();
    if (!owner)
        return 0;
    GrShadeRecord record = shadeRecordOf(*this, *owner);
    // The loop ends when setRange accepts the two texts or the user cancels. A refused range shows
    // its error and brings the dialog back.
    for (;;) {
        if (runShadeDialog(*owner, record) != platform::buttonOk)
            return 0;
        owner->stopPaintThread(false);
        takeShadeFields(*this, record);
        if (setRange(vstring(record.startText.c_str()), vstring(record.endText.c_str()), true))
            break;
        showPendingError();
        // Open again on the fields just entered, the range as it was.
        const GrShadeRecord again = shadeRecordOf(*this, *owner);
        // Only the two texts need refreshing; the other fields of the record were just copied into
        // the object and already agree with it.
        record.startText = again.startText;
        record.endText = again.endText;
    }
    changed(*owner);
    return 1;
}

void Graph::addTextLabel(GraphSelection *selection)
{
    if (errorPending())
        return;
    stopPaintThread(false);
    auto made = std::make_unique<GrTextObject>(this, false);
    made->setFontRecord(defaultGraphFont());
    // The label joins the graph before its dialog opens, so the dialog works on a real child and
    // can remove it itself. While it is open the selection points to the new label, which is how
    // the Font button reaches it when this is the pane's selection.
    GraphObject *object = appendChild(std::move(made));
    if (selection)
        selection->selected = object;
    (void)object->editDialog();
    // The selection is cleared in every case, because editDialog may have removed the object it
    // points to.
    if (selection)
        selection->selected = selection->previous = nullptr;
    changed(*this);
}

void Graph::addLineOrShade(GraphSelection *selection)
{
    if (errorPending())
        return;
    Graph *target = this;
    // A selected sub-graph takes the new object only if it lies directly under this graph; any
    // other selection leaves the graph itself as the target.
    if (selection && selection->selected)
        if (Graph *sub = selection->selected->asGraph(); sub && sub->parentGraph() == this)
            target = sub;
    if (!target->isMultiple()) {
        target->stopPaintThread(false);
        auto *object = static_cast<DrawObj *>(target->appendChild(newLineOrShade(*target)));
        // The object was appended before the dialog, so a cancel has to take it out again, with
        // painting stopped around the change.
        if (!object->editDialog()) {
            target->stopPaintThread(false);
            object->removeFromParent();
        }
        changed(*target);
        return;
    }
    const std::vector<Graph *> parts = subgraphs();
    if (parts.empty() || parts.front() == this)
        return;
    // One dialog on a stand-in of the first sub-graph; every sub-graph takes its values.
    Graph &first = *parts.front();
    std::unique_ptr<DrawObj> standIn = newLineOrShade(first);
    GrShadeRecord record = shadeRecordOf(*standIn, first);
    if (runShadeDialog(first, record) != platform::buttonOk)
        return;
    stopPaintThread(false);
    for (Graph *sub : parts) {
        auto object =
            std::make_unique<DrawObj>(sub, record.axis, 0.0, 0.0, record.line != 0, -1, 0, -1.0);
        takeShadeFields(*object, record);
        // Set after takeShadeFields, which has just copied the first sub-graph's flag: each
        // sub-graph must answer for its own axis, as one may show dates and another plain values.
        // The texts are likewise read anew for each.
        object->timeAxis = record.axis == 2 && sub->hasTimeAxis();
        if (!object->setRange(vstring(record.startText.c_str()), vstring(record.endText.c_str()),
                              true)) {
            // This sub-graph gets none; the others go on (a break or lack of memory ends it).
            if (!dropRecoverableError())
                break;
            continue;
        }
        (void)sub->appendChild(std::move(object));
        sub->markModified();
        sub->invalidateLayout();
    }
    changed(*this);
}

void Graph::showAlignDialog()
{
    if (!isMultiple() || errorPending())
        return;
    registerGraphDialogTemplates();
    const int count = static_cast<int>(subgraphs().size());
    const int stored = static_cast<int>(arrangementValues[0]);
    GrAlignRecord record;
    // A stored spacing that is not finite, or that lies within 1e-40 of 1e-37, is shown as 1.25
    // instead of its own figure.
    const auto spacing = [](float value) {
        if (!std::isfinite(value) || std::fabs(value - 1e-37f) < 1e-40f)
            return std::string("1.25");
        return formatNumberInField(value, 0).trimmed().toStdString();
    };
    // A stored column count outside 1 to the number of sub-graphs is not used. The proposal is
    // then the square root cut to a whole number, so 7 graphs start with 2 columns, and both
    // spacings start at 1.25.
    if (stored < 1 || stored > count) {
        record.columns = std::to_string(static_cast<int>(std::sqrt(static_cast<double>(count))));
        record.horizontal = record.vertical = "1.25";
    } else {
        record.columns = std::to_string(stored);
        record.horizontal = spacing(arrangementValues[1]);
        record.vertical = spacing(arrangementValues[2]);
    }
    const int button = executeDialog([&] {
        MultPosDialog dialog(paneOf(this), this, record);
        return dialog.Execute();
    });
    if (button != platform::buttonOk)
        return;
    const std::optional<double> horizontal = numberOf(record.horizontal);
    const std::optional<double> vertical = numberOf(record.vertical);
    // Both spacings must be numbers that fit as graph units before they are cast, since casting a
    // double beyond the range of int is undefined. Otherwise the arrangement stays as it is,
    // without a message.
    if (!horizontal || !vertical || !graphUnitsFit(*horizontal * 100) ||
        !graphUnitsFit(*vertical * 100))
        return;
    // Spacings go on in hundredths of an inch, so "1.25" arrives as 125.
    alignSubgraphs(toInt(vstring(record.columns.c_str()).trimmed().view()),
                   static_cast<int>(*horizontal * 100), static_cast<int>(*vertical * 100));
    changed(*this);
}

bool Graph::askTemplate(vstring &name, bool &copyObjects)
{
    registerGraphDialogTemplates();
    GrTemplateRecord record;
    const int button = executeDialog([&] {
        GRTemplateDialog dialog(paneOf(this), record);
        return dialog.Execute();
    });
    if (button != platform::buttonOk)
        return false;
    name = vstring(record.name.c_str()).trimmed();
    // Only this flag is handed on: false means the options alone, true means texts and shading as
    // well. A blank name answers false just as a cancel does, but by then name and copyObjects
    // have been written, so callers should go by the answer.
    copyObjects = record.copyObjects != 0;
    return !name.isEmpty();
}

} // namespace zolvin
