#pragma once
// Plugs the board-file command bodies into the dispatcher's table.

#include "app/dispatch.hpp"

namespace nookpane::board {

void register_board_commands(app::CommandBodies& bodies);

}  // namespace nookpane::board
