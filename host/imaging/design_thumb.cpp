/*
 * Builds a preview PNG for a design file and writes it into the private temporary folder.
 * make_design_thumbnail picks sources by extension: for .psd the embedded JPEG thumbnail and then
 * a full composite, for .sketch and .fig the preview PNG inside the ZIP archive. For any file,
 * when those give nothing, it falls back to the desktop thumbnail cache through GIO. Pictures
 * taken from the file's own data are scaled with fit_to_edge. The picture chosen is PNG-encoded
 * and written under a new exclusive name by write_thumbnail_png. Each reader checks the size
 * limits below before it allocates.
 */
#include "imaging/design_thumb.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

#include <gio/gio.h>
#include <stb/stb_image_resize.h>
#include <zip.h>

#include "app/paths.hpp"
#include "imaging/general_decoder.hpp"
#include "imaging/png_codec.hpp"
#include "imaging/psd_reader.hpp"
#include "shell/fd_io.hpp"

namespace nookpane::imaging {

namespace {

// Limits on the Photoshop image-resource section, on a file read whole for compositing, and on the
// pixel count of that composite.
constexpr std::uint64_t kMaxResourceSection = 16 * 1024 * 1024;
constexpr std::uint64_t kMaxCompositeFile = 80 * 1024 * 1024;
constexpr std::uint64_t kMaxCompositePixels = 30'000'000;
// A preview entry is a small PNG; a larger one is a ZIP bomb or not a preview.
constexpr std::uint64_t kMaxPreviewEntry = 64 * 1024 * 1024;

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::string lower_ext(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

std::expected<std::vector<std::uint8_t>, std::string> read_exact(std::ifstream& in, std::uint64_t n) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(n));
    if (n && !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n))) {
        return std::unexpected("short read");
    }
    return out;
}

std::expected<Picture, std::string> psd_composite_thumb(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The whole file is read into memory, so a size error or a file over 80 MiB is refused first.
    if (ec || size > kMaxCompositeFile) return std::unexpected("psd: file too large for a composite");
    std::ifstream in(path, std::ios::binary);
    auto bytes = read_exact(in, size);
    if (!bytes) return std::unexpected("open psd: " + bytes.error());
    const auto h = read_psd_header(*bytes);
    // Only 8-bit documents with a nonzero size of at most 30 million pixels are composited.
    if (!h || h->depth != 8 || h->width == 0 || h->height == 0 ||
        std::uint64_t(h->width) * h->height > kMaxCompositePixels) {
        return std::unexpected("psd: outside the composite limits");
    }
    return psd_composite(*bytes);
}

// The desktop's thumbnail cache (the freedesktop cache through GIO); only a real thumbnail, never an icon.
std::optional<Picture> cached_desktop_thumbnail(const std::filesystem::path& path) {
    shell::GObjectPtr<GFile> file(g_file_new_for_path(path.c_str()));
    // Asks only for the cached thumbnail's path and validity; a file with no cached thumbnail
    // yields no path, and nothing is returned.
    shell::GObjectPtr<GFileInfo> info(
        g_file_query_info(file.get(), G_FILE_ATTRIBUTE_THUMBNAIL_PATH "," G_FILE_ATTRIBUTE_THUMBNAIL_IS_VALID,
                          G_FILE_QUERY_INFO_NONE, nullptr, nullptr));
    if (!info) return std::nullopt;
    const char* thumb = g_file_info_get_attribute_byte_string(info.get(), G_FILE_ATTRIBUTE_THUMBNAIL_PATH);
    if (!thumb) return std::nullopt;
    // A missing validity attribute is accepted; only an explicit false rejects the thumbnail.
    if (g_file_info_has_attribute(info.get(), G_FILE_ATTRIBUTE_THUMBNAIL_IS_VALID) &&
        !g_file_info_get_attribute_boolean(info.get(), G_FILE_ATTRIBUTE_THUMBNAIL_IS_VALID)) {
        return std::nullopt;
    }
    std::ifstream in(thumb, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto pic = decode_general(bytes);
    if (!pic) return std::nullopt;
    // Transparent pixels become opaque white, as the thumbnail is shown on a card.
    for (std::size_t i = 0; i < pic->rgba.size(); i += 4) {
        if (pic->rgba[i + 3] == 0) std::memset(pic->rgba.data() + i, 255, 4);
    }
    return std::move(*pic);
}

}  // namespace

