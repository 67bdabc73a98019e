// graph_options_sheet.cpp: the pages of the "Graph Options" sheet, their templates, the opening and
// closing of the sheet (undo store, Cancel after Apply, the carrying of setting groups into the
// sub-graphs of a multiple graph) and the graph's own entry points to it.
#include "graph/graph_options_sheet.h"

#include "command/command_interpreter.h"
#include "core/dates/sample.h"
#include "core/settings/fonts.h"
#include "core/settings/zolvin_ini.h"
#include "graph/axis_scales.h"
#include "graph/date_axes.h"
#include "graph/graph.h"
#include "graph/graph_dialogs.h"
#include "platform/ui/busy.h"
#include "platform/ui/controls.h"
#include "platform/ui/font_dialog.h"
#include "platform/ui/resources.h"
#include "platform/ui/window.h"
#include "workfile/store/file_specification.h"
#include "workfile/store/work_io_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zolvin {

using platform::Button;
using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::DropDownList;

namespace {

// ---- Templates --------------------------------------------------------------------------------

ControlTemplate item(ControlKind kind, int id, std::string text, int x, int y, int width,
                     int height = 12)
{
    // Callers give a corner plus width and height, and the template wants two corners: list 350 at
    // (6, 16) with size 140 by 70 is stored as {6, 16, 146, 86}. For the drop-down lists the
    // height passed is larger than one text line.
    return {kind, id, std::move(text), {x, y, x + width, y + height}};
}

constexpr ControlKind check = ControlKind::check;
constexpr ControlKind radio = ControlKind::radio;
constexpr ControlKind edit = ControlKind::edit;
constexpr ControlKind list = ControlKind::dropDownList;
constexpr ControlKind label = ControlKind::staticText;
constexpr ControlKind push = ControlKind::pushButton;

// The doubled ampersands in the templates' texts stand for one shown ampersand, and a single one
// marks the access key. This text has none, so the box is reached without a letter of its own.
const char *const applyText = "Apply page to all graphs   ( local options used if unchecked )";

// Every page's size in dialog units: wide enough for the longest texts on one line (the apply
// box, the Metafiles page's label choice).
constexpr platform::Size pageSize{360, 190};

// The apply box and undo button of group index k at the page's foot.
void addGroupControls(DialogTemplate &form, int k)
{
    // The index k has to be the one groupIndex() gives for the page's group bit, because the
    // GrOptPage constructor binds its handlers to 1000 + k and 1020 + k. A page of group bit 16
    // has index 4 and so needs the ids 1004 and 1024, which legendTemplate makes by passing 4.
    // With another k the box and the button would be drawn but reach no handler.
    form.controls.push_back(item(check, 1000 + k, applyText, 6, 174, 290));
    form.controls.push_back(item(push, 1020 + k, "Undo Edits", 306, 172, 50, 14));
}

DialogTemplate typeTemplate()
{
    // The captions 480 and 481 have ids of their own, where other captions use -1, because the
    // page's refresh() greys them together with the controls they describe.
    DialogTemplate form{"OPTIONTYPE", "Type", pageSize, {}};
    auto &c = form.controls;
    c.push_back(item(label, -1, "Basic graph type", 6, 4, 140));
    c.push_back(item(list, 350, "", 6, 16, 140, 70));
    c.push_back(item(label, 480, "Time/Obs graph details", 154, 4, 140));
    c.push_back(item(list, 479, "", 154, 16, 140, 90));
    c.push_back(item(label, 481, "Cumulative graphs", 6, 112, 140));
    c.push_back(item(check, 455, "Stack lines && bars", 12, 126, 130));
    addGroupControls(form, 5);
    return form;
}

DialogTemplate generalTemplate(bool global)
{
    DialogTemplate form{
        global ? "GLOBALOPTIONGENERAL" : "OPTIONGENERAL", "General", pageSize, {}};
    auto &c = form.controls;
    c.push_back(item(label, -1, "Frame size", 6, 4, 100));
    const char *sizes[5] = {"8\" x 2\"", "4\" x 2\"", "4\" x 3\"", "3\" x 3\"", "3\" x 4\""};
    // The ids run from 446 to 450 in the order of the stored frameSize, and Custom follows as 451,
    // so id minus 446 is the value the General page writes into the record. A new size put in the
    // middle would shift the meaning of stored records.
    for (int i = 0; i < 5; ++i)
        c.push_back(item(radio, 446 + i, sizes[i], 12, 16 + 12 * i, 60));
    c.push_back(item(radio, 451, "Custom", 12, 76, 60));
    // Field 453 is the custom height and 454 the custom width; GrOptAttributePage reads and fills
    // them in that pairing and enables them for frameSize 5.
    c.push_back(item(edit, 453, "", 20, 90, 30));
    c.push_back(item(edit, 454, "", 56, 90, 30));
    c.push_back(item(check, 373, "Put graph in &box", 120, 16, 120));
    c.push_back(item(check, 419, "&Indent within Frame", 120, 30, 120));
    c.push_back(item(check, 366, "Use &color if possible", 120, 44, 120));
    c.push_back(item(check, 466, "Yellow background", 120, 58, 120));
    c.push_back(item(label, -1, "Frame Width", 120, 76, 60));
    c.push_back(item(list, 2005, "", 180, 74, 80, 90));
    c.push_back(item(push, 158, "&Font", 120, 110, 50, 14));
    // These buttons exist on the global sheet alone. The handlers on the page are bound in both
    // modes, which does no harm because a command with no control to send it does not arrive.
    if (global) {
        c.push_back(item(push, 1423, "Default &Font", 180, 110, 60, 14));
        c.push_back(item(push, 101, "User added labels", 120, 130, 80, 14));
    }
    addGroupControls(form, 0);
    return form;
}

DialogTemplate scaleTemplate(bool global)
{
    DialogTemplate form{global ? "GLOBALSCALE" : "OPTIONSCALE", "Axes & Scaling", pageSize, {}};
    auto &c = form.controls;
    c.push_back(item(label, -1, "Edit Axis:", 6, 4, 40));
    c.push_back(item(list, 444, "", 50, 2, 130, 60));
    // Id 2005 is the list of series here, while on the General and Lines pages the same id is the
    // line width combo. Ids are looked up within one page, so the reuse works as long as no
    // template holds the id twice.
    c.push_back(item(list, 2005, "", 6, 20, 70, 70));
    c.push_back(item(radio, 430, "&Left", 80, 20, 48));
    c.push_back(item(radio, 440, "Right", 80, 32, 48));
    c.push_back(item(radio, 441, "Bottom", 80, 44, 48));
    c.push_back(item(radio, 442, "Top", 80, 56, 48));
    // This caption, 476, 473, 474 and the button 158 start empty because refresh() writes them
    // with the name of the axis being edited, and for 475 and 476 also by whether that axis shows
    // numbers or dates.
    c.push_back(item(label, 475, "", 130, 20, 160));
    c.push_back(item(list, 470, "", 130, 32, 160, 90));
    c.push_back(item(label, 476, "", 130, 48, 160));
    c.push_back(item(list, 471, "", 130, 60, 160, 90));
    c.push_back(item(label, 477, "Delimiter:", 130, 76, 40));
    c.push_back(item(list, 478, "", 172, 74, 118, 90));
    c.push_back(item(label, 361, "Max:", 130, 92, 30));
    c.push_back(item(edit, 359, "", 162, 90, 60));
    c.push_back(item(label, 362, "Min:", 130, 106, 30));
    c.push_back(item(edit, 360, "", 162, 104, 60));
    c.push_back(item(label, 473, "", 6, 96, 120));
    c.push_back(item(list, 472, "", 6, 108, 110, 60));
    c.push_back(item(check, 422, "&Zero line", 6, 124, 100));
    c.push_back(item(check, 482, "Invert scale", 6, 136, 100));
    c.push_back(item(check, 490, "Allow interval labels", 6, 148, 100));
    c.push_back(item(label, 474, "", 130, 122, 160));
    c.push_back(item(check, 364, "&Grid lines ", 130, 134, 80));
    c.push_back(item(check, 489, "&Show text labels", 210, 134, 80));
    // The crossing of dual scales beside the labels of both axes: the global sheet shows both.
    c.push_back(item(radio, 352, "&No Overlap (no cross)", 130, 148, 104));
    c.push_back(item(radio, 353, "Overlap  (lines cross)", 130, 160, 104));
    c.push_back(item(check, 378, "Label both axes", 238, 148, 110));
    c.push_back(item(label, 379, "Duplicate left && right labels", 238, 160, 118));
    c.push_back(item(push, 158, "", 6, 159, 110, 13));
    addGroupControls(form, 3);
    return form;
}

DialogTemplate legendTemplate(bool multiple)
{
    DialogTemplate form{multiple ? "OPTIONLEGENDMULT" : "OPTIONLEGEND", "Legend", pageSize, {}};
    auto &c = form.controls;
    c.push_back(item(check, 363, "Display legend", 6, 4, 100));
    c.push_back(item(check, 396, "Legend in &Box", 6, 18, 100));
    c.push_back(item(label, 398, "Columns ( A = auto )", 6, 34, 94));
    c.push_back(item(edit, 397, "", 102, 32, 16));
    c.push_back(item(radio, 392, "&Bottom Center", 6, 50, 80));
    c.push_back(item(radio, 390, "Bottom Le&ft", 6, 62, 80));
    c.push_back(item(radio, 391, "Bottom Ri&ght", 6, 74, 80));
    c.push_back(item(radio, 394, "&Left", 6, 86, 80));
    c.push_back(item(radio, 393, "&Right", 6, 98, 80));
    c.push_back(item(radio, 395, "&User: ", 6, 110, 40));
    c.push_back(item(label, -1, "&X", 48, 112, 8));
    c.push_back(item(edit, 428, "", 58, 110, 36));
    c.push_back(item(label, -1, "&Y", 98, 112, 8));
    c.push_back(item(edit, 429, "", 108, 110, 36));
    c.push_back(item(list, 464, "", 150, 4, 140, 100));
    c.push_back(item(edit, 465, "", 150, 110, 140));
    c.push_back(item(push, 158, "&Font", 6, 130, 50, 14));
    addGroupControls(form, 4);
    return form;
}

DialogTemplate linesTemplate()
{
    DialogTemplate form{"OPTIONLINES", "Lines & Symbols", pageSize, {}};
    auto &c = form.controls;
    c.push_back(item(label, -1, "#        Color              B&&W", 6, 4, 150));
    // The list and the combos of this page are placed here by id; GrOptLines::SetupWindow puts its
    // own control objects on 2001 to 2005, so an id changed here must be changed there as well.
    c.push_back(item(list, 2001, "", 6, 16, 150, 114));
    c.push_back(item(radio, 367, "&Auto choice:", 6, 134, 90));
    c.push_back(item(radio, 368, "&Solid always", 6, 146, 90));
    c.push_back(item(radio, 369, "&Pattern always", 6, 158, 90));
    c.push_back(item(label, 443, "", 164, 4, 130));
    c.push_back(item(radio, 370, "&Line only", 164, 18, 100));
    c.push_back(item(radio, 371, "S&ymbol only", 164, 30, 100));
    c.push_back(item(radio, 372, "Line && Sy&mbol", 164, 42, 100));
    c.push_back(item(list, 2002, "", 164, 58, 120, 90));
    c.push_back(item(list, 2003, "", 164, 76, 120, 90));
    c.push_back(item(list, 2005, "", 164, 94, 120, 90));
    c.push_back(item(list, 2004, "", 164, 112, 120, 16));
    addGroupControls(form, 1);
    return form;
}

DialogTemplate barsTemplate()
{
    DialogTemplate form{"OPTIONBARS", "Bars & Pies", pageSize, {}};
    auto &c = form.controls;
    c.push_back(item(list, 2001, "", 6, 4, 150, 120));
    c.push_back(item(radio, 376, "Label &above bar", 6, 130, 80));
    c.push_back(item(radio, 377, "Label &in bar", 6, 142, 80));
    c.push_back(item(radio, 378, "&No bar labels", 6, 154, 80));
    c.push_back(item(check, 413, "Space &Bars", 90, 130, 60));
    c.push_back(item(check, 417, "Label &Pie", 90, 142, 60));
    c.push_back(item(label, 443, "", 164, 4, 130));
    c.push_back(item(list, 2002, "", 164, 20, 120, 90));
    c.push_back(item(list, 2003, "", 164, 40, 120, 90));
    c.push_back(item(list, 2004, "", 164, 60, 120, 16));
    addGroupControls(form, 2);
    return form;
}

DialogTemplate metafileTemplate()
{
    DialogTemplate form{"GLOBALMETAFILE", "Metafiles", pageSize, {}};
    auto &c = form.controls;
    c.push_back(item(radio, 580, "WMF - Windows Metafile (placeable)", 6, 6, 200));
    c.push_back(item(radio, 581, "EMF - Windows Enhanced Metafile", 6, 18, 200));
    c.push_back(item(label, -1, "Labels", 6, 30, 100, 10));
    c.push_back(item(radio, 582, "Kern text for most accurate label placement", 6, 40, 280));
    c.push_back(item(radio, 583,
                     "Keep label as a single block of text so that it can be edited in other "
                     "programs",
                     6, 52, 350));
    c.push_back(item(check, 578, "&Use color in metafile", 6, 74, 200));
    c.push_back(item(check, 584, "Display options dialog on all metafile operations", 6, 88, 260));
    return form;
}

// ---- Helpers ----------------------------------------------------------------------------------

std::string fixedText(const char *field, std::size_t size)
{
    // A fixed field may be filled to its last byte with no terminating zero, so the length is
    // bounded by the field's size instead of being searched for without limit.
    return std::string(field, strnlen(field, size));
}

template <std::size_t N> std::string fixedText(const char (&field)[N])
{
    // The array's size is deduced from its type, so a field whose length changes in the record
    // needs no change at the call. A plain pointer does not match this overload and has to use the
    // one with a size.
    return fixedText(field, N);
}

// The records of the chain from the head, in order.
std::vector<GrAttributes *> chainOf(GrAttributes *head)
{
    // The pointers are borrowed from the chain. They stay valid until a record is destroyed, and
    // their order is right only until the chain is linked anew, so the vector is meant for use on
    // the spot.
    std::vector<GrAttributes *> records;
    for (GrAttributes *r = head; r; r = r->next())
        records.push_back(r);
    return records;
}

// Copies the group from each backup record into the live record at the same place of its chain;
// from the first sub-graph on when subgraphsOnly.
void restoreGroup(GraphSheetState &state, std::uint32_t group, bool subgraphsOnly)
{
    // Records are matched by position, not by identity, so both chains must have the order they
    // had when the sheet opened. Place 0 is the edited graph's own record and the sub-graphs
    // follow: with three sub-graphs there are four records, and subgraphsOnly touches places 1 to
    // 3. The loop stops at the shorter chain.
    const std::vector<GrAttributes *> live = chainOf(state.live);
    const std::vector<GrAttributes *> backup = chainOf(state.backup.get());
    for (std::size_t i = subgraphsOnly ? 1 : 0; i < live.size() && i < backup.size(); ++i)
        live[i]->copyGroups(*backup[i], group);
}

bool isXYKind(int type)
{
    // The two pair types, graphTypeXYPairs and graphTypeScatterPairs, are not counted here.
    // Callers therefore treat them as having no common X series and no numeric bottom axis.
    return type == graphTypeXYLineStored || type == graphTypeXYLine || type == graphTypeScatter;
}

} // namespace

