/*
 * Watches files and folders with GFileMonitors, one per path, and batches what they report. start
 * checks that every requested path exists and monitors it as a root; with recursive it also walks
 * the folder tree, and any failure on a root gives back no watch. Each monitor's events arrive in
 * on_changed, which adds newly created or moved-in folders when recursive, drops the monitors of
 * deleted non-root paths, and passes both paths of the event to note. note gathers paths in a
 * sorted set and arms a single timer, and flush hands that batch to on_change. The number of
 * monitors is capped at kMaxMonitors.
 */
#include "shell/plugins/watch.hpp"

#include "shell/owners.hpp"

#include <gio/gio.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

namespace nookpane::shell::fsplugin {
namespace {

// inotify's default per-user budget is 8192 watches; leave room for the rest of the desktop.
constexpr std::size_t kMaxMonitors = 4096;

// The handlers whose data is the Impl are disconnected before the monitor is cancelled and
// released, so nothing is delivered into an Impl that is being torn down.
struct MonitorDeleter {
    void operator()(GFileMonitor* monitor) const {
        g_signal_handlers_disconnect_matched(monitor, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, data);
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    // The Impl pointer given to g_signal_connect in add; it is the key the disconnect matches on.
    void* data;
};

using MonitorPtr = std::unique_ptr<GFileMonitor, MonitorDeleter>;

// A missing file, or one with no local path, gives an empty string, which note ignores.
std::string path_of(GFile* file) {
    if (!file) return {};
    GCharPtr raw(g_file_get_path(file));
    return raw ? raw.get() : "";
}

}  // namespace

struct Watch::Impl {
    bool recursive = false;
    unsigned delay_ms = 0;
    OnChange on_change;
    // Each path has at most one monitor; add returns early for a path already in the map.
    std::map<std::string, MonitorPtr> monitors;  // path → its monitor
    // A std::set both sorts the batch and removes duplicates, so a path that changes five times is
    // reported once.
    std::set<std::string> pending;
    // The id of the armed flush timer, or 0 when no batch is waiting.
    guint timer = 0;
    // Makes the over-limit warning print only once.
    bool warned_limit = false;
    std::set<std::string> roots;  // the paths asked for; they keep their monitors, so they report coming back

    // The timer is removed first so flush never runs on a freed Impl. The monitors are cleared
    // explicitly so their deleters disconnect the handlers while the other members still exist.
    ~Impl() {
        if (timer) g_source_remove(timer);
        monitors.clear();
    }

    bool add(const std::string& path, bool directory, std::string* error) {
        // An already monitored path counts as success, which lets add_tree walk over folders it
        // has seen before.
        if (monitors.contains(path)) return true;
        // Reaching the cap is not an error: the path is left unwatched and true is returned, so
        // start and add_tree carry on.
        if (monitors.size() >= kMaxMonitors) {
            if (!warned_limit) std::fprintf(stderr, "fs watch: more than %zu folders, the rest is not watched\n", kMaxMonitors);
            warned_limit = true;
            return true;
        }
        GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
        GErrorSlot err;
        GFileMonitor* monitor =
            directory ? g_file_monitor_directory(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, err.out())
                      : g_file_monitor_file(file.get(), G_FILE_MONITOR_WATCH_MOVES, nullptr, err.out());
        if (!monitor) {
            if (error) *error = "watch " + path + ": " + (err ? err.message() : "cannot monitor");
            return false;
        }
        // The data pointer is this, the same value MonitorDeleter matches when it disconnects.
        g_signal_connect(monitor, "changed", G_CALLBACK(&Impl::on_changed), this);
        monitors.emplace(path, MonitorPtr(monitor, MonitorDeleter{this}));
        return true;
    }

    // Failures are not reported: add gets no error slot, and an iterator error ends the loop.
    void add_tree(const std::string& root) {
        std::error_code ec;
        add(root, true, nullptr);
        for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code type_ec;
            // Symbolic links to folders are skipped, so a link cannot pull in a tree outside the
            // root or a loop.
            if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) add(it->path().string(), true, nullptr);
        }
    }

