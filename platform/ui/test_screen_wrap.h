// test_screen_wrap.h: lets a test program put a backend of its own around the test driver's
// screen, so that the same tests run over another display.
#pragma once

#include <functional>
#include <memory>

namespace zolvin::platform {

class Backend;
class HeadlessBackend;

// Answers the backend a test driver installs in place of its screen; that
// backend passes every call on to the screen as well, so what the tests read
// there still holds.
using TestScreenWrapper = std::function<std::unique_ptr<Backend>(HeadlessBackend &screen)>;

// From now on every test driver made installs the wrapper's backend around
// its screen, kept until the driver ends; an empty wrapper installs the
// screen itself again.
void wrapTestScreens(TestScreenWrapper wrapper);

} // namespace zolvin::platform
