/*
 * Runs the generation-stamped claim state machine. begin moves to Claimed under a fresh
 * generation, and deliver moves a Claimed claim to Delivered. fail, cancel, lost, abandon and
 * wait's deadline move to Released through release_locked, which also drops the picture. Every
 * method holds the one mutex, and each state change notifies the condition variable, so a thread
 * in wait wakes at once instead of at its next step.
 */
#include "desktop/clipboard_claim.hpp"

#include <limits>

namespace nookpane::desktop {

std::uint64_t ClipboardClaim::begin() {
    std::lock_guard lock(mutex_);
    // At the maximum the generation stays put instead of wrapping to 0, a value every check treats
    // as no claim.
    if (generation_ < std::numeric_limits<std::uint64_t>::max()) ++generation_;
    state_ = ClipboardClaimState::Claimed;
    picture_.png.clear();
    picture_.dib.clear();
    wake_.notify_all();
    return generation_;
}

void ClipboardClaim::release_locked() {
    state_ = ClipboardClaimState::Released;
    picture_.png.clear();
    picture_.dib.clear();
    wake_.notify_all();
}

void ClipboardClaim::fail(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    // Idle means begin never ran. The notify happens even for a stale generation, so a waiter
    // re-checks its state anyway.
    if (generation == generation_ && state_ != ClipboardClaimState::Idle) release_locked();
    wake_.notify_all();
}

bool ClipboardClaim::awaiting(std::uint64_t generation) const {
    std::lock_guard lock(mutex_);
    // begin increments before returning, so it never issues 0 and 0 never matches.
    return generation != 0 && generation == generation_ && state_ == ClipboardClaimState::Claimed;
}

std::expected<void, std::string> ClipboardClaim::deliver(std::uint64_t generation, ClaimedPicture picture) {
    std::lock_guard lock(mutex_);
    if (generation == 0 || generation != generation_ || state_ != ClipboardClaimState::Claimed) {
        return std::unexpected(kClaimNotActive);
    }
    picture_ = std::move(picture);
    state_ = ClipboardClaimState::Delivered;
    wake_.notify_all();
    return {};
}

std::expected<void, std::string> ClipboardClaim::cancel(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    // Unlike deliver, cancel also accepts a claim that is already Delivered or Released.
    if (generation == 0 || generation != generation_ || state_ == ClipboardClaimState::Idle) {
        return std::unexpected(kClaimNotActive);
    }
    release_locked();
    return {};
}

void ClipboardClaim::lost(std::uint64_t generation) {
    std::lock_guard lock(mutex_);
    // A stale clear, such as the one fired when a newer claim replaces an older announcement,
    // leaves the newer claim alone.
    if (generation != generation_) return;
    if (state_ == ClipboardClaimState::Claimed || state_ == ClipboardClaimState::Delivered) release_locked();
}

void ClipboardClaim::abandon() {
    std::lock_guard lock(mutex_);
    if (state_ == ClipboardClaimState::Claimed) release_locked();
}

std::optional<ClaimedPicture> ClipboardClaim::wait(const std::function<void()>& pump, std::chrono::milliseconds step,
                                                   std::chrono::milliseconds deadline) {
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::unique_lock lock(mutex_);
    while (state_ == ClipboardClaimState::Claimed) {
        // Checked before every sleep, so the claim is released at most about one step after the
        // deadline passes.
        if (std::chrono::steady_clock::now() >= until) {
            release_locked();
            break;
        }
        // A notify means the state may have changed, so the loop re-checks it without pumping.
        if (wake_.wait_for(lock, step) == std::cv_status::no_timeout) continue;
        if (state_ != ClipboardClaimState::Claimed) continue;
        // Never pump under the lock: what the pump runs (a submit's reply, a cancel) takes it.
        lock.unlock();
        pump();
        lock.lock();
    }
    // Only a delivery holding both forms is returned. A released claim has empty vectors, and
    // returning by copy keeps the stored picture for later paste requests.
    if (state_ == ClipboardClaimState::Delivered && !picture_.png.empty() && !picture_.dib.empty()) return picture_;
    return std::nullopt;
}

ClipboardClaimState ClipboardClaim::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::uint64_t ClipboardClaim::generation() const {
    std::lock_guard lock(mutex_);
    return generation_;
}

}  // namespace nookpane::desktop
