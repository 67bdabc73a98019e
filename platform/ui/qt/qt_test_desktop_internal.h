// qt_test_desktop_internal.h: the one desktop backend of a test program of this folder, on Qt's
// offscreen platform.
#pragma once

#include "platform/ui/qt/qt_backend.h"

#include <cstdlib>

namespace zolvin::platform {

// Made at the first call (a process holds one Qt application) and never
// deleted: Qt's application must not end among the static destructors.
inline QtBackend &testDesktop()
{
    static int argc = 1;
    static char name[] = "platform_ui_qt_tests";
    static char *argv[] = {name, nullptr};
    static QtBackend *backend = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return QtBackend::create(argc, argv).release();
    }();
    return *backend;
}

} // namespace zolvin::platform
