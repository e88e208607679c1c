// Where every subsystem plugs its command bodies in: one register call per subsystem folder.
#include "agents/agent_commands.hpp"
#include "app/command_router.hpp"
#include "app/host_commands.hpp"
#include "board/board_commands.hpp"
#include "desktop/clipboard_commands.hpp"
#include "imaging/imaging_commands.hpp"
#include "net/ai_commands.hpp"
#include "net/net_commands.hpp"
#include "shell/plugins/fs.hpp"
#include "shell/shell.hpp"

namespace nookpane::app {

// Each register call writes its subsystem's bodies into slots of `bodies`. A slot that no call
// fills stays empty, and its command answers "{name}: not available yet". Board, imaging and
// clipboard each get their own fs context, built from the same tables, which keeps their path
// commands inside the fs plug-in's scope.
CommandBodies build_command_bodies(const config::CapabilityTables& tables) {
    CommandBodies bodies;
    register_host_commands(bodies);
    board::register_board_commands(bodies, shell::fsplugin::main_window_fs_context(tables));
    imaging::register_imaging_commands(bodies, shell::fsplugin::main_window_fs_context(tables));
    net::register_fetch_commands(bodies);
    net::register_ai_commands(bodies);
    // Reuses the AgentState the shell already manages, so agent bodies and the shell share it.
    // When the shell has none, a fresh state is owned by the agent bodies alone.
    auto agents = shell::managed<agents::AgentState>();
    if (!agents) agents = std::make_shared<agents::AgentState>();
    agents::register_agent_commands(bodies, std::move(agents));
    desktop::register_clipboard_commands(bodies, shell::fsplugin::main_window_fs_context(tables));
    return bodies;
}

std::expected<std::shared_ptr<const CommandRouter>, std::string> make_command_router(config::CapabilityTables tables) {
    auto bodies = std::make_shared<const CommandBodies>(build_command_bodies(tables));
    auto registry = build_command_registry(std::move(bodies), shell_dispatch_runtime());
    if (!registry) return std::unexpected("command registry: " + registry.error());
    return std::make_shared<const CommandRouter>(CommandRouter{std::move(tables), std::move(*registry)});
}

}  // namespace nookpane::app
