/*
 * Turns the data a drag offers into a `NativeDrop`. Each received target is first kept as raw
 * bytes by `store_drop_target`; `reduce_drop` then decodes them into local paths, an image file
 * written from dropped PNG data, and a filtered, capped list of addresses. The helpers decode the
 * text encodings drags use, scan HTML for `src=` values, decide which addresses count as images,
 * and create a private folder and exclusive files for image data. `drop_image_folder` supplies the
 * folder that a `write_image` callback can pass to `write_drop_image`.
 */
#include "desktop/drop_data.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include <glib.h>

#include "desktop/clipboard_files.hpp"

namespace nookpane::desktop {
namespace {

// The pin-board site's page and image hosts, as the front end names them (web/clipboard/pinBoard.ts).
constexpr std::string_view kPinBoardSite = "pinboard.example";
constexpr std::string_view kPinBoardImageDomain = "pinboardimg.example";

// Data addresses are allowed up to this size, other addresses only up to 4096 bytes, and at most 8
// addresses are kept per drop.
constexpr std::size_t kMaxDataImageBytes = 12'000'000;
constexpr std::size_t kMaxAddressBytes = 4096;
constexpr std::size_t kMaxUrls = 8;

// `substr` clamps, so a prefix longer than `s` simply fails to match.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(g_ascii_tolower(c));
    return out;
}

std::string_view trim(std::string_view s) {
    constexpr std::string_view blanks = " \t\r\n\f\v";
    const auto first = s.find_first_not_of(blanks);
    // An all-blank or empty input yields an empty view.
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Invalid UTF-8 sequences are replaced; the GLib result is freed when `fixed` goes out of scope,
// and a null result gives an empty string.
std::string valid_utf8(std::string_view bytes) {
    std::unique_ptr<gchar, decltype(&g_free)> fixed(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())),
                                                    g_free);
    return fixed ? std::string(fixed.get()) : std::string();
}

void append_utf8(std::string& out, char32_t c) {
    // Six bytes always hold one UTF-8 encoded character.
    gchar buf[6];
    out.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(static_cast<gunichar>(c), buf)));
}

// Stops at the first zero unit and drops an odd last byte; a valid pair is combined, e.g. D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::string_view bytes, bool big_endian) {
    std::string out;
    const auto unit = [&](std::size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = unit(i * 2);
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            const char16_t low = unit((i + 1) * 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
                ++i;
                continue;
            }
        }
        append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? char32_t(0xFFFD) : char32_t(u));
    }
    return out;
}

// The first line of an "address\ntitle" record.
std::string_view first_line(std::string_view text) { return trim(text.substr(0, text.find('\n'))); }

// Skips empty items and keeps the first occurrence, so order of first appearance is kept.
void push_unique(std::vector<std::string>& list, std::string_view item) {
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}

}  // namespace

// Returns false and drops the bytes for any other target; storing the same target again replaces
// the earlier bytes.
bool store_drop_target(DropData& data, std::string_view target, std::string bytes) {
    std::optional<std::string>* slot = target == "text/uri-list"    ? &data.uri_list
                                       : target == "_NETSCAPE_URL"  ? &data.netscape_url
                                       : target == "text/x-moz-url" ? &data.moz_url
                                       : target == "text/html"      ? &data.html
                                       : target == "image/png"      ? &data.png
                                                                    : nullptr;
    if (!slot) return false;
    *slot = std::move(bytes);
    return true;
}

// Prefers copy, then move, then link, and answers copy even when none of them is allowed.
GdkDragAction choose_drop_action(GdkDragAction allowed) {
    for (const auto action : {GDK_ACTION_COPY, GDK_ACTION_MOVE, GDK_ACTION_LINK}) {
        if (allowed & action) return action;
    }
    return GDK_ACTION_COPY;
}

std::string utf16le_to_utf8(std::string_view bytes) { return utf16_to_utf8(bytes, false); }

// A UTF-16 byte order mark selects that byte order, and without one a zero second byte is taken as
// UTF-16LE; a UTF-8 mark is stripped, then trailing NULs are removed before repair.
std::string decode_dropped_html(std::string_view bytes) {
    if (starts_with(bytes, "\xFF\xFE")) return utf16_to_utf8(bytes.substr(2), false);
    if (starts_with(bytes, "\xFE\xFF")) return utf16_to_utf8(bytes.substr(2), true);
    if (starts_with(bytes, "\xEF\xBB\xBF")) bytes.remove_prefix(3);
    else if (bytes.size() >= 2 && bytes[1] == '\0') return utf16_to_utf8(bytes, false);
    while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
    return valid_utf8(bytes);
}

