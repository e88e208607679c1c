#pragma once
// The process-wide set of cancelled fetch tokens. A cancel holds for every fetch that carries its token and is
// running, and for the next one to start when none is running; the token is forgotten once the last fetch that
// carries it ends. Cancels that no fetch ever picks up are kept only up to a bound, oldest dropped first.

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace nookpane::net {

class FetchCancelSet {
public:
    static constexpr std::size_t kMaxUnclaimed = 256;

    // The one set of the process, created on first use and never destroyed.
    static FetchCancelSet& process();

    void cancel(const std::string& token);
    bool is_cancelled(const std::optional<std::string>& token) const;
    // A fetch that carries the token begins or ends; pairs of calls may overlap for one token.
    void fetch_started(const std::string& token);
    void fetch_ended(const std::string& token);
    std::size_t size() const;

private:
    struct Entry {
        std::size_t running = 0;
        bool cancelled = false;
    };
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::deque<std::string> unclaimed_;  // cancelled while nothing carried them, in cancel order
};

// Marks one fetch as running under its token for as long as it lives.
class RunningFetch {
public:
    RunningFetch(FetchCancelSet& set, std::optional<std::string> token);
    ~RunningFetch();
    RunningFetch(const RunningFetch&) = delete;
    RunningFetch& operator=(const RunningFetch&) = delete;

private:
    FetchCancelSet& set_;
    std::optional<std::string> token_;
};

}  // namespace nookpane::net
