#pragma once
// Plugs the URL fetch commands into the command bodies.

#include "app/dispatch.hpp"

namespace nookpane::net {

void register_fetch_commands(app::CommandBodies& bodies);

}  // namespace nookpane::net
