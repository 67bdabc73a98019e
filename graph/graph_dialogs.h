// graph_dialogs.h: the small modal dialogs that edit a graph: text labels (GRTEXT), lines and
// shaded bands (SHADEDLG), the alignment of a multiple graph (MULTALIGN), the template
// (GRTEMPLATE) and the font dialog on a graph font.
#pragma once

#include "graph/attribute_combos.h"
#include "platform/ui/dialog.h"

#include <array>
#include <string>

namespace zolvin {

class DrawObj;
class Graph;
class GrTextObject;
struct GraphSelection;

// Control ids of the graph dialogs.
enum GraphDialogControl : int {
    graphDialogFontButton = 158,
    // GRTEXT
    textLabelEdit = 500,
    textLabelLeft = 501,
    textLabelRight = 502,
    textLabelCentre = 503,
    textLabelTop = 504,
    textLabelBottom = 505,
    textLabelLeftRotated = 506,
    textLabelRightRotated = 507,
    textLabelUser = 508,
    textLabelBox = 509,
    positionXEdit = 428,
    positionYEdit = 429,
    // SHADEDLG
    shadeStartEdit = 420,
    shadeEndEdit = 421,
    shadeStartLabel = 483,
    shadeEndLabel = 485,
    shadeLineRadio = 487,
    shadeAreaRadio = 486,
    shadeVertical = 441,
    shadeHorizontalLeft = 430,
    shadeHorizontalRight = 440,
    shadeColourCombo = 2004,
    shadePatternCombo = 2002,
    shadeWidthCombo = 2005,
    // MULTALIGN
    alignColumnsEdit = 425,
    alignVerticalEdit = 426,
    alignHorizontalEdit = 427,
    // GRTEMPLATE
    templateNameEdit = 440,
    templateOptionsRadio = 441,
    templateObjectsRadio = 442,
};

// The multi-line text edit of GRTEXT: Enter puts a line break ("\r\n") at
// the end of the text instead of closing the dialog.
class TGREdit : public platform::Edit {
public:
    TGREdit(platform::Window *parent, int controlId, int limit);
    bool isMultiLine() const override { return true; }

protected:
    void EvChar(int character, int modifiers) override;
    void EvKeyDown(int key, int modifiers) override;
};

// The base of the graph dialogs: button 158 runs the font command of the
// graph's pane (`editGraphFont`) when the dialog was opened from that pane.
class BaseGrDialog : public platform::Dialog {
public:
    BaseGrDialog(platform::Window *parent, std::string templateName, Graph *graph);
    // The controls notify the dialog as they are clicked, and the screen follows them.
    bool followsControls() const override { return true; }

protected:
    // The controls are made and put on show.
    bool SetupWindow() override;

    Graph *graph_; // the graph edited; null for none
};

// A dialog that shows an object's position as inches in the X and Y edits
// (428, 429) and moves it there when a changed text is a number strictly
// between -50 and 50 (inches x 7200, truncated).
class GrPosDialog : public BaseGrDialog {
public:
    GrPosDialog(platform::Window *parent, std::string templateName, Graph *graph, int x, int y);
    // The position after OK (unchanged when nothing valid was typed).
    void applyPosition(int &x, int &y) const;

protected:
    void exchange(platform::Transfer &transfer) override;

    std::string xText_, yText_;
    std::string xOpening_, yOpening_;
};

// The record of GRTEXT: the label text and the nine states of the radios and
// the box check in the order 501, 502, 503, 509, 504, 505, 506, 507, 508.
struct GrTextRecord {
    std::string text;
    std::array<int, 9> states{};
};

// "Text Labels" (GRTEXT) on a copy of a text object's settings.
class GRTextDialog : public GrPosDialog {
public:
    GRTextDialog(platform::Window *parent, Graph *graph, GrTextObject &object,
                 GrTextRecord &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    GrTextRecord &record_;
};

// The record of SHADEDLG.
struct GrShadeRecord {
    std::string startText, endText;
    int line = 1;
    int timeAxis = 0;
    int axis = 2; // 2 vertical (the horizontal axis), 0 left scale, 1 right scale
    platform::Colour shadeColour = 0;
    platform::Colour lineColour = 0;
    int pattern = 0;
    int widthIndex = 1;
};

// "Lines & Shading" (SHADEDLG) on a line or band record; the start and end
// labels follow the line and axis choices.
class GRShadeDialog : public BaseGrDialog {
public:
    // leftAxis, rightAxis: the vertical axes that carry series.
    GRShadeDialog(platform::Window *parent, Graph *graph, GrShadeRecord &record, bool leftAxis,
                  bool rightAxis);
    // The texts the start and end labels show for the record as it stands.
    static std::string startLabel(const GrShadeRecord &record);
    static std::string endLabel(const GrShadeRecord &record);

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    void lineChosen(bool line);
    void axisChosen(int axis);
    void settleLabels();

    GrShadeRecord &record_;
    bool leftAxis_, rightAxis_;
    platform::Colour shown_ = 0; // the colour the combo shows: the line's or the shade's
    int colourItem_ = 0;         // the colour combo's one item
    int lineRadio_ = 0, areaRadio_ = 0;
    int vertical_ = 0, left_ = 0, right_ = 0;
    LColorCombo *colour_ = nullptr;
    LPatCombo *pattern_ = nullptr;
    LWidthCombo *width_ = nullptr;
};

// The record of MULTALIGN.
struct GrAlignRecord {
    std::string columns, horizontal, vertical;
};

// "Multiple Graph Alignment" (MULTALIGN).
class MultPosDialog : public BaseGrDialog {
public:
    MultPosDialog(platform::Window *parent, Graph *graph, GrAlignRecord &record);

protected:
    void exchange(platform::Transfer &transfer) override;

private:
    GrAlignRecord &record_;
};

// The record of GRTEMPLATE.
struct GrTemplateRecord {
    int copyOptions = 1;
    int copyObjects = 0;
    std::string name;
};

// "Graph Template" (GRTEMPLATE).
class GRTemplateDialog : public platform::Dialog {
public:
    GRTemplateDialog(platform::Window *parent, GrTemplateRecord &record);
    bool followsControls() const override { return true; }

protected:
    bool SetupWindow() override;
    void exchange(platform::Transfer &transfer) override;

private:
    GrTemplateRecord &record_;
};

// Registers the templates of the graph dialogs (once).
void registerGraphDialogTemplates();

// The font dialog on a graph font whose height is held at the resolution
// (points x 100 at 72 units an inch): on OK the chosen face and style, the
// escapement kept, the height -(points x 100) at 72 units; true. Cancel, or
// no font, changes nothing and answers false.
bool chooseGraphFont(platform::LogicalFont *font, int resolution, platform::Window *owner);

// The font of the selected object (or of the graph) through the font dialog
// at the graph's resolution; the object is told, the graph marked and its
// pane repainted. False on Cancel.
bool editGraphFont(Graph &graph, GraphSelection *selection);

// The selected object's edit operation, else the graph's options sheet; the
// graph is marked changed and its pane invalidated.
void editSelection(Graph &graph, GraphSelection *selection);

} // namespace zolvin
