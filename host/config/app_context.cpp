/*
 * Decodes the PNG window icon compiled into the executable into a plain RGBA byte buffer, and
 * assembles the start-up context from the compiled-in configuration, product identity, permission
 * manifests, capability tables and the embedded file table passed in. An icon that fails to decode
 * leaves the context's icon empty instead of stopping start-up.
 */
#include "config/app_context.hpp"

#include <cstdio>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/owners.hpp"
#include "shell/resources.hpp"

namespace nookpane::config {

std::optional<RgbaImage> builtin_window_icon() {
    const auto png = resources::window_icon_png;
    shell::GObjectPtr<GdkPixbufLoader> owned_loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    GdkPixbufLoader* loader = owned_loader.get();
    // A loader that cannot be created ends the decode at once, with no icon and nothing printed.
    if (loader == nullptr) return std::nullopt;
    shell::GErrorSlot error;
    std::optional<RgbaImage> out;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), error.out()) &&
        gdk_pixbuf_loader_close(loader, error.out())) {
        GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf != nullptr) {
            // The decoded PNG may or may not have an alpha channel; adding one (FALSE: no colour
            // made transparent) gives four bytes per pixel either way, which the row copy below
            // relies on.
            shell::GObjectPtr<GdkPixbuf> owned_rgba(gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0));
            GdkPixbuf* rgba = owned_rgba.get();
            RgbaImage image;
            image.width = gdk_pixbuf_get_width(rgba);
            image.height = gdk_pixbuf_get_height(rgba);
            // Rows may be padded past width * 4 bytes, so each row is copied from its own stride
            // offset and the padding is dropped. For a 32×32 icon with a 128-byte stride, row 1 is
            // bytes 128 to 255, and the buffer ends at 4096 bytes.
            const int stride = gdk_pixbuf_get_rowstride(rgba);
            const guint8* pixels = gdk_pixbuf_read_pixels(rgba);
            image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
            for (int y = 0; y < image.height; ++y) {
                image.pixels.insert(image.pixels.end(), pixels + static_cast<std::ptrdiff_t>(y) * stride,
                                    pixels + static_cast<std::ptrdiff_t>(y) * stride + image.width * 4);
            }
            out = std::move(image);
        }
    } else {
        // After a failed write the loader is still closed, with any second error ignored, so it is
        // never left open.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    // A failed decode is only reported on standard error; the caller still gets an empty result,
    // not an error.
    if (error) std::fprintf(stderr, "window icon: %s\n", error.message());
    return out;
}

AppContext build_app_context(shell::EmbeddedFileTable assets) {
    AppContext ctx;
    ctx.config = builtin_config();
    ctx.window_icon = builtin_window_icon();
    ctx.product = product_info();
    ctx.manifests = build_permission_manifests();
    ctx.capabilities = build_capability_tables();
    ctx.assets = assets;
    return ctx;
}

}  // namespace nookpane::config
