// property_sheet.h: the property sheet, a modal dialog of tabbed pages, each page a dialog
// template moving its own stretch of the caller's transfer record.
#pragma once

#include "platform/ui/dialog.h"

#include <string>
#include <vector>

namespace zolvin::platform {

class PropertySheet;

// One page of a property sheet: the controls of its template and the fields
// of the record it moves (its `exchange`). Made by the caller, owned by the
// sheet once added. A page never ends the sheet; the sheet's OK asks every
// page whether it may close, then moves every page's controls into its
// record.
class PropertyPage : public Dialog {
public:
    // The page on the template; the tab shows the title (the template's
    // caption when the title is empty).
    explicit PropertyPage(std::string templateName, std::string title = {});
    std::string GetClassName() const override { return "PropertyPage"; }

    // The tab's title.
    std::string title() const;
    // The sheet the page belongs to; null before it is added.
    PropertySheet *sheet() const;

    // The page became the sheet's active page (also at the sheet's start
    // for the first page).
    virtual void SetActive() {}
    // The page is about to stop being active; false keeps it active.
    virtual bool KillActive() { return true; }
    // The sheet's OK asks whether the page may close; false keeps the sheet
    // open with this page active.
    virtual bool CanClosePage() { return true; }
    // Moves the controls into the record (the sheet's OK does it for every page).
    void storeRecord();
    // The sheet's Apply button was pressed (every page is told).
    virtual void Apply() {}
    // The sheet is being cancelled (every page is told before it ends).
    virtual void QueryCancel() {}

protected:
    // The template's controls filled from the record, placed in the sheet's page area.
    bool SetupWindow() override;

private:
    std::string title_;
};

// A modal dialog of pages with OK and Cancel, and with Apply when asked for.
// The caption names it: scripts and modal grabs find it by that name. Pages are shown one at a
// time; choosing a tab deactivates the active page (which may refuse) and
// activates the chosen one. OK asks every page whether it may close, moves
// each page's controls into its record and ends with 1; Cancel tells every
// page, ends with 2 and moves nothing. Apply, disabled until a page reports
// a change, tells every page and is disabled again. Controls are found on the active page first,
// then among the sheet's own buttons.
class PropertySheet : public Dialog {
public:
    // The name is the one scripts know the sheet by (the caption when empty).
    PropertySheet(Window *parent, std::string caption, bool withApply = false,
                  std::string name = {});
    std::string GetClassName() const override { return "PropertySheet"; }

    static constexpr int buttonApply = 12321;
    // The page shown first (0 unless set before the sheet runs).
    void setStartPage(int index) { start_ = index; }
    // A page reports a change: Apply becomes enabled.
    void pageChanged();
    bool hasApply() const { return withApply_; }

    // Takes the page over; pages keep the order they were added in.
    void addPage(PropertyPage *page);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage *page(int index) const;
    int activeIndex() const { return active_; }
    PropertyPage *activePage() const { return page(active_); }
    // The tab titles in order.
    std::vector<std::string> tabTitles() const;

    // Makes the page active as a user's choice of its tab: false outside the
    // pages, or when the active page refuses to be left.
    bool selectPage(int index) override;
    Window *control(int controlId) const override;

    // Dialog units of the page area and of the whole sheet.
    static constexpr int buttonRowHeight = 24;
    static constexpr int tabRowHeight = 16;

protected:
    bool SetupWindow() override;
    void CmOk() override;
    void CmCancel() override;

private:
    void apply();

    std::vector<PropertyPage *> pages_; // children of the sheet, in order
    std::string caption_;
    int active_ = -1; // -1 before set-up
    int start_ = 0;
    bool withApply_ = false;
};

} // namespace zolvin::platform
