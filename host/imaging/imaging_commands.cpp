/*
 * Installs the rasterize_image_file and design_thumbnail bodies. Each body first resolves the
 * page's path through the fs plug-in's scope check and returns that check's error unchanged on
 * refusal. Otherwise it runs the decoder or the thumbnailer on the resolved path.
 */
#include "imaging/imaging_commands.hpp"

#include "imaging/design_thumb.hpp"
#include "imaging/image_decode.hpp"

namespace nookpane::imaging {

void register_imaging_commands(app::CommandBodies& bodies, shell::fsplugin::FsContext scope) {
    auto in_scope = shell::fsplugin::path_check(std::move(scope));
    // Each lambda holds its own copy of the checker, so it stays usable after this call returns.
    bodies.rasterize_image_file = [in_scope](const std::string& path, const std::optional<std::string>& hint)
        -> decltype(rasterize_image_file(path, hint)) {
        auto real = in_scope(path);
        if (!real) return std::unexpected(real.error());
        return rasterize_image_file(*real, hint);
    };
    bodies.design_thumbnail = [in_scope](const std::string& path, std::optional<std::uint32_t> max_edge)
        -> decltype(make_design_thumbnail(path, thumbnail_edge(max_edge))) {
        auto real = in_scope(path);
        if (!real) return std::unexpected(real.error());
        return make_design_thumbnail(*real, thumbnail_edge(max_edge));
    };
}

}  // namespace nookpane::imaging
