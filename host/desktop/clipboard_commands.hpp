#pragma once

#include "app/dispatch.hpp"
#include "shell/plugins/fs.hpp"

namespace nookpane::desktop {

// Plugs the clipboard commands' bodies in; the PNG files they read must lie inside `scope`.
void register_clipboard_commands(app::CommandBodies& bodies, shell::fsplugin::FsContext scope);

}  // namespace nookpane::desktop