void registerGraphSheetTemplates()
{
    // The initialiser of a function's static runs once, even when several threads arrive together,
    // so opening the sheet again does not register the templates a second time.
    static const bool registered = [] {
        for (const DialogTemplate &form :
             {typeTemplate(), generalTemplate(false), generalTemplate(true), scaleTemplate(false),
              scaleTemplate(true), legendTemplate(false), legendTemplate(true), linesTemplate(),
              barsTemplate(), metafileTemplate()})
            platform::registerDialogTemplate(form);
        return true;
    }();
    (void)registered;
}

std::string seriesLabelText(int number, const std::string &legend, bool none)
{
    // The number is the one shown to the user, counted from 1; with none set, the number and the
    // legend are ignored.
    if (none)
        return "None in this Graph";
    std::string text = "#" + std::to_string(number) + "  " +
                       (legend.empty() ? "Series " + std::to_string(number) : legend);
    // Texts of up to 20 characters are kept whole, longer ones are cut to 18 and get three more,
    // 21 in the end. Number 3 with the legend "Gross domestic product" makes 26 characters and
    // comes out as "#3  Gross domestic ..".
    if (text.size() > 20)
        text = text.substr(0, 18) + " ..";
    return text;
}

// ---- The sheet and the page base ----------------------------------------------------------------

GraphPropertySheet::GraphPropertySheet(platform::Window *parent, GraphSheetState &state)
    : PropertySheet(parent, "Graph Options", !state.global, "GraphOptions"), state_(state)
{
}

GrOptPage::GrOptPage(std::string templateName, GraphSheetState &state, std::uint32_t groupBit)
    : PropertyPage(std::move(templateName)), state_(state), group_(groupBit)
{
    // The ids are derived from the group bit, so a derived page needs no code for its box and
    // button. The handlers are bound before the window exists; they look the controls up by id
    // when they run.
    addCommand(1000 + groupIndex(), [this] { applyBoxClicked(); });
    addCommand(1020 + groupIndex(), [this] { undoEdits(); });
}

int GrOptPage::groupIndex() const
{
    // Turns the one-bit group mask into its bit position, 8 into 3 for instance. Anything that is
    // not one of the six single bits gives 99, whose ids 1099 and 1119 are in none of the
    // templates here, so the box and button helpers then find no control.
    switch (group_) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    case 16:
        return 4;
    case 32:
        return 5;
    default:
        return 99;
    }
}

int GrOptPage::seriesRows() const
{
    // The default is one row for every series of the graph. The Lines and Bars pages override it,
    // because a single graph may draw just some of its series as lines or bars.
    return state_.seriesCount;
}

bool GrOptPage::checked(int id) const
{
    // A control that is missing or is no button reads as unchecked. Code that stores the result
    // therefore must not run for a box its template lacks, or it would write 0 into the record.
    auto *box = dynamic_cast<Button *>(control(id));
    return box && box->isChecked();
}

void GrOptPage::setChecked(int id, bool on)
{
    if (auto *box = dynamic_cast<Button *>(control(id)))
        box->setChecked(on);
}

void GrOptPage::enable(int id, bool on)
{
    // An id without a control is passed over, which lets shared code name controls that not every
    // template contains.
    if (Window *found = control(id))
        found->enableWindow(on);
}

void GrOptPage::show(int id, bool on)
{
    if (Window *found = control(id))
        found->Show(on ? platform::ShowCommand::show : platform::ShowCommand::hide);
}

std::string GrOptPage::fieldText(int id) const
{
    auto *field = dynamic_cast<platform::Control *>(control(id));
    // A missing control and an empty field both give an empty string, so a caller cannot tell them
    // apart from the result.
    return field ? field->text() : std::string();
}

void GrOptPage::setFieldText(int id, const std::string &text)
{
    // An edit field is tried first so that it is filled through its own setter; captions, check
    // boxes and push buttons take the second branch. That is how the scale page can rename the box
    // 422 and the button 158.
    if (auto *field = dynamic_cast<platform::Edit *>(control(id)))
        field->setFieldText(text);
    else if (auto *shown = dynamic_cast<platform::Control *>(control(id)))
        shown->setText(text);
}

void GrOptPage::onControl(int id, std::function<void()> action)
{
    // The handler changes the record and the refresh() after it redraws the page from the record,
    // so handlers need not touch other controls. Since refresh() also rewrites the edit fields, an
    // action that must keep text just typed has to call readFields() first. Handlers that should
    // not be followed by a refresh are bound with addCommand instead.
    addCommand(id, [this, action = std::move(action)] {
        action();
        refresh();
    });
}

bool GrOptPage::SetupWindow()
{
    if (!PropertyPage::SetupWindow())
        return false;
    // The group has one bit in the low byte of applyFlags and a second one eight places higher:
    // group 4 uses 0x004 and 0x400. markPageEdited() sets both and this line and undoEdits() clear
    // both; propagateAttributes() reads the low six.
    record().applyFlags &= ~(group_ | group_ << 8);
    setChecked(applyBoxId(), false);
    // Without sub-graphs there is nothing to carry settings into, so the box is hidden, although
    // its flag is still kept by markPageEdited().
    if (!state_.multiple)
        show(applyBoxId(), false);
    enable(undoButtonId(), false);
    // The order matters: setUp() fills the combos with their rows, and refresh() then selects rows
    // in them from the record.
    setUp();
    refresh();
    return true;
}

void GrOptPage::SetActive()
{
    // The sheet is told of a change on the first activation and again on the first one after an
    // Apply, because Apply() clears active_. Leaving the page and returning does not report again.
    if (!active_)
        if (platform::PropertySheet *owner = sheet())
            owner->pageChanged();
    active_ = true;
    refresh();
}

bool GrOptPage::KillActive()
{
    // Fields are read into the record before another page shows, since pages share the record and
    // the other page's handlers may lay the graph out from it. The result is true in every case,
    // so typed text does not hold the user on the page.
    readFields();
    return true;
}

