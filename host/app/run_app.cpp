#include "app/run_app.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "agents/agent_state.hpp"
#include "app/command_router.hpp"
#include "app/external_url.hpp"
#include "app/profile_migration.hpp"
#include "app/setup_hook.hpp"
#include "config/app_context.hpp"
#include "shell/embedded_files.hpp"
#include "shell/shell.hpp"

namespace nookpane {

std::expected<void, std::string> run_app() {
    migrate_profile();
    // A write to a child that has gone (an agent's input) must fail with EPIPE, not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    if (!shell::manage(std::make_shared<agents::AgentState>())) {
        return std::unexpected(std::string("agent state registered twice"));
    }
    shell::set_setup_hook(setup_main_window);
    // Web addresses the page tried to navigate to go to the desktop's browser, as the opener allows them
    // (http, https, mailto, tel); anything else stays refused.
    shell::set_external_link_handler([](const std::string& uri) {
        if (auto opened = open_external_url(uri, true); !opened)
            std::fprintf(stderr, "not opened outside: %s\n", opened.error().c_str());
    });

    // The configuration is laid down as plain data and built right here: it needs no stack beyond the main
    // thread's, so no thread of its own.
    config::AppContext context = config::build_app_context(shell::front_end_files());
    auto router = app::make_command_router(context.capabilities);
    if (!router) return std::unexpected(router.error());
    shell::set_command_handler(app::make_command_handler(std::move(*router)));

    // Lets a test drive the failure path of `main` (help text, fatal message, exit status): no real build step
    // fails on demand. Not read by anything else.
    if (const char* injected = std::getenv("NOOKPANE_TEST_STARTUP_ERROR"); injected != nullptr && injected[0] != 0) {
        return std::unexpected(std::string(injected));
    }
    if (auto built = shell::build_application(std::move(context)); !built) return built;

    const int code = shell::run_application();
    std::fflush(nullptr);
    // Nothing of ours runs after the loop: worker threads may still be inside blocking calls, so static
    // destructors must not run under them.
    std::_Exit(code);
}

int report_startup_failure(std::string_view error, std::FILE* err) {
    if (err == nullptr) return 1;
    if (error.find(kBusyProfileMarker) != std::string_view::npos) {
        std::fwrite(kBusyProfileHelp.data(), 1, kBusyProfileHelp.size(), err);
    }
    std::fwrite(kFatalPrefix.data(), 1, kFatalPrefix.size(), err);
    std::fwrite(error.data(), 1, error.size(), err);
    std::fputc('\n', err);
    std::fflush(err);
    return 1;
}

}  // namespace nookpane
