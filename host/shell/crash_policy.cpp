/*
 * Counts crashes in a sliding time window held in the caller's deque and answers either reload
 * after a pause or give up.
 */
#include "shell/crash_policy.hpp"

#include <algorithm>

namespace nookpane::shell {

CrashAction on_web_process_crash(std::deque<std::chrono::steady_clock::time_point>& recent,
                                 std::chrono::steady_clock::time_point now, const CrashPolicy& policy) {
    while (!recent.empty() && now - recent.front() > policy.window) recent.pop_front();
    recent.push_back(now);
    CrashAction action;
    action.recent = static_cast<unsigned>(recent.size());
    if (action.recent > policy.max_reloads) {
        action.give_up = true;
        return action;
    }
    // With the defaults, crashes one to three pause 500, 1000 and 2000 ms, and a fourth within a
    // minute gives up.
    action.pause = policy.first_pause * (1u << std::min(action.recent - 1, 16u));
    return action;
}

}  // namespace nookpane::shell