void GrOptPage::exchange(platform::Transfer &transfer)
{
    // Just the direction from the controls is handled here; the way to the controls is refresh(),
    // which SetupWindow() and SetActive() call.
    if (transfer.direction() == platform::Transfer::Direction::fromControls)
        readFields();
}

void GrOptPage::markPageEdited()
{
    // An edit switches apply-to-all on for the group, so on a multiple graph it goes to every
    // sub-graph unless the user clears the box afterwards. Calling this again for the same edit
    // changes nothing more, so handlers and readFields() may both call it.
    record().applyFlags |= group_ | group_ << 8;
    setChecked(applyBoxId(), true);
    if (state_.graph)
        state_.graph->invalidateLayout();
    enable(undoButtonId(), true);
}

void GrOptPage::Apply()
{
    // Fields come first because readFields() can mark the page edited, and propagateAttributes()
    // copies just the groups whose flag is set by then.
    readFields();
    // Without a window (a sheet run by a script) the sub-graphs still take the
    // flagged groups, so that what Apply shows is what OK keeps.
    if (state_.graph) {
        state_.graph->propagateAttributes();
        state_.graph->invalidateLayout();
        if (state_.window)
            state_.window->invalidate();
    }
    // The next SetActive() then reports a change to the sheet again.
    active_ = false;
}

void GrOptPage::QueryCancel()
{
    // The flag lives on the sheet because showGraphOptionsSheet() tests it after Execute() has
    // returned and turns the outcome into Cancel whatever the answer was.
    if (auto *owner = dynamic_cast<GraphPropertySheet *>(sheet()))
        owner->cancelled = true;
}

void GrOptPage::applyBoxClicked()
{
    // Clearing the box gives the sub-graphs their settings from the opening back, since an earlier
    // Apply may already have overwritten them; the graph's own record keeps the edit. Setting the
    // box copies nothing at once: that happens in propagateAttributes() on Apply or OK.
    const bool on = checked(applyBoxId());
    record().setApplyFlag(group_, on);
    if (!on && state_.multiple)
        restoreGroup(state_, group_, true);
    if (state_.graph)
        state_.graph->invalidateLayout();
}

void GrOptPage::undoEdits()
{
    // The group goes back to what it was at opening, its apply-to-all flag
    // included: OK after Undo leaves every sub-graph's own settings.
    restoreGroup(state_, group_, false);
    record().applyFlags &= ~(group_ | group_ << 8);
    setChecked(applyBoxId(), false);
    enable(undoButtonId(), false);
    // The edit fields are rewritten from the restored record. If they kept the undone text, the
    // next readFields() would find a difference and bring the edit back.
    refresh();
    if (state_.graph)
        state_.graph->invalidateLayout();
}

void GrOptSerSelectPage::selectRow(int row)
{
    // A list without a selection reports a negative row, which becomes row 0. With no rows at all
    // current_ is null, and the handlers that use it test for that. The pages call this at the
    // start of refresh(), so the pointer is looked up anew after the record was restored or
    // changed.
    selected_ = std::max(0, row);
    current_ = seriesRows() > 0 ? record().seriesEntry(entryOfRow(selected_), true) : nullptr;
    updateSeriesLabel();
}

void GrOptSerSelectPage::updateSeriesLabel()
{
    // The Lines and Bars templates have the caption 443, the Legend and Axes templates do not; for
    // those the update ends here.
    if (!control(443))
        return;
    if (!current_ || seriesRows() == 0) {
        setFieldText(443, seriesLabelText(0, {}, true));
        return;
    }
    // Rows count from 0 and the shown number from 1. On the Lines page the row can differ from the
    // series' entry in the record, so the number is the place in the list and not the entry.
    setFieldText(443, seriesLabelText(selected_ + 1, current_->legendText.toStdString(), false));
}

// ---- Type page --------------------------------------------------------------------------------

namespace {

// The order is that of the rows of the details list and of the names in refresh(), so the three
// must change together. The first three types work with one series and are the ones offered when
// the graph has fewer than two.
const int detailTypes[7] = {graphTypeLine,         graphTypeBar,        graphTypeSpike,
                            graphTypeMixedBarLine, graphTypeMixedSpike, graphTypeErrorBar,
                            graphTypeHighLow};

// The record has a single graphType, which this page shows as two lists: the basic kind, and the
// detail that applies to time or observation plots. The two handlers translate a chosen row back
// into a type, and refresh() rebuilds both lists because the offered rows depend on the number of
// series.
class GrOptTypePage final : public GrOptPage {
public:
    explicit GrOptTypePage(GraphSheetState &state)
        : GrOptPage("OPTIONTYPE", state, attributeGroupType)
    {
        // Both choosers call refresh() themselves once a choice is taken, so they are bound
        // without the extra refresh that onControl would add.
        addCommand(350, [this] { basicChosen(); });
        addCommand(479, [this] { detailChosen(); });
        onControl(455, [this] {
            record().stacked = checked(455) ? 1 : 0;
            markPageEdited();
        });
    }

    void refresh() override
    {
        auto *basic = dynamic_cast<DropDownList *>(control(350));
        auto *detail = dynamic_cast<DropDownList *>(control(479));
        if (!basic || !detail)
            return;
        const int n = state_.seriesCount;
        const int type = record().graphType;
        basic->clear();
        // A special graph has a type that no row describes, so the list holds one fixed entry and
        // is locked; basicChosen() tests the same field before it stores anything.
        if (record().specialKind != 0) {
            basic->addItem("Special");
            basic->select(0);
            basic->enableWindow(false);
        } else {
            basic->enableWindow(true);
            basic->addItem("Time/Observation Plot");
            // Data in pairs needs at least two X-Y pairs, thus four series. With two or three
            // series that row is left out and Pie Chart moves from row 3 to row 2, a shift that
            // basicIndex() and basicChosen() must both follow.
            if (n >= 4) {
                basic->addItem("X-Y Graph - (one X, multiple Y's)");
                basic->addItem("X-Y Graph - (data in X-Y pairs)");
                basic->addItem("Pie Chart");
            } else if (n >= 2) {
                basic->addItem("X-Y Graph");
                basic->addItem("Pie Chart");
            }
            // The cap covers a stored type that the present number of series does not offer. A pie
            // type with one series gives index 2 while the list has one row, so row 0 is selected.
            basic->select(
                std::min(basicIndex(type, n), static_cast<int>(basic->items().size()) - 1));
        }
        const bool timeObs = record().specialKind == 0 && basicIndex(type, n) == 0;
        detail->clear();
        static const char *const names[7] = {
            "Line & Symbol",      "Bar",       "Spike & Symbol",       "Mixed Bar & Line",
            "Mixed Spike & Line", "Error Bar", "High-Low (Open-Close)"};
        for (int i = 0; i < (n < 2 ? 3 : 7); ++i)
            detail->addItem(names[i]);
        // Stays -1 for types that have no detail row, such as a pie; nothing is then selected and
        // lastDetail_ keeps its earlier value.
        int shown = -1;
        for (int i = 0; i < 7; ++i)
            if (detailTypes[i] == type)
                shown = i;
        // Stacking is shown by the box 455, so the stacked types and the bar variant appear under
        // their plain row, Bar or Line & Symbol.
        if (type == graphTypeStackedBar || type == graphTypeBarVariant)
            shown = 1;
        if (type == graphTypeStackedLine)
            shown = 0;
        // The size test matters with one series: an error bar graph has row 5, but the list then
        // holds three rows.
        if (shown >= 0 && shown < static_cast<int>(detail->items().size()))
            detail->select(shown);
        // Remembers the detail behind the basic row. A user who goes from Spike & Symbol to Pie
        // Chart and back to Time/Observation Plot gets spikes again.
        if (shown >= 0)
            lastDetail_ = detailTypes[shown];
        detail->enableWindow(timeObs);
        enable(480, timeObs);
        setChecked(455, record().stacked != 0);
        // One series of an X-Y graph is the X values and cannot be stacked, so such a graph needs
        // three series (3 - 1 = 2) where a line or bar graph needs two. Spikes, mixed types, pies
        // and pairs leave the box greyed.
        const int xSeries = isXYKind(type) ? 1 : 0;
        const bool stackable =
            n - xSeries >= 2 &&
            (isXYKind(type) || type == graphTypeLine || type == graphTypeStackedLine ||
             type == graphTypeBar || type == graphTypeStackedBar);
        enable(455, stackable);
        enable(481, stackable);
    }

    // The row of the basic list for the type: 0 time/observation, then X-Y,
    // pairs and pie (moved up by one with fewer than 4 series).
    static int basicIndex(int type, int n)
    {
        int row = 0;
        if (isXYKind(type))
            row = 1;
        else if (type == graphTypeXYPairs || type == graphTypeScatterPairs)
            row = 2;
        else if (type == graphTypePie)
            row = 3;
        // A pie with three series goes from 3 to 2, with five it stays at 3. A pairs type on fewer
        // than four series falls on row 1, the plain X-Y row.
        if (n < 4 && row >= 2)
            --row;
        return row;
    }

private:
    void basicChosen()
    {
        auto *basic = dynamic_cast<DropDownList *>(control(350));
        if (!basic || record().specialKind != 0)
            return;
        int row = basic->selected();
        if (row < 0)
            return;
        // The reverse of the shift in basicIndex(): with three series, row 2 is Pie Chart and
        // becomes 3 before the table is read.
        if (state_.seriesCount < 4 && row >= 2)
            ++row;
        static const int basics[4] = {0, graphTypeXYLineStored, graphTypeXYPairs, graphTypePie};
        // Row 0 takes the remembered detail type, so the 0 at the head of the table is a filler
        // that is not used as a type.
        record().setGraphType(row == 0 ? lastDetail_ : basics[row]);
        if (state_.graph)
            state_.graph->normaliseSeriesAxes(false, -1);
        markPageEdited();
        refresh();
    }

    void detailChosen()
    {
        auto *detail = dynamic_cast<DropDownList *>(control(479));
        if (!detail || detail->selected() < 0)
            return;
        const int type = detailTypes[detail->selected()];
        lastDetail_ = type;
        // Picking the type that is already stored does not count as an edit, so the flags stay
        // clear and Undo stays disabled. For a stacked bar the shown Bar row stands for another
        // stored type, and picking it does call setGraphType().
        if (record().graphType != type) {
            record().setGraphType(type);
            markPageEdited();
        }
        refresh();
    }