std::uint32_t thumbnail_edge(std::optional<std::uint32_t> max_edge) {
    // No value gives 512, 20 gives 64 and 5000 gives 2048.
    return std::clamp<std::uint32_t>(max_edge.value_or(512), 64, 2048);
}

std::expected<Picture, std::string> fit_to_edge(const Picture& picture, std::uint32_t edge) {
    const double w = picture.width, h = picture.height;
    // The smaller ratio makes both sides fit: 4000 × 1000 at edge 512 gives factor 0.128 and a 512
    // × 128 result. Each side is rounded and kept at least 1.
    const double factor = std::min(edge / w, edge / h);
    const auto side = [&](double v) { return std::uint64_t(std::max(1.0, std::round(v * factor))); };
    auto out = blank_picture(side(w), side(h));
    if (!out) return out;
    if (!stbir_resize_uint8_generic(picture.rgba.data(), int(picture.width), int(picture.height), 0, out->rgba.data(),
                                    int(out->width), int(out->height), 0, 4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_BOX,
                                    STBIR_COLORSPACE_LINEAR, nullptr)) {
        return std::unexpected("resize failed");
    }
    return out;
}

std::expected<Picture, std::string> psd_embedded_thumbnail(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("open psd: " + std::string(std::strerror(errno)));
    // Reads the header and the 4-byte big-endian length after it, then skips that many bytes to
    // reach the length of the image-resource section.
    auto head = read_exact(in, kPsdHeaderSize + 4);
    if (!head || !read_psd_header(*head)) return std::unexpected("psd: not a Photoshop document");
    in.seekg(be32(head->data() + kPsdHeaderSize), std::ios::cur);
    auto len_bytes = read_exact(in, 4);
    if (!len_bytes) return std::unexpected("psd: truncated");
    const std::uint32_t len = be32(len_bytes->data());
    // An empty section, or one over 16 MiB, is refused before it is read.
    if (len < 1 || len > kMaxResourceSection) return std::unexpected("psd: resource section out of range");
    auto section = read_exact(in, len);
    if (!section) return std::unexpected("psd: truncated");
    const std::uint8_t* s = section->data();
    std::size_t at = 0;
    // Each resource needs at least 12 bytes: a 4-byte signature, a 2-byte id, a name of at least 2
    // bytes and a 4-byte size. An unknown signature, or a size that runs past the section, ends
    // the walk.
    while (len - at >= 12) {
        if (std::memcmp(s + at, "8BIM", 4) != 0 && std::memcmp(s + at, "MeSa", 4) != 0) break;
        const unsigned id = unsigned(s[at + 4]) << 8 | s[at + 5];
        // A name length of 0 takes 2 bytes, and a length of 4 takes 6.
        const std::size_t name_len = (std::size_t(s[at + 6]) + 2) & ~std::size_t(1);  // length byte + name, even
        const std::size_t size_at = at + 6 + name_len;
        if (size_at + 4 > len) break;
        const std::uint32_t data_size = be32(s + size_at);
        const std::size_t data_at = size_at + 4;
        if (data_size > len - data_at) break;
        const std::uint8_t* d = s + data_at;
        // A thumbnail resource must be over 27 bytes and start with the word 1. The word at offset
        // 20 gives the JPEG length, and the JPEG starts at offset 28.
        if ((id == 0x0409 || id == 0x040C) && data_size > 27 && be32(d) == 1) {
            const std::uint32_t compressed = be32(d + 20);
            if (compressed != 0 && data_size >= std::uint64_t(compressed) + 28) {
                // A thumbnail that fails to decode does not end the walk; the next resource is
                // tried.
                if (auto pic = decode_general({d + 28, compressed})) {
                    // The old resource (Photoshop 4) stores its JPEG with red and blue exchanged.
                    if (id == 0x0409) {
                        for (std::size_t i = 0; i < pic->rgba.size(); i += 4) std::swap(pic->rgba[i], pic->rgba[i + 2]);
                    }
                    return pic;
                }
            }
        }
        // Resource data is padded to an even length, so 5 data bytes advance the offset by 6.
        at = data_at + data_size + (data_size & 1);
    }
    return std::unexpected("psd: no embedded thumbnail");
}

