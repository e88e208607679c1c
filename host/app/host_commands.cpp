#include "app/host_commands.hpp"

#include "app/external_url.hpp"
#include "app/file_icon.hpp"
#include "app/install_kind.hpp"
#include "app/perf_report.hpp"
#include "app/window_drag.hpp"
#include "shell/shell.hpp"

namespace nookpane::app {

void register_host_commands(CommandBodies& bodies) {
    bodies.install_kind = []() -> CommandResult<std::string> { return install_kind(); };
    bodies.open_external_url = [](const std::string& url, bool new_tab) { return open_external_url(url, new_tab); };
    bodies.perf_save_report = [](const std::string& name, const std::string& contents) {
        return perf_save_report(name, contents);
    };
    // Only the main window calls commands (the capability check admits no other), so its window is the one to move.
    bodies.begin_window_drag = []() {
        return begin_window_drag(shell::window_by_label("main"), shell::web_view_by_label("main"));
    };
    bodies.get_file_icon = [](const std::string& path) { return get_file_icon(path); };
}

}  // namespace nookpane::app