    // Starts as a line graph, the type used when the sheet opened on an X-Y graph or a pie and the
    // user then chooses the time or observation plot.
    int lastDetail_ = graphTypeLine;
};

// ---- General page -----------------------------------------------------------------------------

class GrOptAttributePage final : public GrOptPage {
public:
    explicit GrOptAttributePage(GraphSheetState &state)
        : GrOptPage(state.global ? "GLOBALOPTIONGENERAL" : "OPTIONGENERAL", state,
                    attributeGroupFrame)
    {
        // The sixth button, 451, is Custom and stores 5. The comparison with the stored size keeps
        // a second click on the same button from marking the page edited.
        for (int i = 0; i < 6; ++i)
            onControl(446 + i, [this, i] {
                if (checked(446 + i) && record().frameSize != i) {
                    record().frameSize = static_cast<std::uint8_t>(i);
                    markPageEdited();
                }
            });
        // Binds a box to a byte of the record through a member pointer. The inner lambda copies id
        // and field, because this helper and its parameters are gone when the command comes.
        const auto flag = [this](int id, std::uint8_t BaseGrAttributes::*field) {
            onControl(id, [this, id, field] {
                record().*field = checked(id) ? 1 : 0;
                markPageEdited();
            });
        };
        flag(373, &BaseGrAttributes::boxed);
        flag(419, &BaseGrAttributes::indent);
        flag(366, &BaseGrAttributes::useColour);
        flag(466, &BaseGrAttributes::yellowBackground);
        // The handler is bound before SetupWindow() creates the combo, so it reads width_ when it
        // runs and tests it first.
        onControl(2005, [this] {
            if (width_ && width_->selected() >= 0) {
                record().frameWidthIndex = static_cast<std::uint8_t>(width_->selected());
                markPageEdited();
            }
        });
        // The font edited here is the sheet's working copy, not part of the record, so Undo Edits
        // does not take it back. On OK the global sheet hands it to setDefaultGraphFont(); Cancel
        // simply drops it.
        addCommand(1423, [this] { chooseFont(state_.workingFont); });
        addCommand(158, [this] { chooseFont(state_.workingFont); });
    }

    void refresh() override
    {
        for (int i = 0; i < 6; ++i)
            setChecked(446 + i, record().frameSize == i);
        // The two size fields are filled in every case but can be typed in for frameSize 5 alone,
        // so a custom size survives a change to a fixed one and back.
        const bool custom = record().frameSize == 5;
        setFieldText(453, fixedText(record().customHeight));
        setFieldText(454, fixedText(record().customWidth));
        enable(453, custom);
        enable(454, custom);
        setChecked(373, record().boxed != 0);
        setChecked(419, record().indent != 0);
        setChecked(366, record().useColour != 0);
        setChecked(466, record().yellowBackground != 0);
        // setUp() fills ten rows, so a larger stored index is shown as the last row, 9; the record
        // itself is not altered by this.
        if (width_)
            width_->select(std::min<int>(record().frameWidthIndex, 9));
    }

protected:
    bool SetupWindow() override
    {
        // The combo must exist before the base SetupWindow() runs, because that calls setUp(),
        // which uses width_ without a test.
        width_ = new LWidthCombo(this, 2005);
        return GrOptPage::SetupWindow();
    }
    void setUp() override { width_->fill(10, 18); }
    void readFields() override
    {
        const std::string height = fieldText(453), width = fieldText(454);
        // Both fields are stored together when either differs. Comparing first keeps a mere visit
        // to the page from setting the group's flags, which would send the whole group to the
        // sub-graphs on OK.
        if (height != fixedText(record().customHeight) ||
            width != fixedText(record().customWidth)) {
            setFixedText(record().customHeight, height);
            setFixedText(record().customWidth, width);
            markPageEdited();
        }
    }

private:
    void chooseFont(platform::LogicalFont &font);

    LWidthCombo *width_ = nullptr;
};

// ---- Lines page -------------------------------------------------------------------------------

class GrOptLines final : public GrOptSerSelectPage {
public:
    explicit GrOptLines(GraphSheetState &state)
        : GrOptSerSelectPage("OPTIONLINES", state, attributeGroupLines)
    {
        // The list writes no selection by itself: the row is read from it here, and selectRow()
        // points current_ at the series that the other controls of the page then edit.
        onControl(2001, [this] { selectRow(list_->selected()); });
        // Both flags are written for each choice: Auto gives 0 and 0, Solid 1 and 0, Pattern 0 and
        // 1. After a choice here the two are therefore not set together.
        for (int i = 0; i < 3; ++i)
            onControl(367 + i, [this, i] {
                if (!checked(367 + i))
                    return;
                record().solidAlways = i == 1;
                record().patternAlways = i == 2;
                markPageEdited();
            });
        // The indices give line and symbol as follows: 0 is line without symbol, 1 symbol without
        // line, 2 both.
        for (int i = 0; i < 3; ++i)
            onControl(370 + i, [this, i] {
                if (!current_ || !checked(370 + i))
                    return;
                setLineAndSymbol(i != 1, i != 0);
                markPageEdited();
            });
        onControl(2002, [this] {
            if (!current_ || pattern_->selected() < 0)
                return;
            // The low seven bits hold the pattern and the top bit hides the line. Choosing pattern
            // 5 with 0x83 stored gives 0x85, and because the line was hidden, the next step shows
            // line and symbol, leaving 0x05. Without that step the chosen pattern would not be
            // seen.
            current_->lineByte = static_cast<std::uint8_t>((current_->lineByte & 0x80) |
                                                           (pattern_->selected() & 0x7F));
            if (current_->lineByte & 0x80)
                setLineAndSymbol(true, true);
            markPageEdited();
        });
        onControl(2003, [this] {
            if (!current_ || symbol_->selected() < 0)
                return;
            // Works like the pattern above, with the byte's top bit hiding the symbol: picking a
            // symbol for a line-only series switches it to line and symbol.
            current_->symbolByte = static_cast<std::uint8_t>((current_->symbolByte & 0x80) |
                                                             (symbol_->selected() & 0x7F));
            if (current_->symbolByte & 0x80)
                setLineAndSymbol(true, true);
            markPageEdited();
        });
        onControl(2005, [this] {
            if (!current_ || width_->selected() < 0)
                return;
            current_->widthIndex = static_cast<std::uint8_t>(width_->selected());
            markPageEdited();
        });
    }

    int seriesRows() const override
    {
        // The count has to agree with the list that entryOfRow() maps, as the rows of a single
        // graph are its line series alone. A multiple graph or the defaults offer the full number
        // of series, since there the graph object cannot speak for each sub-graph.
        return state_.graph && !state_.multiple ? state_.graph->lineSeriesCount()
                                                : state_.seriesCount;
    }

    void refresh() override
    {
        // Comes before the list is filled, so that current_ and the caption belong to the record
        // as it is now, after an undo too.
        selectRow(selected_);
        list_->fill(seriesRows(), 24);
        list_->select(seriesRows() > 0 ? selected_ : -1);
        setChecked(367, !record().solidAlways && !record().patternAlways);
        setChecked(368, record().solidAlways != 0);
        // If a stored record has both flags set, Solid wins, so one of the three buttons is on in
        // every case.
        setChecked(369, record().patternAlways != 0 && !record().solidAlways);
        const bool any = current_ != nullptr;
        for (int id : {370, 371, 372, 2002, 2003, 2004, 2005})
            enable(id, any);
        if (!any)
            return;
        const bool line = (current_->lineByte & 0x80) == 0;
        const bool symbols = (current_->symbolByte & 0x80) == 0;
        setChecked(370, line && !symbols);
        setChecked(371, symbols && !line);
        // Equal bits select Line & Symbol. That includes a record with both bits hidden, which no
        // button describes exactly.
        setChecked(372, line == symbols);
        // The mask removes the hide bit before the index is used, and the cap keeps it within the
        // ten patterns and twelve symbols that setUp() fills.
        pattern_->select(std::min(current_->lineByte & 0x7F, 9));
        symbol_->select(std::min(current_->symbolByte & 0x7F, 11));
        width_->select(std::min<int>(current_->widthIndex, 9));
        // The list and the colour combo read the record and current_ through pointers, so a
        // changed value does not reach them as a new selection and they have to be repainted.
        list_->invalidate();
        colour_->invalidate();
    }

protected:
    bool SetupWindow() override
    {
        // The lists and combos receive the addresses of selected_ and current_, not their values,
        // and so follow later selections by themselves. Those members must keep their place while
        // the controls live.
        list_ = new LineDisplayList(this, 2001, state_.live, &selected_);
        pattern_ = new LPatCombo(this, 2002);
        symbol_ = new LSymbolCombo(this, 2003, &current_);
        colour_ = new LColorCombo(this, 2004, &current_, false);
        // The colour combo has no command handler on this page; it reports a changed colour
        // through this callback, which marks the page without a full refresh.
        colour_->setEdited([this] { markPageEdited(); });
        width_ = new LWidthCombo(this, 2005);
        return GrOptSerSelectPage::SetupWindow();
    }
    void setUp() override
    {
        pattern_->fill(10, 14);
        symbol_->fill(12, 16);
        // The combo has a single row, selected once here; it shows the colour of the current
        // series instead of offering a list.
        colour_->fill(1, 18);
        colour_->select(0);
        width_->fill(10, 18);
    }
    // A row counts the listed line series and the record counts all entries, so the row is
    // translated. Using it directly would edit the wrong series as soon as a bar series stands
    // before a line series.
    int entryOfRow(int row) const override { return LineDisplayList::entryOfRow(record(), row); }

private:
    // The no-line and no-symbol bits: both shown when line == symbols == true.
    void setLineAndSymbol(bool line, bool symbols)
    {
        // The bits mean hidden, so true clears 0x80. The low seven bits are kept, which brings the
        // earlier pattern or symbol back when it is shown again: 0x03 hidden is 0x83, and shown
        // again 0x03. Callers must have a current series.
        current_->lineByte =
            static_cast<std::uint8_t>((current_->lineByte & 0x7F) | (line ? 0 : 0x80));
        current_->symbolByte =
            static_cast<std::uint8_t>((current_->symbolByte & 0x7F) | (symbols ? 0 : 0x80));
    }

