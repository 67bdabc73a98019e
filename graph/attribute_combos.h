// attribute_combos.h: the owner-drawn combo boxes and lists of the graph options sheet, which show
// line patterns, colours, grey shades, hatches, widths, symbols and each series' style as samples
// drawn with the graph's own drawing styles.
#pragma once

#include "graph/graph_attributes.h"
#include "graph/graph_device.h"
#include "platform/ui/colour_dialog.h"
#include "platform/ui/controls.h"

#include <functional>

namespace zolvin {

using platform::Rect;

// The sixteen custom colours of the colour dialog, one table for the whole run.
platform::CustomColours &sharedCustomColours();

// The labels of width indices 0-11 ("1/4 pt" ... "7.0 pt"); empty past them.
const char *widthLabel(int index);

// An owner-drawn item list: the page inserts empty items of a fixed height
// and each item is drawn as a picture through the control's own graph device.
class OwnerDrawnList : public platform::DropDownList, public platform::OwnerDrawnItems {
public:
    OwnerDrawnList(platform::Window *parent, int controlId) : DropDownList(parent, controlId) {}

    int ownerItemHeight() const override { return itemHeight_; }
    void drawOwnerItem(platform::DeviceContext &device, int item, bool selected,
                       const Rect &rect) override
    {
        drawItem(device, item, selected, rect);
    }

    // Clears the items, then inserts count empty ones of the height.
    void fill(int count, int itemHeight);
    int itemHeight() const { return itemHeight_; }
    // Draws item n in its rectangle on the device: the common background
    // (light grey when selected, else white), then the item's picture. The
    // device's pen and brush are put back before it returns.
    void drawItem(platform::DeviceContext &device, int item, bool selected, const Rect &rect);

protected:
    // The bottom of the background fill below the item's bottom.
    virtual int backgroundOverhang() const = 0;
    virtual void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) = 0;

private:
    GraphDC dc_;
    int itemHeight_ = 0;
};

// The base of the six style combos.
class LAttrCombo : public OwnerDrawnList {
public:
    using OwnerDrawnList::OwnerDrawnList;
    std::string GetClassName() const override { return "ComboBox"; }

protected:
    int backgroundOverhang() const override { return 3; }
};

// Line patterns 0-9; an eleventh item reads "None".
class LPatCombo : public LAttrCombo {
public:
    using LAttrCombo::LAttrCombo;

protected:
    void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) override;
};

// One item in the current colour; a press of the left button opens the colour
// dialog in place of a list.
class LColorCombo : public LAttrCombo {
public:
    // The colour comes from the explicit location when one is given, else from
    // the current series entry (*entry): its fill colour when fill is set,
    // else its line colour. edited runs when a colour is chosen for a series.
    LColorCombo(platform::Window *parent, int controlId, GrSeriesAttr *const *entry, bool fill,
                Colour *explicitColour = nullptr);
    void setEdited(std::function<void()> edited) { edited_ = std::move(edited); }

    Colour currentColour() const;
    bool openOwnChoice() override { return chooseColour(); }
    // The colour dialog on the current colour with the shared custom colours
    // (the current colour written into the eighth): OK stores the colour, marks
    // the page (for a series) and repaints; Cancel changes nothing. True on OK.
    bool chooseColour();

protected:
    void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) override;
    void EvLButtonDown(int keyFlags, platform::Point point) override { (void)chooseColour(); }

private:
    Colour *locationOfColour() const;

    GrSeriesAttr *const *entry_;
    bool fill_;
    Colour *explicit_;
    std::function<void()> edited_;
};

// Grey shades 0-14 (drawn negated when asked).
class LGrayShadeCombo : public LAttrCombo {
public:
    LGrayShadeCombo(platform::Window *parent, int controlId, bool negate = false)
        : LAttrCombo(parent, controlId), negate_(negate)
    {
    }

protected:
    void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) override;

private:
    bool negate_;
};

// Hatches 0-6.
class LHatchCombo : public LAttrCombo {
public:
    LHatchCombo(platform::Window *parent, int controlId, GrSeriesAttr *const *entry)
        : LAttrCombo(parent, controlId), entry_(entry)
    {
    }

protected:
    void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) override;

private:
    GrSeriesAttr *const *entry_;
};

// Width indices 0-9 with their labels.
class LWidthCombo : public LAttrCombo {
public:
    using LAttrCombo::LAttrCombo;

protected:
    void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) override;
};

// Symbols 0-11, twice in the current series' line colour and twice in black.
class LSymbolCombo : public LAttrCombo {
public:
    LSymbolCombo(platform::Window *parent, int controlId, GrSeriesAttr *const *entry)
        : LAttrCombo(parent, controlId), entry_(entry)
    {
    }

protected:
    void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) override;

private:
    GrSeriesAttr *const *entry_;
};

// The base of the lists of series: one row per series of the record, the
// row's number written at left + 5; drawing a selected row makes its number
// the page's selected series.
class SeriesDisplayList : public OwnerDrawnList {
public:
    SeriesDisplayList(platform::Window *parent, int controlId, GrAttributes *record,
                      int *selectedSeries)
        : OwnerDrawnList(parent, controlId), record_(record), selected_(selectedSeries)
    {
    }
    std::string GetClassName() const override { return "ListBox"; }
    bool showsOpenList() const override { return true; }

protected:
    int backgroundOverhang() const override { return 1; }
    void drawPicture(GraphDC &dc, int item, bool selected, const Rect &rect) override;
    // The number's top within the row, and the rest of the row.
    virtual int numberTop() const = 0;
    virtual void drawRow(GraphDC &dc, int row, const Rect &rect) = 0;
    GrAttributes *record() const { return record_; }

private:
    GrAttributes *record_;
    int *selected_;
};

// Rows of 24: each line series in colour and in black and white.
class LineDisplayList : public SeriesDisplayList {
public:
    using SeriesDisplayList::SeriesDisplayList;
    // The entry row r shows: r, or r + 1 on a mixed bar-and-line graph.
    static int entryOfRow(const GrAttributes &record, int row);

protected:
    int numberTop() const override { return 5; }
    void drawRow(GraphDC &dc, int row, const Rect &rect) override;
};

// Rows of 30: each bar series' fill and hatch, and its grey shade and hatch.
class BarDisplayList : public SeriesDisplayList {
public:
    using SeriesDisplayList::SeriesDisplayList;

protected:
    int numberTop() const override { return 9; }
    void drawRow(GraphDC &dc, int row, const Rect &rect) override;
};

// Each series' requested axis.
class ScaleDisplayList : public SeriesDisplayList {
public:
    using SeriesDisplayList::SeriesDisplayList;

protected:
    int numberTop() const override { return 2; }
    void drawRow(GraphDC &dc, int row, const Rect &rect) override;
};

// Each series' legend text.
class LegendDisplayList : public SeriesDisplayList {
public:
    using SeriesDisplayList::SeriesDisplayList;

protected:
    int numberTop() const override { return 2; }
    void drawRow(GraphDC &dc, int row, const Rect &rect) override;
};

} // namespace zolvin