// Matches "src=" case-insensitively anywhere in the text, also inside longer attribute names, and
// keeps only http, https and data:image values, without duplicates.
std::vector<std::string> html_image_sources(std::string_view html) {
    std::vector<std::string> out;
    if (html.size() < 5) return out;
    constexpr std::string_view blanks = " \t\n\f\r";
    std::size_t i = 0;
    while (i + 4 <= html.size()) {
        if (g_ascii_tolower(html[i]) != 's' || g_ascii_tolower(html[i + 1]) != 'r' ||
            g_ascii_tolower(html[i + 2]) != 'c' || html[i + 3] != '=') {
            ++i;
            continue;
        }
        std::size_t p = i + 4;
        if (p >= html.size()) break;
        while (p < html.size() && blanks.find(html[p]) != std::string_view::npos) ++p;
        if (p >= html.size()) break;
        std::size_t end;
        std::string_view value;
        // A quoted value runs to the matching quote or the end of the text; an unquoted one stops
        // at a blank or '>'.
        if (html[p] == '"' || html[p] == '\'') {
            end = html.find(html[p], p + 1);
            if (end == std::string_view::npos) end = html.size();
            value = html.substr(p + 1, end - p - 1);
        } else {
            end = html.find_first_of(" \t\n\f\r>", p);
            if (end == std::string_view::npos) end = html.size();
            value = html.substr(p, end - p);
        }
        value = trim(value);
        if (starts_with(value, "http://") || starts_with(value, "https://") || starts_with(value, "data:image/")) {
            push_unique(out, value);
        }
        // Resumes scanning after the value, always moving forward at least one character.
        i = std::max(end, i + 1);
    }
    return out;
}

std::string sniff_image_ext(std::string_view b) {
    // Text formats are checked first, in the lowercased first 256 bytes after any UTF-8 mark: an
    // XML declaration, or a first '<' that opens an svg element, means SVG.
    std::string_view text = starts_with(b, "\xEF\xBB\xBF") ? b.substr(3) : b;
    const auto head = ascii_lower(text.substr(0, 256));
    if (starts_with(head, "<?xml")) return "svg";
    if (const auto lt = head.find('<'); lt != std::string::npos && starts_with(std::string_view(head).substr(lt), "<svg"))
        return "svg";
    if (b.size() > 5 && starts_with(b, "GIF8")) return "gif";
    if (b.size() >= 8 && starts_with(b, "\x89PNG")) return "png";
    if (b.size() >= 3 && starts_with(b, "\xFF\xD8\xFF")) return "jpg";
    if (b.size() >= 12 && starts_with(b, "RIFF") && b.substr(8, 4) == "WEBP") return "webp";
    if (starts_with(b, "BM")) return "bmp";
    // Unrecognised data is written with the "bin" extension.
    return "bin";
}

