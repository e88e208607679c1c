#pragma once
// Plugs the two AI chat commands into the command bodies.

#include "app/dispatch.hpp"

namespace nookpane::net {

void register_ai_commands(app::CommandBodies& bodies);

}  // namespace nookpane::net
