// Where every subsystem plugs its command bodies in: one register call per subsystem folder.
#include "app/command_router.hpp"
#include "app/host_commands.hpp"
#include "board/board_commands.hpp"
#include "imaging/imaging_commands.hpp"

namespace nookpane::app {

CommandBodies build_command_bodies() {
    CommandBodies bodies;
    register_host_commands(bodies);
    board::register_board_commands(bodies);
    imaging::register_imaging_commands(bodies);
    return bodies;
}

std::shared_ptr<const CommandRouter> make_command_router(config::CapabilityTables tables) {
    return std::make_shared<const CommandRouter>(
        CommandRouter{std::move(tables), build_command_bodies(), shell_dispatch_runtime()});
}

}  // namespace nookpane::app
