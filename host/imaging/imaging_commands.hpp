#pragma once
// Plugs the imaging command bodies (rasterize_image_file, design_thumbnail) into the dispatcher's table.

#include "app/dispatch.hpp"
#include "shell/plugins/fs.hpp"

namespace nookpane::imaging {

// The picture's path passes the same scope check as the fs plug-in's commands, with the same refusal text; a page
// can have a picture read only where it could read the file itself.
void register_imaging_commands(app::CommandBodies& bodies, shell::fsplugin::FsContext scope);

}  // namespace nookpane::imaging
