// object_window.h: what the object core knows of the windows and panes that show objects: that
// they exist and are polymorphic, so that the window layer can find its own classes again.
#pragma once

namespace zolvin {

class objectList;

// A window that shows an object or a view (the window layer's object window).
// The object core only keeps pointers to it (an object's window, a view's
// host, a class's untitled window); it never makes, owns or deletes one.
class ObjectWindow {
public:
    ObjectWindow() = default;
    virtual ~ObjectWindow() = default;
    ObjectWindow(const ObjectWindow &) = delete;
    ObjectWindow &operator=(const ObjectWindow &) = delete;

    // The objects selected in the window (an object holder's window), with
    // refresh first dropping those no longer held; null for a window that
    // selects no objects.
    virtual objectList *selectedObjects(bool refresh) { return nullptr; }
};

// The pane of an object window that shows one view (a view's own pane class,
// `viewObject::makePane`). The window that takes it owns it.
class ObjectPane {
public:
    ObjectPane() = default;
    virtual ~ObjectPane() = default;
    ObjectPane(const ObjectPane &) = delete;
    ObjectPane &operator=(const ObjectPane &) = delete;
};

} // namespace zolvin