    LineDisplayList *list_ = nullptr;
    LPatCombo *pattern_ = nullptr;
    LSymbolCombo *symbol_ = nullptr;
    LColorCombo *colour_ = nullptr;
    LWidthCombo *width_ = nullptr;
};

// ---- Bars page --------------------------------------------------------------------------------

class GrOptBars final : public GrOptSerSelectPage {
public:
    explicit GrOptBars(GraphSheetState &state)
        : GrOptSerSelectPage("OPTIONBARS", state, attributeGroupBars)
    {
        onControl(2001, [this] { selectRow(list_->selected()); });
        // Each pair holds the flags for above and inside, in the order of the ids 376 to 378. The
        // values are copied into the handlers, since the table ends with the constructor.
        const int labels[3][2] = {{1, 0}, {0, 1}, {0, 0}};
        for (int i = 0; i < 3; ++i)
            onControl(376 + i, [this, i, above = labels[i][0], inside = labels[i][1]] {
                if (!checked(376 + i))
                    return;
                record().barLabelAbove = static_cast<std::uint8_t>(above);
                record().barLabelInside = static_cast<std::uint8_t>(inside);
                markPageEdited();
            });
        onControl(413, [this] {
            record().spaceBars = checked(413) ? 1 : 0;
            markPageEdited();
        });
        onControl(417, [this] {
            record().pieLabels = checked(417) ? 1 : 0;
            markPageEdited();
        });
        onControl(2002, [this] {
            if (!current_ || shade_->selected() < 0)
                return;
            // The row number is the stored shade, 0 to 14 for the fifteen rows of setUp(). The
            // hatch below is stored the same way, with seven rows.
            current_->greyShade = static_cast<std::uint8_t>(shade_->selected());
            markPageEdited();
        });
        onControl(2003, [this] {
            if (!current_ || hatch_->selected() < 0)
                return;
            current_->hatch = static_cast<std::uint8_t>(hatch_->selected());
            markPageEdited();
        });
    }

    int seriesRows() const override
    {
        // As on the Lines page, a single graph lists just the series it draws as bars, and the
        // multiple graph and the defaults use the sheet's full count.
        return state_.graph && !state_.multiple ? state_.graph->barSeriesCount()
                                                : state_.seriesCount;
    }

    void refresh() override
    {
        selectRow(selected_);
        list_->fill(seriesRows(), 30);
        list_->select(seriesRows() > 0 ? selected_ : -1);
        setChecked(376, record().barLabelAbove != 0);
        // Above takes precedence when both flags are stored, so exactly one of the three buttons
        // is on for any combination.
        setChecked(377, record().barLabelInside != 0 && !record().barLabelAbove);
        setChecked(378, !record().barLabelAbove && !record().barLabelInside);
        setChecked(413, record().spaceBars != 0);
        setChecked(417, record().pieLabels != 0);
        const bool any = current_ != nullptr;
        for (int id : {2002, 2003, 2004})
            enable(id, any);
        if (!any)
            return;
        // Larger stored values show as the last row, 14 for shades and 6 for hatches. This point
        // is reached with a current series only, because of the return before it.
        shade_->select(std::min<int>(current_->greyShade, 14));
        hatch_->select(std::min<int>(current_->hatch, 6));
        list_->invalidate();
        colour_->invalidate();
    }

protected:
    bool SetupWindow() override
    {
        // As on the Lines page, the controls are made before the base SetupWindow(), whose calls
        // to setUp() and refresh() use them.
        list_ = new BarDisplayList(this, 2001, state_.live, &selected_);
        shade_ = new LGrayShadeCombo(this, 2002);
        hatch_ = new LHatchCombo(this, 2003, &current_);
        colour_ = new LColorCombo(this, 2004, &current_, true);
        colour_->setEdited([this] { markPageEdited(); });
        return GrOptSerSelectPage::SetupWindow();
    }
    void setUp() override
    {
        shade_->fill(15, 14);
        hatch_->fill(7, 24);
        colour_->fill(1, 18);
        colour_->select(0);
    }

private:
    BarDisplayList *list_ = nullptr;
    LGrayShadeCombo *shade_ = nullptr;
    LHatchCombo *hatch_ = nullptr;
    LColorCombo *colour_ = nullptr;
};

// ---- Legend page ------------------------------------------------------------------------------

class GrOptLegend final : public GrOptSerSelectPage {
public:
    explicit GrOptLegend(GraphSheetState &state)
        : GrOptSerSelectPage(state.global || state.multiple ? "OPTIONLEGENDMULT" : "OPTIONLEGEND",
                             state, attributeGroupLegend)
    {
        onControl(464, [this] {
            // The text in field 465 belongs to the series being left, and current_ still points at
            // it. Read after selectRow(), it would overwrite the legend of the newly chosen
            // series.
            readLegendText();
            selectRow(list_->selected());
        });
        onControl(363, [this] {
            record().legendShown = checked(363) ? 1 : 0;
            markPageEdited();
        });
        onControl(396, [this] {
            record().legendSettings.legendInBox = checked(396) ? 1 : 0;
            markPageEdited();
        });
        // The place in this table is the stored legendPosition and the value is the button's id,
        // in an order that is not that of the ids: 392, Bottom Center, is 0 and 393, Right, is 4.
        // refresh() has the same table, and the two must stay equal.
        const int positions[6] = {392, 390, 391, 394, 393, 395};
        for (int p = 0; p < 6; ++p)
            onControl(positions[p], [this, p, id = positions[p]] {
                if (checked(id) && record().legendSettings.legendPosition != p) {
                    record().legendSettings.legendPosition = p;
                    markPageEdited();
                }
            });
        // The font dialog works on the record's own text font, so unlike the General page's font
        // it is part of the edited record.
        addCommand(158, [this] { chooseFont(); });
    }

    void refresh() override
    {
        selectRow(selected_);
        list_->fill(state_.seriesCount, 14);
        list_->select(state_.seriesCount > 0 ? selected_ : -1);
        const LegendPosition &l = record().legendSettings;
        setChecked(363, record().legendShown != 0);
        setChecked(396, l.legendInBox != 0);
        setFieldText(397, fixedText(l.legendColumns));
        const int positions[6] = {392, 390, 391, 394, 393, 395};
        for (int p = 0; p < 6; ++p)
            setChecked(positions[p], l.legendPosition == p);
        setFieldText(428, fixedText(l.legendXText));
        setFieldText(429, fixedText(l.legendYText));
        // The coordinates matter for position 5, User, and are greyed for the fixed positions;
        // their texts stay in the record.
        enable(428, l.legendPosition == 5);
        enable(429, l.legendPosition == 5);
        // For X-Y graphs the position, the box and the columns cannot be changed here, while the
        // legend's display and its texts still can.
        const bool xy = isXYKind(record().graphType);
        for (int id : positions)
            enable(id, !xy);
        for (int id : {396, 397, 398})
            enable(id, !xy);
        setFieldText(465, current_ ? current_->legendText.toStdString() : std::string());
        enable(465, current_ != nullptr);
        list_->invalidate();
    }

protected:
    bool SetupWindow() override
    {
        (void)new platform::Edit(this, 397, 2);
        (void)new platform::Edit(this, 428, 8);
        (void)new platform::Edit(this, 429, 8);
        (void)new platform::Edit(this, 465, 126);
        // Takes the address of selected_, as on the Lines page. It is made before the base
        // SetupWindow(), whose refresh() fills the list.
        list_ = new LegendDisplayList(this, 464, state_.live, &selected_);
        return GrOptSerSelectPage::SetupWindow();
    }
    void readFields() override
    {
        LegendPosition &l = record().legendSettings;
        std::string columns = fieldText(397);
        const char c = columns.empty() ? 'A' : columns[0];
        // The first character decides: 1 to 9 stand as they are and anything else becomes A. So
        // "12" gives "1", while "0", "x" and an empty field give "A".
        const std::string normal(1, c >= '1' && c <= '9' ? c : 'A');
        if (normal != fixedText(l.legendColumns)) {
            setFixedText(l.legendColumns, normal);
            markPageEdited();
        }
        // Writes the accepted value back, so the field shows what was kept even when the record
        // did not change.
        setFieldText(397, normal);
        const std::string x = fieldText(428), y = fieldText(429);
        if (x != fixedText(l.legendXText) || y != fixedText(l.legendYText)) {
            setFixedText(l.legendXText, x);
            setFixedText(l.legendYText, y);
            markPageEdited();
        }
        readLegendText();
    }

private:
    void readLegendText()
    {
        if (!current_)
            return;
        // The cut at 126 characters matches the limit given to the edit field. It comes before the
        // comparison, so that the text compared is the text that would be stored.
        std::string text = fieldText(465).substr(0, 126);
        if (text != current_->legendText.toStdString()) {
            current_->legendText = vstring(std::string_view(text));
            markPageEdited();
            // The legend text also appears in the rows of the series list, which has to be
            // repainted because its selection did not change.
            list_->invalidate();
        }
    }
    void chooseFont();

    LegendDisplayList *list_ = nullptr;
};

// ---- Axes and scaling page --------------------------------------------------------------------

class GrOptScalePage final : public GrOptSerSelectPage {
public:
    GrOptScalePage(GraphSheetState &state, int axis)
        : GrOptSerSelectPage(state.global ? "GLOBALSCALE" : "OPTIONSCALE", state,
                             attributeGroupScales),
          axis_(axis)
    {
        onControl(2005, [this] {
            // The axis fields do not depend on the series, but the refresh after this handler
            // would replace typed text with the record's, so it is stored first.
            readFields();
            selectRow(list_->selected());
        });
        // The index is the stored axis number: 0 left, 1 right, 2 bottom, 3 top.
        const int axisRadios[4] = {430, 440, 441, 442};
        for (int a = 0; a < 4; ++a)
            onControl(axisRadios[a], [this, a, id = axisRadios[a]] {
                if (!current_ || !checked(id))
                    return;
                // Must come before axis_ changes: readFields() stores the fields into the settings
                // of axis_, and the fields still show the old axis.
                readFields();
                current_->axisRequested = static_cast<std::uint8_t>(a);
                current_->axisInUse = static_cast<std::uint8_t>(a);
                // The choice is first stored as wanted and as used; the graph then gets the chance
                // to adjust the series' axes to its type, with the entry just changed as the one
                // to start from.
                if (state_.graph)
                    state_.graph->normaliseSeriesAxes(true, entryOfRow(selected_));
                // Bottom and top share the third block of axis settings, so 3 becomes 2. The page
                // then shows the axis the series was moved to.
                axis_ = std::min(a, 2);
                markPageEdited();
            });
        onControl(444, [this] {
            auto *axes = dynamic_cast<DropDownList *>(control(444));
            if (axes && axes->selected() >= 0) {
                // The typed limits belong to the axis shown so far and are stored before axis_
                // moves; the refresh that follows fills the fields for the new axis.
                readFields();
                axis_ = axes->selected();
            }
        });
        onControl(470, [this] { chosen(470); });
        onControl(471, [this] { chosen(471); });
        onControl(472, [this] { chosen(472); });
        onControl(478, [this] { chosen(478); });
        onControl(482, [this] {
            // The box is hidden for a date axis, and the test keeps a command from altering the
            // third block's invert flag in that state.
            if (!dateMode()) {
                record().axis[axis_].invert = checked(482) ? 1 : 0;
                markPageEdited();
            }
        });
        onControl(352, [this] {
            record().dualScaleCrossing = 0;
            markPageEdited();
        });
        onControl(353, [this] {
            record().dualScaleCrossing = 1;
            markPageEdited();
        });
        onControl(378, [this] {
            record().labelBothAxes = checked(378) ? 1 : 0;
            markPageEdited();
        });
        // These four boxes are bound without a refresh. Their values reach the record later
        // through readFields(), and a refresh now would set the boxes back to the record's old
        // values before they were read.
        for (int id : {422, 490, 364, 489})
            addCommand(id, [this] { markPageEdited(); });
    }

