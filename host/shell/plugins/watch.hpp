#pragma once
// File and folder watching for the fs plug-in on GFileMonitor. Changes are gathered and reported once per
// quiet period (`delay_ms`), each path once, sorted. With `recursive`, every folder below a watched folder is
// watched as well, including folders created later; links to folders are not followed.
//
// A watch belongs to the UI thread: create it there, and destroy it there (its monitors deliver on the UI
// thread's main context).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nookpane::shell::fsplugin {

class Watch {
public:
    using OnChange = std::function<void(std::vector<std::string> paths)>;

    // `paths` are resolved absolute paths already checked against the scope.
    static std::unique_ptr<Watch> start(const std::vector<std::string>& paths, bool recursive, unsigned delay_ms,
                                        OnChange on_change, std::string* error);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Folders and files currently monitored (for tests).
    std::size_t monitor_count() const;

    struct Impl;

private:
    explicit Watch(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace nookpane::shell::fsplugin
