#pragma once
// Plugs the board-file command bodies into the dispatcher's table.

#include "app/dispatch.hpp"
#include "shell/plugins/fs.hpp"

namespace nookpane::board {

// Every path the commands take (board, source, target, new asset files) passes the same scope check as the fs
// plug-in's commands, with the same refusal text; the commands then work on the resolved path.
void register_board_commands(app::CommandBodies& bodies, shell::fsplugin::FsContext scope);

}  // namespace nookpane::board