    int axis() const { return axis_; }

    void refresh() override
    {
        selectRow(selected_);
        list_->fill(state_.seriesCount, 14);
        list_->select(state_.seriesCount > 0 ? selected_ : -1);
        const bool xy = isXYKind(record().graphType);
        const int axisRadios[4] = {430, 440, 441, 442};
        for (int a = 0; a < 4; ++a) {
            // The buttons show the axis that was asked for, which may differ from axisInUse after
            // the graph has adjusted it. The test for two scales further down goes by axisInUse.
            setChecked(axisRadios[a], current_ && current_->axisRequested == a);
            enable(axisRadios[a], current_ != nullptr);
        }
        show(441, xy);
        show(442, xy);
        auto *axes = dynamic_cast<DropDownList *>(control(444));
        axes->clear();
        axes->addItem("Left Axis and Scale");
        axes->addItem("Right Axis and Scale");
        axes->addItem(xy ? "Top/Bottom Axis and Scale" : "Bottom - Dates or Observations");
        axes->select(axis_);
        static const char *const prefixes[4] = {"Left", "Right", "Top/Bot", "Date/Obs"};
        // The third axis is "Top/Bot" for X-Y graphs and "Date/Obs" otherwise, so axis_ 2 takes
        // prefix 3 when the type is not X-Y.
        const std::string prefix = prefixes[axis_ == 2 && !xy ? 3 : axis_];
        setFieldText(473, prefix + " ticks && lines:");
        setFieldText(474, prefix + " axis labels:");
        setFieldText(158, prefix + " Axis Font");
        const AxisSettings &block = record().axis[axis_];
        auto *first = dynamic_cast<DropDownList *>(control(470));
        auto *second = dynamic_cast<DropDownList *>(control(471));
        auto *delimiter = dynamic_cast<DropDownList *>(control(478));
        auto *ticks = dynamic_cast<DropDownList *>(control(472));
        first->clear();
        second->clear();
        delimiter->clear();
        // The same controls serve two purposes. For a numeric axis 470 is the scaling, 471 the
        // range and 359 and 360 the limits; for dates they are the label format, the interval, the
        // step and the alignment. chosen() and readFields() make the same distinction, and the
        // three must agree on it.
        if (!dateMode()) {
            setFieldText(475, prefix + " axis scaling method");
            for (const char *t : {"Linear scaling", "Linear - force thru zero",
                                  "Logarithmic scaling", "Normalized data"})
                first->addItem(t);
            first->select(std::clamp(block.scaleType, 0, 3));
            setFieldText(476, prefix + " axis scale endpoints");
            for (const char *t :
                 {"Automatic selection", "Data minimum & maximum", "User specified"})
                second->addItem(t);
            second->select(std::clamp(block.rangeMode, 0, 2));
            setFieldText(361, "Max:");
            setFieldText(362, "Min:");
            setFieldText(359, fixedText(block.maxText));
            setFieldText(360, fixedText(block.minText));
            // The limits can be typed for User specified alone, the third row; automatic and data
            // limits grey them but leave their text stored.
            const bool user = block.rangeMode >= 2;
            enable(359, user);
            enable(360, user);
            setFieldText(422, "&Zero line");
            setChecked(422, block.zeroLine != 0);
            setChecked(482, block.invert != 0);
            show(482, true);
            show(477, false);
            show(478, false);
            show(490, false);
        } else {
            setFieldText(475, prefix + " label format");
            for (const char *t :
                 {"Automatic selection", "Native format", "Native - 2 digit year",
                  "Year Only      YYYY", "Year Only      YY", "Year:Quarter  YYYY:Q",
                  "Year:Quarter  YY:Q", "Year:Month    YYYY:MM", "Year:Month    YY:MM",
                  "Day        MM/DD/YYYY", "Day        MM/DD/YY"})
                first->addItem(t);
            first->select(std::clamp(record().dateFormat, 0, 10));
            setFieldText(476, prefix + " label interval");
            static const char *const intervals[7] = {
                "Automatic selection",      "Endpoints only",       "Every observations",
                "Custom (Step = One Obs.)", "Custom (Step = Year)", "Custom (Step = Quarter)",
                "Custom (Step = Month)"};
            const auto [count, alignment] = dateIntervalChoices();
            for (int i = 0; i < count; ++i)
                second->addItem(intervals[i]);
            // The offered intervals depend on the frequency, so a stored mode may not be on the
            // list. Mode 5, Step = Quarter, on annual data with four choices falls back to 0,
            // Automatic selection.
            if (record().dateTickMode < 0 || record().dateTickMode >= count)
                record().dateTickMode = 0;
            second->select(record().dateTickMode);
            // An empty alignment gets the default for the frequency, with a step of one. The
            // record is filled before the fields are, so readFields() later finds them equal and
            // does not take the default for an edit.
            if (record().dateTickStart[0] == 0) {
                setFixedText(record().dateTickStart, alignment);
                setFixedText(record().dateTickStep, "1");
            }
            for (const char *t :
                 {"Auto  : or /", "Auto  M,Q,S,/", " :  Colon", " /  Backslash", " -  Dash",
                  " .  Period ", " ,  Comma", "    Space", " '  Hyphen", " \"  Quote", " |  Line"})
                delimiter->addItem(t);
            delimiter->select(delimiterRow(record().dateSeparator));
            setFieldText(361, "Steps:");
            setFieldText(362, "Align:");
            setFieldText(359, fixedText(record().dateTickStep));
            setFieldText(360, fixedText(record().dateTickStart));
            // Modes 3 to 6 are the custom ones and use the step and the alignment; 0 to 2 do
            // without them.
            const bool custom = record().dateTickMode > 2;
            enable(359, custom);
            enable(360, custom);
            setFieldText(422, "&Allow minor ticks");
            // The record stores the negative, noMinorTicks, while the box asks to allow them, so
            // the sense is turned here and turned back in readFields(). Interval labels and hidden
            // axis labels work the same way.
            setChecked(422, record().noMinorTicks == 0);
            setChecked(490, record().noIntervalLabels == 0);
            show(482, false);
            show(477, true);
            show(478, true);
            show(490, true);
        }
        ticks->clear();
        for (const char *t :
             {"Ticks outside axis", "Ticks inside axis", "Ticks outside & inside", "No Ticks"})
            ticks->addItem(t);
        ticks->select(std::clamp(block.ticks, 0, 3));
        setChecked(364, block.grid != 0);
        setChecked(489, block.labelsHidden == 0);
        // The crossing of scales has a meaning when some series use the left axis and others the
        // right. Places without an entry in the record are skipped.
        bool left = false, right = false;
        for (int i = 0; i < state_.seriesCount; ++i)
            if (const GrSeriesAttr *e = record().seriesEntry(i)) {
                left = left || e->axisInUse == 0;
                right = right || e->axisInUse == 1;
            }
        const bool dual = state_.global || (left && right);
        show(352, dual);
        show(353, dual);
        setChecked(352, record().dualScaleCrossing == 0);
        setChecked(353, record().dualScaleCrossing != 0);
        // Repeating the labels on the other side is offered when one scale is in use. The defaults
        // are not tied to a set of series, so the global sheet shows both choices.
        show(378, state_.global || !dual);
        show(379, state_.global || !dual);
        setChecked(378, record().labelBothAxes != 0);
        list_->invalidate();
    }

    // The count of offered intervals and the default alignment, by the
    // frequency of the graph's sample.
    std::pair<int, std::string> dateIntervalChoices() const
    {
        // The finer the data, the more custom steps make sense: annual data offers one
        // observation, quarterly adds Year, monthly adds Quarter and daily or weekly kinds add
        // Month. The count cuts the interval table of refresh() from its front, so its order is
        // fixed. Without a sample, as for the defaults, the annual answer is used.
        const sample *over = state_.graph ? state_.graph->graphSample() : nullptr;
        if (!over)
            return {4, "1900"};
        switch (over->frequency) {
        case freqAnnual:
            return {4, "1900"};
        case freqQuarterly:
            return {5, "1900:1"};
        case freqMonthly:
            return {6, "1900:1"};
        case freqUndated:
        case freqSemiannual:
            // These frequencies have no fixed calendar text for the alignment, so the first
            // observation of the sample is taken, written as text.
            return {4, over->obsToText(over->first(), 0, 0, 0).toStdString()};
        default:
            return {7, "1/1/1900"};
        }
    }

protected:
    bool SetupWindow() override
    {
        (void)new platform::Edit(this, 359, 15);
        (void)new platform::Edit(this, 360, 15);
        // The list and the two limit fields are made before the base SetupWindow(), whose
        // refresh() uses list_ without a test.
        list_ = new ScaleDisplayList(this, 2005, state_.live, &selected_);
        return GrOptSerSelectPage::SetupWindow();
    }
    void readFields() override
    {
        // Stores a value and marks the page just when it differs, so calls from KillActive(),
        // Apply() and the handlers leave an untouched page unmarked.
        const auto changed = [this](auto &field, auto value) {
            if (field != value) {
                field = value;
                markPageEdited();
            }
        };
        // The parameter is a reference to a field of exactly 16 characters, so passing a field of
        // another size does not compile. The edit controls are made with a limit of 15.
        const auto text = [this](char(&field)[16], int id) {
            const std::string typed = fieldText(id);
            if (typed != fixedText(field)) {
                setFixedText(field, typed);
                markPageEdited();
            }
        };
        // The fields are taken to show the axis in axis_ and the mode of dateMode(). A caller must
        // therefore run this before it changes axis_ or the graph type.
        AxisSettings &block = record().axis[axis_];
        if (!dateMode()) {
            text(block.maxText, 359);
            text(block.minText, 360);
            changed(block.zeroLine, static_cast<std::uint8_t>(checked(422) ? 1 : 0));
        } else {
            text(record().dateTickStart, 360);
            text(record().dateTickStep, 359);
            changed(record().noMinorTicks, static_cast<std::uint8_t>(checked(422) ? 0 : 1));
            changed(record().noIntervalLabels, static_cast<std::uint8_t>(checked(490) ? 0 : 1));
        }
        changed(block.grid, static_cast<std::uint8_t>(checked(364) ? 1 : 0));
        changed(block.labelsHidden, static_cast<std::uint8_t>(checked(489) ? 0 : 1));
    }

private:
    // True for the third axis of graphs that run over dates or observations; an X-Y graph has
    // numbers there.
    bool dateMode() const { return axis_ == 2 && !isXYKind(record().graphType); }

