#pragma once
// Plugs the imaging command bodies (rasterize_image_file, design_thumbnail) into the dispatcher's table.

#include "app/dispatch.hpp"

namespace nookpane::imaging {

void register_imaging_commands(app::CommandBodies& bodies);

}  // namespace nookpane::imaging
