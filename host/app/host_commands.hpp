#pragma once
// Plugs the host's own small commands (install kind, external addresses, performance reports, window drag,
// file icons) into the dispatcher's table.

#include "app/dispatch.hpp"

namespace nookpane::app {

void register_host_commands(CommandBodies& bodies);

}  // namespace nookpane::app