    static int delimiterRow(int separator)
    {
        // The values 1 and 2 are codes for the two automatic rows, the others are the characters
        // themselves. The order is that of the delimiter texts in refresh() and of the table in
        // chosen(), so a new row has to go into all three.
        static const int values[11] = {1, 2, ':', '/', '-', '.', ',', ' ', '\'', '"', '|'};
        for (int i = 0; i < 11; ++i)
            if (values[i] == separator)
                return i;
        // A separator that is not in the table shows as one of the automatic rows, depending on
        // the program's date format setting.
        return zolvinIni().freqInDateFormat ? 1 : 0;
    }

    void chosen(int id)
    {
        auto *box = dynamic_cast<DropDownList *>(control(id));
        const int n = box ? box->selected() : -1;
        if (n < 0)
            return;
        // Stores typed limits first, because the refresh that follows each choice replaces the
        // fields with the record's text. It also works on the mode and axis from before the
        // choice, which a choice made here does not change.
        readFields();
        AxisSettings &block = record().axis[axis_];
        static const int separators[11] = {1, 2, ':', '/', '-', '.', ',', ' ', '\'', '"', '|'};
        switch (id) {
        // The conditional yields the field itself, not its value, so the assignment goes into the
        // date setting or into the axis block as the mode requires.
        case 470:
            (dateMode() ? record().dateFormat : block.scaleType) = n;
            break;
        case 471:
            (dateMode() ? record().dateTickMode : block.rangeMode) = n;
            break;
        case 472:
            block.ticks = n;
            break;
        case 478:
            record().dateSeparator = separators[n];
            break;
        }
        markPageEdited();
    }

    ScaleDisplayList *list_ = nullptr;
    // Index into the record's axis settings: 0 left, 1 right, 2 bottom and top, which for graphs
    // over dates is the date axis.
    int axis_ = 0;
};

// ---- Metafiles page ---------------------------------------------------------------------------

class GrMetafilePage final : public platform::PropertyPage {
public:
    explicit GrMetafilePage(GraphSheetState &state) : PropertyPage("GLOBALMETAFILE"), state_(state)
    {
        // A radio transfer needs one number per button, so each pair is held as two opposite
        // values: with enhanced set, windows_ is 0 and enhanced_ is 1. One of each pair is enough
        // when reading back. The page derives from PropertyPage directly, as it edits program
        // settings and has no group to apply or undo.
        windows_ = state.metafile.enhanced ? 0 : 1;
        enhanced_ = state.metafile.enhanced ? 1 : 0;
        kern_ = state.metafile.kern ? 1 : 0;
        block_ = kern_ ? 0 : 1;
        colour_ = state.metafile.colour ? 1 : 0;
        dialog_ = state.metafile.showDialog ? 1 : 0;
    }

protected:
    void exchange(platform::Transfer &transfer) override
    {
        // Runs in both directions: the calls fill the buttons from the members or the members from
        // the buttons, and the direction decides whether the sheet's state is updated afterwards.
        transfer.radio(580, windows_);
        transfer.radio(581, enhanced_);
        transfer.radio(582, kern_);
        transfer.radio(583, block_);
        transfer.check(578, colour_);
        transfer.check(584, dialog_);
        if (transfer.direction() == platform::Transfer::Direction::fromControls) {
            // Still a working state: showGraphOptionsSheet() moves it into the program's settings
            // on OK of the global sheet.
            state_.metafile.enhanced = enhanced_;
            state_.metafile.kern = kern_;
            state_.metafile.colour = colour_;
            state_.metafile.showDialog = dialog_;
        }
    }

private:
    GraphSheetState &state_;
    int windows_ = 0, enhanced_ = 1, kern_ = 1, block_ = 0, colour_ = 1, dialog_ = 0;
};

} // namespace

void GrOptAttributePage::chooseFont(platform::LogicalFont &font)
{
    // Without a graph the dialog works at 72 units per inch. The page is marked edited when the
    // dialog reports a choice, and a cancelled dialog leaves it alone.
    if (chooseGraphFont(&font, state_.graph ? state_.graph->resolution() : 72, nullptr))
        markPageEdited();
}

void GrOptLegend::chooseFont()
{
    // The dialog is given the font in the record itself, so an accepted choice is in place before
    // the page is marked.
    if (chooseGraphFont(&record().textFont, state_.graph ? state_.graph->resolution() : 72,
                        nullptr))
        markPageEdited();
}

void saveGraphDefaultSettings()
{
    // Failures of the single writes are not returned to the caller; an error they leave pending
    // stops the graph file below from being written. The setting named metafileFourth is the
    // choice between the enhanced and the Windows metafile.
    TZolvinIni &ini = zolvinIni();
    constexpr SettingsSection options = SettingsSection::options;
    (void)ini.writeInt(options, SettingsKey::metafileKern, ini.metafileKern);
    (void)ini.writeInt(options, SettingsKey::metafileColor, ini.metafileColor);
    (void)ini.writeInt(options, SettingsKey::metafileDialog, ini.metafileDialog);
    (void)ini.writeInt(options, SettingsKey::metafileFourth, ini.metafileFourth);
    // The default graph font, read back at the next start (applyGraphLabelFont).
    const platform::LogicalFont &font = defaultGraphFont();
    (void)ini.writeInt(options, SettingsKey::graphLabelHeight, font.height);
    (void)ini.writeInt(options, SettingsKey::graphLabelWeight, font.weight);
    (void)ini.writeInt(options, SettingsKey::graphLabelItalic, font.italic != 0 ? 1 : 0);
    (void)ini.writeVstring(options, SettingsKey::graphLabelFont, vstring(font.faceNameText()));
    // Without a settings path there is no place for Graph.ini, which goes into the directory that
    // iniPath names.
    if (ini.iniPath.isEmpty() || errorPending())
        return;
    vstring graphFile = ini.iniPath;
    (void)storeGraphDefaults(graphFile.appendCString("/Graph.ini"));
}

GrConfigGraph::GrConfigGraph(GrAttributes *record) : Graph(graphTypeLine, nullptr, nullptr)
{
    // The type is saved here because the constructor's last line overwrites it; the destructor
    // puts it back.
    recordType_ = record->graphType;
    // The graph lends its place to the caller's record: its own is set aside and the borrowed one
    // goes into the owning pointer for the graph's lifetime. The record must outlive this object,
    // and its type reads graphTypeDefaults meanwhile.
    ownRecord_ = std::move(attributes_);
    attributes_.reset(record);
    seriesCount = drawnSeriesCount = record->seriesEntryCount();
    // The series are rebuilt so that each one points at its entry in the borrowed record; those
    // made by the base constructor would not belong to it.
    series_.clear();
    for (int entry = 0; entry < seriesCount; ++entry) {
        auto plotted = std::make_unique<GrSeries>();
        plotted->attributes = record->seriesEntry(entry, true);
        series_.push_back(std::move(plotted));
    }
    record->graphType = graphTypeDefaults;
}

GrConfigGraph::~GrConfigGraph()
{
    // Painting has to stop before the record is taken away, as the paint thread may still be
    // reading it.
    stopPaintThread(false);
    // release() gives the record up without deleting it, because the caller owns it. Its type is
    // restored, and the graph's own record goes back for the base class to destroy.
    GrAttributes *record = attributes_.release();
    record->graphType = recordType_;
    attributes_ = std::move(ownRecord_);
}

bool storeGraphDefaults(const vstring &path)
{
    if (errorPending())
        return false;
    buildDefaultRecord();
    // The image is taken from a copy, since GrConfigGraph changes the type of the record it holds
    // and the default record should not be seen in that state.
    std::unique_ptr<GrAttributes> copy(defaultAttributes()->copyTo(true, nullptr));
    std::vector<std::uint8_t> bytes;
    {
        GrConfigGraph graph(copy.get());
        // The inner block ends the graph before the copy goes; its destructor still writes to that
        // record.
        bytes = objectImageBytes(graph);
    }
    // No image means that the file is not opened, so an existing one is left as it is.
    if (bytes.empty())
        return false;
    FileSpecification file;
    if (!file.openNamedForAtomicWriting(path, true, true))
        return false;
    file.write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // A failed write abandons the file instead of closing it, so that incomplete content is not
    // taken for finished.
    if (errorPending()) {
        file.abandon();
        return false;
    }
    (void)file.close();
    // Closing can fail as well, so success is judged after it.
    return !errorPending();
}

bool loadGraphDefaults(const vstring &path)
{
    if (errorPending())
        return false;
    // The file is read as a general object and may hold something other than a graph, which the
    // cast below tests. The object is owned here and goes at the return, after its settings have
    // been copied.
    std::unique_ptr<object> stored(readObjectImage(std::make_unique<FileSpecification>(path)));
    if (!stored)
        return false;
    auto *graph = dynamic_cast<Graph *>(stored.get());
    if (!graph) {
        setErrorWithText(errReadingFile, path, vstring("the file holds no graph"));
        return false;
    }
    buildDefaultRecord();
    GrAttributes *defaults = defaultAttributes();
    // The stored record carries graphTypeDefaults, because storeGraphDefaults() makes the image
    // while GrConfigGraph holds it. The default record's own type is therefore kept across the
    // copy.
    const std::int32_t type = defaults->graphType;
    graph->attributes().copyTo(true, defaults);
    defaults->graphType = type;
    return true;
}

void applyGraphLabelFont()
{
    const FontDescription &saved = programFonts().graphLabel;
    if (saved.height == 0)
        return; // no font was saved: the program's own default stays
    // Starts from the present default, so properties that are not saved, and the face when no name
    // was saved, stay as they are.
    platform::LogicalFont font = defaultGraphFont();
    font.height = saved.height;
    font.weight = saved.weight;
    font.italic = saved.italic ? 1 : 0;
    if (!saved.faceName.isEmpty())
        font.setFaceName(saved.faceName.view());
    setDefaultGraphFont(font);
}