bool has_image_extension(std::string_view name) {
    const auto slash = name.find_last_of("/\\");
    // Only the last path part counts, so a dot in a folder name cannot match.
    const auto base = ascii_lower(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (base.size() < 4) return false;
    static constexpr std::string_view kExts[] = {".png", ".jpg", ".jpeg", ".jpe",  ".jfif", ".gif",
                                                 ".webp", ".bmp", ".dib",  ".ico",  ".avif", ".tif",
                                                 ".tiff", ".tga", ".svg",  ".heic", ".heif"};
    return std::any_of(std::begin(kExts), std::end(kExts), [&](std::string_view e) { return ends_with(base, e); });
}

bool drag_offers_files(const std::vector<std::string>& targets) {
    const auto offered = [&](std::string_view name) {
        return std::find(targets.begin(), targets.end(), name) != targets.end();
    };
    // A drag that also carries either URL target is treated as an address drag, not a drag of
    // files.
    return offered("text/uri-list") && !offered("_NETSCAPE_URL") && !offered("text/x-moz-url");
}

bool accept_drop_url(std::string_view address) {
    const auto t = trim(address);
    if (starts_with(t, "data:image/")) return t.size() < kMaxDataImageBytes;
    if (t.size() > kMaxAddressBytes) return false;
    // Local files come as paths; a dropped file: address is someone else's word about a file, not a drop of it.
    if (!starts_with(t, "http://") && !starts_with(t, "https://")) return false;
    const auto base = ascii_lower(t.substr(0, t.find_first_of("?#")));
    if (ends_with(base, ".html") || ends_with(base, ".htm") || ends_with(base, ".php")) return false;
    const std::string site(kPinBoardSite);
    if (base.find(site + "/pin/") != std::string::npos || base.find(site + "/ideas/") != std::string::npos) return false;
    // Without an image extension, the pin-board image host or an "/image/" segment still marks an
    // image address.
    return has_image_extension(base) || base.find(std::string(kPinBoardImageDomain) + "/") != std::string::npos ||
           base.find("/image/") != std::string::npos;
}

std::optional<std::filesystem::path> drop_image_folder(const std::filesystem::path& base) {
    const auto folder = base / "nookpane-drop";
    // An existing folder is accepted here; the checks below decide whether it may be used.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the folder, or a folder owned by
    // another user, is refused.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return std::nullopt;
    // Any group or other permission bits are removed before use.
    if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return std::nullopt;
    return folder;
}

std::optional<std::string> write_drop_image(const std::filesystem::path& folder, std::string_view bytes,
                                            std::string_view ext) {
    static std::atomic<unsigned> counter{0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // The name combines process id, milliseconds and an atomic counter, so calls within the same
    // millisecond still differ.
    const auto path = folder / ("drop_" + std::to_string(::getpid()) + "_" + std::to_string(ms) + "_" +
                                std::to_string(counter++) + "." + std::string(ext));
    // O_EXCL and O_NOFOLLOW make the open fail on any existing name or symbolic link, which
    // returns nullopt.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return std::nullopt;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool ok = ::close(fd) == 0 && done == bytes.size();
    // A failed write or close removes the partial file.
    if (!ok) {
        ::unlink(path.c_str());
        return std::nullopt;
    }
    return path.string();
}

NativeDrop reduce_drop(const DropData& data, const ImageWriter& write_image) {
    NativeDrop drop;
    drop.x = data.x;
    drop.y = data.y;
    // Local paths come only from the URI list; each is then made valid UTF-8.
    if (data.uri_list) drop.paths = local_paths_from_uri_text(valid_utf8(*data.uri_list));
    for (auto& p : drop.paths) p = valid_utf8(p);

    // Only bytes that begin with the PNG signature are written, and only when a writer was given.
    if (data.png && starts_with(*data.png, "\x89PNG") && write_image) {
        if (auto path = write_image(*data.png, "png")) drop.imagePaths.push_back(std::move(*path));
    }

    // Addresses are gathered in priority order: the moz URL (UTF-16LE), the Netscape URL, http(s)
    // lines of the URI list, then image sources from the HTML.
    std::vector<std::string> urls;
    if (data.moz_url) push_unique(urls, first_line(utf16le_to_utf8(*data.moz_url)));
    if (data.netscape_url) push_unique(urls, first_line(valid_utf8(*data.netscape_url)));
    if (data.uri_list) {
        const auto text = valid_utf8(*data.uri_list);
        std::string_view rest = text;
        while (!rest.empty()) {
            const auto line = trim(rest.substr(0, rest.find('\n')));
            rest = rest.find('\n') == std::string_view::npos ? std::string_view() : rest.substr(rest.find('\n') + 1);
            if (starts_with(line, "http://") || starts_with(line, "https://")) push_unique(urls, line);
        }
    }
    if (data.html) {
        for (const auto& src : html_image_sources(decode_dropped_html(*data.html))) push_unique(urls, src);
    }
    for (const auto& u : urls) {
        // The limit counts accepted addresses only; refused ones do not use up a place.
        if (drop.urls.size() == kMaxUrls) break;
        if (accept_drop_url(u)) drop.urls.emplace_back(trim(u));
    }

    // Paths end up sorted and without duplicates.
    std::sort(drop.paths.begin(), drop.paths.end());
    drop.paths.erase(std::unique(drop.paths.begin(), drop.paths.end()), drop.paths.end());
    return drop;
}

}  // namespace nookpane::desktop