std::expected<Picture, std::string> archive_preview(const std::filesystem::path& path) {
    int error = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(path.c_str(), ZIP_RDONLY, &error), zip_discard);
    if (!archive) return std::unexpected("open archive: error " + std::to_string(error));
    // Names are tried in this order and the first entry that exists decides; a bad entry returns
    // an error instead of trying the next name.
    for (const char* name : {"previews/preview.png", "quicklook/preview.png", "preview.png"}) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(archive.get(), name, 0, &st) != 0) continue;
        // The size must be known and at most 64 MiB, because it sizes a buffer filled in one read.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPreviewEntry) return std::unexpected("archive preview too large");
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> entry(zip_fopen(archive.get(), name, 0), zip_fclose);
        if (!entry) return std::unexpected("archive preview unreadable");
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.size));
        if (zip_fread(entry.get(), bytes.data(), st.size) != zip_int64_t(st.size)) {
            return std::unexpected("archive preview unreadable");
        }
        return decode_general(bytes);
    }
    return std::unexpected("archive has no preview");
}

std::expected<std::filesystem::path, std::string> write_thumbnail_png(const std::filesystem::path& dir,
                                                                      std::span<const std::uint8_t> png) {
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    if (ns < 0) ns = 0;
    // Up to 100 names are tried, each one nanosecond later, for as long as open reports that the
    // name exists.
    for (int attempt = 0; attempt < 100; ++attempt, ++ns) {
        const auto target = dir / ("nookpane_thumb_" + std::to_string(::getpid()) + "_" + std::to_string(ns) + ".png");
        // O_EXCL makes open fail when the name already exists, symbolic links included, and that
        // EEXIST moves on to the next name; the new file is readable and writable only by its
        // owner.
        shell::UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd) {
            if (errno == EEXIST) continue;
            return std::unexpected("write temp png: " + std::string(std::strerror(errno)));
        }
        if (!shell::write_all(fd.get(), png.data(), png.size()) || !shell::close_reporting(fd)) {
            // errno is saved before unlink, which may change it; the partly written file is
            // removed.
            const std::string why = std::strerror(errno);
            ::unlink(target.c_str());
            return std::unexpected("write temp png: " + why);
        }
        return target;
    }
    return std::unexpected("write temp png: no free name");
}

std::expected<std::optional<DesignThumbnail>, std::string> make_design_thumbnail(const std::filesystem::path& path,
                                                                                std::uint32_t edge) {
    const std::string ext = lower_ext(path);
    std::optional<Picture> picture;
    std::string kind;
    // Keeps the first usable picture only: once picture is set later sources are ignored, and a
    // source whose fit fails leaves room for the next one.
    const auto take = [&](std::expected<Picture, std::string> found, const char* found_kind) {
        if (picture || !found) return;
        if (auto fitted = fit_to_edge(*found, edge)) picture = std::move(*fitted), kind = found_kind;
    };
    if (ext == "psd") {
        take(psd_embedded_thumbnail(path), "psd-thumb");
        // The composite reads the whole document, so it runs only when no embedded thumbnail
        // decoded.
        if (!picture) take(psd_composite_thumb(path), "psd");
    } else if (ext == "sketch" || ext == "fig") {
        take(archive_preview(path), "zip-preview");
    }
    if (!picture) {
        if (auto cached = cached_desktop_thumbnail(path)) picture = std::move(*cached), kind = "shell";
    }
    if (!picture) return std::nullopt;
    auto png = encode_rgba_png(*picture);
    if (!png) return std::unexpected(png.error());
    auto dir = paths::private_temp_dir();
    if (!dir) return std::unexpected("write temp png: " + dir.error());
    auto written = write_thumbnail_png(*dir, *png);
    if (!written) return std::unexpected(written.error());
    // Width and height are those of the picture written: fitted for file-based sources, and as
    // cached for the desktop thumbnail, which skips fit_to_edge.
    return DesignThumbnail{written->string(), picture->width, picture->height, kind};
}

}  // namespace nookpane::imaging