int firstGraphSheetPage(int graphType, int pageCode)
{
    // The numbers are places in the order of addPage() on a graph's sheet: 0 Type, 1 General, 2
    // Axes, 3 Legend, 4 Lines, 5 Bars. The global sheet has no Type page, so everything there
    // stands one place earlier. Moving a page means changing these numbers.
    if (pageCode == graphSheetLegend)
        return 3;
    if (pageCode >= 10 && pageCode <= 12)
        return 2;
    // Without a page code the graph's type decides: line and spike kinds open on Lines, pies and
    // bars on Bars. Other types, mixed ones, scatters and error bars among them, open on the first
    // page.
    switch (graphType) {
    case graphTypeXYLineStored:
    case graphTypeLine:
    case graphTypeSpike:
    case graphTypeMixedSpike:
    case graphTypeStackedLine:
        return 4;
    case graphTypePie:
    case graphTypeBar:
    case graphTypeStackedBar:
    case graphTypeBarVariant:
        return 5;
    default:
        return 0;
    }
}

int showGraphOptionsSheet(Graph *graph, platform::Window *window, int pageCode)
{
    registerGraphSheetTemplates();
    const bool global = pageCode == graphSheetGlobal;
    if (!window) {
        // With no window given the active child of the main window is taken, which can still be
        // none; the later uses test for that.
        auto *client = dynamic_cast<platform::MdiClient *>(platform::shellWindows().mdiClient);
        if (client)
            window = client->activeChild();
    }
    GraphSheetState state;
    state.global = global;
    state.graph = graph;
    state.window = graph ? window : nullptr;
    std::unique_ptr<GrAttributes> opening; // the multiple graph's own record as it was
    std::unique_ptr<GrAttributes> working; // the global mode's copy of the default record
    // Declared after working on purpose: locals are destroyed in reverse order, and the destructor
    // of this graph still writes to the record that working owns.
    std::unique_ptr<GrConfigGraph> config; // the defaults graph over it
    if (graph) {
        state.multiple = graph->isMultiple();
        if (state.multiple) {
            // The next steps overwrite the graph's own record with the first sub-graph's settings,
            // so it is copied beforehand. Cancel needs this copy, since the backup is taken later.
            opening.reset(graph->attributes().copyTo(true, nullptr));
            // Only the record itself: the copy of the chain goes at once.
            std::unique_ptr<GrAttributes>(opening->cutChain()).reset();
            graph->chainSubgraphAttributes();
            // The value 63 names all six groups. The sheet thus opens with the settings of the
            // first sub-graph, as a multiple graph's own record does not show what its sub-graphs
            // look like.
            if (GrAttributes *first = graph->attributes().next())
                graph->attributes().copyGroups(*first, 63);
            state.seriesCount = graph->maxSubgraphSeries();
        } else {
            // A single graph is edited alone, so a chain left on its record is cut; otherwise the
            // backup and Undo would reach records that do not belong to it.
            graph->attributes().cutChain();
            state.seriesCount = graph->seriesCount;
        }
        state.live = &graph->attributes();
    } else {
        // The defaults are edited on a working copy, which becomes the
        // default record on OK only.
        buildDefaultRecord();
        working.reset(defaultAttributes()->copyTo(true, nullptr));
        config = std::make_unique<GrConfigGraph>(working.get());
        state.live = &config->attributes();
        state.seriesCount = config->seriesCount;
    }
    const std::uint32_t flagsBefore = state.live->applyFlags;
    // Taken after the chain is built and the first sub-graph's groups are copied, so that its
    // records stand at the same places as the live ones and Undo returns to what the sheet showed
    // at opening.
    state.backup.reset(state.live->copyTo(true, nullptr));
    // Clears the six apply bits and their six partners eight places higher; edits during the sheet
    // set them afresh. The earlier flags are kept aside for Cancel.
    state.live->applyFlags &= ~0x3F3Fu;
    state.workingFont = defaultGraphFont();
    const TZolvinIni &settings = zolvinIni();
    state.metafile = {settings.metafileFourth ? 1 : 0, settings.metafileKern ? 1 : 0,
                      settings.metafileColor ? 1 : 0, settings.metafileDialog ? 1 : 0};

    // The defaults graph is of its own type, so the global sheet opens on its
    // first page unless a page code names another.
    const int first =
        firstGraphSheetPage(global ? graphTypeDefaults : state.live->graphType, pageCode);
    // The codes 10, 11 and 12 open the page on axis 0, 1 and 2; other codes begin with the left
    // axis.
    const int axis = pageCode >= 10 && pageCode <= 12 ? pageCode - 10 : 0;
    bool cancelled = false;
    int result = executeDialog([&] {
        // The sheet stands over the command window, centred on the desktop's
        // client area; the graph's window is repainted after it.
        platform::Window *owner = platform::shellWindows().commandWindow;
        GraphPropertySheet sheet(owner ? owner : window, state);
        sheet.setStartPage(first);
        // Leaving out the Type page for the defaults moves the other pages one place forward,
        // which firstGraphSheetPage() has to be read against.
        if (!global)
            sheet.addPage(new GrOptTypePage(state));
        sheet.addPage(new GrOptAttributePage(state));
        sheet.addPage(new GrOptScalePage(state, axis));
        sheet.addPage(new GrOptLegend(state));
        sheet.addPage(new GrOptLines(state));
        sheet.addPage(new GrOptBars(state));
        if (global)
            sheet.addPage(new GrMetafilePage(state));
        const int answer = sheet.Execute();
        // The flag is copied out because the sheet ends with this function.
        cancelled = sheet.cancelled;
        return answer;
    });
    // A cancel counts even if Execute() returned another answer, for instance after an Apply, so
    // that the restoring branch below runs.
    if (cancelled)
        result = platform::buttonCancel;
    if (result != platform::buttonOk) {
        // Back to the record and every sub-graph's record as they were.
        state.backup->copyTo(true, state.live);
        // For a multiple graph the head of the backup holds the first sub-graph's settings, so its
        // own record is put back separately. The chain is taken off meanwhile, because this copy
        // is of one record, and is linked again afterwards. A graph with no series of its own
        // loses the entries that the sheet may have added.
        if (opening) {
            GrAttributes *chain = state.live->cutChain();
            if (graph->seriesCount == 0)
                state.live->clearSeriesEntries();
            opening->copyTo(true, state.live);
            state.live->setNext(chain);
        }
        // Comes last, as the copies above may bring other flags with them.
        state.live->applyFlags = flagsBefore;
    } else {
        if (graph) {
            graph->markModified();
            graph->saveAttributesToOwner();
        }
        if (global) {
            // Changes the settings in memory; saveGraphDefaultSettings() is what writes them out.
            TZolvinIni &ini = zolvinIni();
            ini.metafileFourth = state.metafile.enhanced != 0;
            ini.metafileKern = state.metafile.kern != 0;
            ini.metafileColor = state.metafile.colour != 0;
            ini.metafileDialog = state.metafile.showDialog != 0;
            setDefaultGraphFont(state.workingFont);
            if (working) {
                // The working copy carries graphTypeDefaults as long as the graph holds it. Copied
                // before this reset, that type would end up in the default record.
                config.reset(); // the copy gets its own graph type back
                working->copyTo(true, defaultAttributes());
            }
        }
    }
    if (graph) {
        if (result == platform::buttonOk)
            graph->propagateAttributes();
        // Runs after Cancel too, since an Apply may have drawn the graph with settings that have
        // just been taken back.
        graph->invalidateLayout();
        if (state.window)
            state.window->invalidate();
    }
    return result;
}

} // namespace zolvin

namespace zolvin {

void Graph::chainSubgraphAttributes()
{
    if (!isMultiple())
        return;
    // The links are borrowed pointers and each record stays with its graph. A graph with the
    // sub-graphs B and C gets the chain own, B, C, and closing the last link drops whatever an
    // earlier chain had there. The graph itself is skipped when it is in the list, as the chain
    // would otherwise run in a circle.
    GrAttributes *last = attributes_.get();
    for (Graph *sub : subgraphs()) {
        if (sub == this)
            continue;
        last->setNext(&sub->attributes());
        last = &sub->attributes();
    }
    last->setNext(nullptr);
}

void Graph::propagateAttributes()
{
    if (!isMultiple())
        return;
    // The chain is rebuilt even when no flag is set, since Undo and Cancel rely on its order.
    chainSubgraphAttributes();
    // The low six bits are the groups to copy. They are not cleared here, so an Apply followed by
    // OK copies the same groups twice, with the same result.
    const std::uint32_t groups = attributes_->applyFlags & 0x3F;
    if (groups == 0)
        return;
    for (Graph *sub : subgraphs())
        if (sub != this) {
            // The rest of the chain is taken off the record while the groups are copied into it
            // and put back at once, so the chain is whole again after each round.
            GrAttributes *chain = sub->attributes().cutChain();
            sub->attributes().copyGroups(*attributes_, groups);
            sub->attributes().setNext(chain);
            sub->invalidateLayout();
        }
}

void Graph::saveAttributesToOwner()
{
    // A sub-graph saves through the graph at the top; a graph without one above it stands for
    // itself.
    Graph *top = topGraph();
    if (!top)
        top = this;
    GrAttributes *saved = top->savedAttributes();
    // Nothing is saved when there is no stored record or its sync state is 0.
    if (!saved || saved->syncState() == 0)
        return;
    // The top graph is linked to its sub-graphs before its record is copied, because the chain may
    // have been cut or reordered since.
    top->chainSubgraphAttributes();
    top->attributes().copyTo(false, saved);
    saved->setSyncState(2);
}

namespace {

// The options sheet of the graph that holds the object, on the page of the code.
int editInOptionsSheet(GraphObject &object, int pageCode)
{
    // Climbs from the object's parent to the nearest graph. The result is 1 once a graph was
    // found, even if the user cancels the sheet, and 0 when no graph holds the object.
    for (GraphObject *at = object.parent(); at; at = at->parent())
        if (Graph *graph = at->asGraph()) {
            (void)graph->showOptionsSheet(nullptr, pageCode);
            return 1;
        }
    return 0;
}

} // namespace

int Legend::editDialog()
{
    return editInOptionsSheet(*this, graphSheetLegend);
}

int DataScaleObject::editDialog()
{
    // Bottom and top, 2 and 3, share one block of settings and thus one page code, the third after
    // the left axis.
    return editInOptionsSheet(*this, graphSheetLeftAxis + std::min(axis(), 2));
}

int TimeScaleObject::editDialog()
{
    // The date scale is edited as the third axis; for types other than X-Y that puts the scale
    // page into its date mode.
    return editInOptionsSheet(*this, graphSheetLeftAxis + 2);
}

int Graph::showOptionsSheet(platform::Window *window, int pageCode)
{
    return showGraphOptionsSheet(this, window, pageCode);
}

int Graph::showOptions()
{
    // The pane showing the graph is repainted after the sheet (none: the active window).
    return showOptionsSheet(topGraph()->paneWindow, graphSheetByType);
}

} // namespace zolvin
