/*
 * Wires the clipboard command bodies to the clipboard owner's functions. Setting a PNG and
 * submitting a claim's picture both take a file path: read_png reads it through the fs plugin
 * inside the given scope. Read errors come back prefixed with "read clipboard png: ", and an empty
 * file is refused before anything reaches the clipboard.
 */
#include "desktop/clipboard_commands.hpp"

#include "desktop/clipboard_owner.hpp"

namespace nookpane::desktop {

void register_clipboard_commands(app::CommandBodies& bodies, shell::fsplugin::FsContext scope) {
    // The scope moves into read_png, and each command that captures read_png gets its own copy.
    auto read_png = [scope = std::move(scope)](const std::string& path) -> std::expected<shell::fsplugin::Bytes, std::string> {
        auto bytes = shell::fsplugin::read_file(scope, path);
        if (!bytes) return std::unexpected("read clipboard png: " + bytes.error());
        if (bytes->empty()) return std::unexpected("empty png");
        return bytes;
    };
    bodies.set_clipboard_text = set_clipboard_text;
    bodies.get_clipboard_text = get_clipboard_text;
    bodies.set_clipboard_files = set_clipboard_files;
    bodies.get_clipboard_files = get_clipboard_files;
    bodies.set_clipboard_png = [read_png](const std::string& path) -> app::Unit {
        auto png = read_png(path);
        if (!png) return std::unexpected(png.error());
        return set_clipboard_png(*png);
    };
    // Reads the clipboard itself, not a file, so it needs no scope.
    bodies.get_clipboard_png = []() -> app::CommandResult<app::RawBytes> {
        auto png = read_clipboard_png();
        if (!png) return std::unexpected(png.error());
        return std::move(*png);
    };
    bodies.claim_clipboard_image = claim_clipboard_image;
    bodies.submit_clipboard_png = [read_png](std::uint64_t generation, const std::string& path) -> app::Unit {
        auto png = read_png(path);
        if (!png) return std::unexpected(png.error());
        return deliver_clipboard_png(generation, *png);
    };
    bodies.cancel_clipboard_image = cancel_clipboard_image;
}

}  // namespace nookpane::desktop
