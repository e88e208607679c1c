/*
 * Tracks fetch tokens under one mutex, with a count of running carriers and a cancelled flag for
 * each token. RunningFetch brackets a fetch with fetch_started and fetch_ended, and cancel sets
 * the flag. An entry is erased when its last carrier ends; a cancel that finds no carrier is
 * queued in unclaimed_, which cancel trims to kMaxUnclaimed.
 */
#include "net/fetch_cancel.hpp"

#include <algorithm>

namespace nookpane::net {

FetchCancelSet& FetchCancelSet::process() {
    static auto* set = new FetchCancelSet();  // never destroyed: workers may still ask while the process exits
    return *set;
}

void FetchCancelSet::cancel(const std::string& token) {
    std::lock_guard lock(mutex_);
    Entry& entry = entries_[token];
    // A repeated cancel returns here, so a token is queued at most once.
    if (entry.cancelled) return;
    entry.cancelled = true;
    if (entry.running > 0) return;
    unclaimed_.push_back(token);
    // With kMaxUnclaimed at 256, the 257th queued cancel drops the oldest; its entry is kept only
    // if a fetch has started under it since.
    while (unclaimed_.size() > kMaxUnclaimed) {
        auto it = entries_.find(unclaimed_.front());
        if (it != entries_.end() && it->second.running == 0) entries_.erase(it);
        unclaimed_.pop_front();
    }
}

bool FetchCancelSet::is_cancelled(const std::optional<std::string>& token) const {
    if (!token) return false;
    std::lock_guard lock(mutex_);
    auto it = entries_.find(*token);
    return it != entries_.end() && it->second.cancelled;
}

void FetchCancelSet::fetch_started(const std::string& token) {
    std::lock_guard lock(mutex_);
    ++entries_[token].running;
}

void FetchCancelSet::fetch_ended(const std::string& token) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(token);
    if (it == entries_.end()) return;
    if (it->second.running > 0) --it->second.running;
    if (it->second.running > 0) return;
    entries_.erase(it);
    // A cancel queued before this token's fetch started is still in unclaimed_ and goes with the
    // entry.
    std::erase(unclaimed_, token);
}

std::size_t FetchCancelSet::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

RunningFetch::RunningFetch(FetchCancelSet& set, std::optional<std::string> token) : set_(set), token_(std::move(token)) {
    if (token_) set_.fetch_started(*token_);
}

RunningFetch::~RunningFetch() {
    if (token_) set_.fetch_ended(*token_);
}

}  // namespace nookpane::net
