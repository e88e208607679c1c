#pragma once
// What the window does when its web process dies: reload after a pause that grows with each crash, and stop
// reloading once the page has crashed too often in a short time.

#include <chrono>
#include <deque>

namespace nookpane::shell {

struct CrashPolicy {
    // Crashes within this window count towards giving up.
    std::chrono::milliseconds window{60'000};
    // More crashes than this within the window: no more reloads.
    unsigned max_reloads = 3;
    // The first pause; each further crash within the window doubles it.
    std::chrono::milliseconds first_pause{500};
};

struct CrashAction {
    bool give_up = false;
    std::chrono::milliseconds pause{0};  // before the reload, when not giving up
    unsigned recent = 0;                 // crashes within the window, this one included
};

// Records a crash at `now` in `recent` (oldest first; older ones fall out) and says what to do.
CrashAction on_web_process_crash(std::deque<std::chrono::steady_clock::time_point>& recent,
                                 std::chrono::steady_clock::time_point now, const CrashPolicy& policy = {});

}  // namespace nookpane::shell
