/*
 * Turns a file's desktop icon into PNG bytes. get_file_icon asks GIO for the file's icon and type.
 * load_icon resolves the icon through a GTK icon theme, falling back to generic names, and
 * to_square_rgba fits the result onto a transparent 256-pixel square before it is encoded. Every
 * failure up to encoding answers the same fixed text. Each object is held by an owning pointer, so
 * early returns free what was made.
 */
#include "app/file_icon.hpp"

#include <algorithm>
#include <memory>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "shell/owners.hpp"

namespace nookpane {
namespace {

// Returned unchanged for a missing file, an unresolved icon or a failed resize, so callers see one
// error text for all of them.
constexpr const char* kNoIcon = "SHGetFileInfoW / SHDefExtractIconW failed";

template <typename T>
using GPtr = shell::GObjectPtr<T>;
using ErrorPtr = shell::GErrorPtr;

// The screen's theme when GTK has a display; otherwise a theme object of our own on the default theme, so the
// lookup also works in a process without a display.
GPtr<GtkIconTheme> icon_theme() {
    if (gdk_screen_get_default() != nullptr) {
        // The default theme is not owned by the caller, so it is referenced before the owning
        // pointer takes it; the pointer's release then balances that reference.
        return GPtr<GtkIconTheme>(GTK_ICON_THEME(g_object_ref(gtk_icon_theme_get_default())));
    }
    GPtr<GtkIconTheme> theme(gtk_icon_theme_new());
    gtk_icon_theme_set_custom_theme(theme.get(), "Adwaita");
    return theme;
}

GPtr<GdkPixbuf> load_icon(GtkIconTheme* theme, GIcon* icon, bool is_folder) {
    // FORCE_SIZE makes the loaded pixbuf come out at kFileIconSize even when the theme only has
    // other sizes.
    constexpr auto flags = static_cast<GtkIconLookupFlags>(GTK_ICON_LOOKUP_FORCE_SIZE | GTK_ICON_LOOKUP_USE_BUILTIN);
    GPtr<GtkIconInfo> info;
    // A null icon skips the lookup and goes straight to the generic names.
    if (icon) info.reset(gtk_icon_theme_lookup_by_gicon(theme, icon, kFileIconSize, flags));
    if (!info) {
        // Every existing file has an icon on the desktop; a type the theme does not know gets the generic one.
        const char* generic[] = {is_folder ? "folder" : "text-x-generic", "application-x-generic", nullptr};
        info.reset(gtk_icon_theme_choose_icon(theme, generic, kFileIconSize, flags));
    }
    if (!info) return nullptr;
    shell::GErrorSlot error;
    // A load failure gives a null pixbuf, which get_file_icon turns into kNoIcon; the slot only
    // owns and frees any GError.
    GPtr<GdkPixbuf> pixbuf(gtk_icon_info_load_icon(info.get(), error.out()));
    return pixbuf;
}

// Brings any pixbuf to exactly 256 × 256 RGBA: scaled to fit, centred on transparency.
GPtr<GdkPixbuf> to_square_rgba(GdkPixbuf* source) {
    // FALSE means no colour becomes transparent; the copy always has an alpha channel, so the
    // canvas composite below sees RGBA.
    GPtr<GdkPixbuf> with_alpha(gdk_pixbuf_add_alpha(source, FALSE, 0, 0, 0));
    if (!with_alpha) return nullptr;
    const int w = gdk_pixbuf_get_width(with_alpha.get());
    const int h = gdk_pixbuf_get_height(with_alpha.get());
    // An icon already 256 × 256 needs no canvas.
    if (w == kFileIconSize && h == kFileIconSize) return with_alpha;

    GPtr<GdkPixbuf> canvas(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, kFileIconSize, kFileIconSize));
    if (!canvas) return nullptr;
    // Zero in every channel gives a transparent background around an icon that is not square.
    gdk_pixbuf_fill(canvas.get(), 0x00000000);
    // The longer side fills the square. For 48 × 32: scale 5.333, dw 256, dh 171 (170.67 rounded),
    // dx 0, dy 42.
    const double scale = static_cast<double>(kFileIconSize) / std::max(w, h);
    const int dw = std::max(1, static_cast<int>(w * scale + 0.5));
    const int dh = std::max(1, static_cast<int>(h * scale + 0.5));
    const int dx = (kFileIconSize - dw) / 2;
    const int dy = (kFileIconSize - dh) / 2;
    // The same dx, dy serve as the target rectangle and as the offset, so the scaled icon lands
    // exactly inside that rectangle.
    gdk_pixbuf_composite(with_alpha.get(), canvas.get(), dx, dy, dw, dh, dx, dy, scale, scale, GDK_INTERP_BILINEAR, 255);
    return canvas;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> get_file_icon(const std::string& path) {
    GPtr<GFile> file(g_file_new_for_path(path.c_str()));
    GError* raw_error = nullptr;
    // Only the icon and the file type are queried; the type picks the folder or file fallback in
    // load_icon.
    GPtr<GFileInfo> info(g_file_query_info(file.get(), G_FILE_ATTRIBUTE_STANDARD_ICON "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                                           G_FILE_QUERY_INFO_NONE, nullptr, &raw_error));
    // Owns any error so that it is freed; its text is not passed on.
    ErrorPtr error(raw_error);
    if (!info) return std::unexpected(kNoIcon);

    // Borrowed, so `info` must outlive its use in load_icon.
    GIcon* icon = g_file_info_get_icon(info.get());  // owned by the info
    const bool is_folder = g_file_info_get_file_type(info.get()) == G_FILE_TYPE_DIRECTORY;
    GPtr<GtkIconTheme> theme = icon_theme();
    GPtr<GdkPixbuf> loaded = load_icon(theme.get(), icon, is_folder);
    if (!loaded) return std::unexpected(kNoIcon);
    GPtr<GdkPixbuf> square = to_square_rgba(loaded.get());
    if (!square) return std::unexpected(kNoIcon);

    gchar* buffer = nullptr;
    gsize size = 0;
    raw_error = nullptr;
    // The trailing nullptr ends the list of option keys; none are given.
    if (!gdk_pixbuf_save_to_buffer(square.get(), &buffer, &size, "png", &raw_error, nullptr)) {
        ErrorPtr save_error(raw_error);
        return std::unexpected(std::string("png data: ") + (raw_error ? raw_error->message : "encoder failed"));
    }
    // Frees the encoder's buffer once its bytes have been copied into the vector.
    shell::GCharPtr owned(buffer);
    std::vector<std::uint8_t> png(reinterpret_cast<std::uint8_t*>(buffer), reinterpret_cast<std::uint8_t*>(buffer) + size);
    return png;
}

}  // namespace nookpane
