#include "imaging/imaging_commands.hpp"

#include "imaging/design_thumb.hpp"
#include "imaging/image_decode.hpp"

namespace nookpane::imaging {

void register_imaging_commands(app::CommandBodies& bodies) {
    bodies.rasterize_image_file = [](const std::string& path, const std::optional<std::string>& hint) {
        return rasterize_image_file(path, hint);
    };
    bodies.design_thumbnail = [](const std::string& path, std::optional<std::uint32_t> max_edge) {
        return make_design_thumbnail(path, thumbnail_edge(max_edge));
    };
}

}  // namespace nookpane::imaging