    // Later paths join the pending batch without restarting the timer, so a batch closes delay_ms
    // after its first path. With delay_ms 100, changes at 0, 30 and 90 ms all arrive in one call
    // at 100 ms.
    void note(const std::string& path) {
        if (path.empty()) return;
        pending.insert(path);
        if (timer) return;
        timer = g_timeout_add(delay_ms, &Impl::flush, this);
    }

    // timer is zeroed and pending is emptied before on_change runs, so a note made from inside the
    // callback arms a fresh timer and starts a new batch.
    static gboolean flush(gpointer data) {
        auto* self = static_cast<Impl*>(data);
        self->timer = 0;
        std::vector<std::string> paths(self->pending.begin(), self->pending.end());
        self->pending.clear();
        if (!paths.empty()) self->on_change(std::move(paths));
        // One-shot: the source is removed after each flush.
        return G_SOURCE_REMOVE;
    }

    static void on_changed(GFileMonitor*, GFile* file, GFile* other, GFileMonitorEvent event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        std::string path = path_of(file);
        std::string other_path = path_of(other);
        switch (event) {
            // These events lead to no note at all.
            case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
            case G_FILE_MONITOR_EVENT_PRE_UNMOUNT:
            case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT:
                return;  // a CHANGED event carries the same news
            case G_FILE_MONITOR_EVENT_CREATED:
            case G_FILE_MONITOR_EVENT_MOVED_IN:
                // A folder that appears may already have contents, so its whole tree is added and
                // not just the folder itself.
                if (self->recursive && g_file_test(path.c_str(), G_FILE_TEST_IS_DIR) &&
                    !g_file_test(path.c_str(), G_FILE_TEST_IS_SYMLINK))
                    self->add_tree(path);
                break;
            case G_FILE_MONITOR_EVENT_RENAMED:
                // For a rename the new name is in other, so that is the folder to add.
                if (self->recursive && g_file_test(other_path.c_str(), G_FILE_TEST_IS_DIR) &&
                    !g_file_test(other_path.c_str(), G_FILE_TEST_IS_SYMLINK))
                    self->add_tree(other_path);
                break;
            case G_FILE_MONITOR_EVENT_DELETED:
            case G_FILE_MONITOR_EVENT_MOVED_OUT:
                // The signal emission holds its own reference, so the monitor may go from inside its handler.
                if (!self->roots.contains(path)) self->monitors.erase(path);
                break;
            default:
                break;
        }
        // Both names are noted, so a rename reports the old and the new path; for other events
        // other_path is empty and is ignored.
        self->note(path);
        self->note(other_path);
    }
};

Watch::Watch(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Watch::~Watch() = default;

std::size_t Watch::monitor_count() const { return impl_->monitors.size(); }

std::unique_ptr<Watch> Watch::start(const std::vector<std::string>& paths, bool recursive, unsigned delay_ms,
                                    OnChange on_change, std::string* error) {
    auto impl = std::make_unique<Impl>();
    impl->recursive = recursive;
    impl->delay_ms = delay_ms;
    impl->on_change = std::move(on_change);
    for (const std::string& path : paths) {
        // A file is monitored with g_file_monitor_file, and a folder with
        // g_file_monitor_directory.
        bool directory = g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
        if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
            if (error) *error = "watch " + path + ": No such file or directory";
            return nullptr;
        }
        // A root that cannot be monitored fails the whole start; the monitors made so far go away
        // with impl.
        if (!impl->add(path, directory, error)) return nullptr;
        // Recorded after a successful add, so the DELETED handler keeps this monitor.
        impl->roots.insert(path);
        if (directory && recursive) impl->add_tree(path);
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<Watch>(new Watch(std::move(impl)));
}

}  // namespace nookpane::shell::fsplugin
