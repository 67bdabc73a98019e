// workfile_list.h: the open workfiles (at most 31), which one is current, and the focus hold
// that keeps window activation from switching it.
#pragma once

#include "core/text/vstring.h"

#include <array>

namespace zolvin {

class workfile;

// Most workfiles open at a time.
inline constexpr int maxOpenWorkfiles = 31;

// The workfiles the user has open, in the order they were opened, with the
// current workfile among them (`currentWorkfile`). The list owns the
// workfiles it holds and destroys them when they are removed. There is one
// such list (`openWorkfiles`). Each workfile's window is its own (the
// object's window link); the window layer answers which workfile the active
// window belongs to and brings a workfile's window to the top.
class WorkfileList {
public:
    WorkfileList() = default;
    // Leaves the workfiles alone: the one list lives until the process ends,
    // after the object memory it would free into; `removeAll` destroys them.
    ~WorkfileList() = default;
    WorkfileList(const WorkfileList &) = delete;
    WorkfileList &operator=(const WorkfileList &) = delete;

    // True while fewer than 31 workfiles are open; otherwise error 21
    // "Maximum number of Workfiles are already open" and false. False while an
    // error is pending. Every operation that opens, loads or creates a
    // workfile asks before it builds one.
    [[nodiscard]] bool canAddWorkfile() const;
    // Appends the workfile and makes it current. False (nothing listed) when
    // `canAddWorkfile` refuses, or for null or a workfile already listed.
    [[nodiscard]] bool addWorkfile(workfile *wf);
    // The open workfile whose name equals the text, letter case ignored; null when none.
    workfile *findByName(const vstring &name) const;
    // Makes the open workfile of that name current and, when display updates
    // are allowed, brings its window to the top; error 22 "Workfile not
    // loaded can not activate " with the name as detail when there is none.
    [[nodiscard]] bool selectByName(const vstring &name);
    // Makes workfile index current (0 <= index < count; callers check).
    void selectByIndex(int index);
    // Destroys the workfile and takes it off the list. Of those left, the
    // workfile whose window was active becomes current; without an active
    // window the current one stays unless it was removed; otherwise the
    // first becomes current and the command window takes the keyboard. None
    // is current when the list is empty. A workfile not listed is left
    // alone (false).
    bool removeWorkfile(workfile *wf);
    // Destroys every listed workfile; none is current afterwards.
    void removeAll();

    int count() const { return count_; }
    // Workfile i (0 <= i < count).
    workfile *at(int i) const { return workfiles_[static_cast<std::size_t>(i)]; }
    // The index of the workfile; -1 when it is not listed.
    int indexOf(const workfile *wf) const;

private:
    std::array<workfile *, maxOpenWorkfiles> workfiles_{}; // the first count_ are open
    int count_ = 0;                                        // 0 to 31
};

// The program's one list of open workfiles.
WorkfileList &openWorkfiles();

// Keeps window activation from making another workfile current while it
// lives (loaders, extraction, dialogs over a workfile). Nested guards count.
class WorkfileFocusPreserver {
public:
    WorkfileFocusPreserver();
    ~WorkfileFocusPreserver();
    WorkfileFocusPreserver(const WorkfileFocusPreserver &) = delete;
    WorkfileFocusPreserver &operator=(const WorkfileFocusPreserver &) = delete;
};

// The number of focus holds in force.
int focusHoldCount();

// Window activation: makes the workfile of an activated window current unless
// a focus hold or the workfile hold flag is in force. Answers whether it did.
bool activateWorkfile(workfile *wf);

} // namespace zolvin
