/*
 * Turns image bytes into the bytes of an 8-bit RGBA PNG by trying decoders in a fixed order.
 * decode_image_file reads the whole file and passes it to decode_image_bytes. That function first
 * tries SVG, Photoshop, JPEG XL and camera raw when the hint or the content points to them, then
 * the content-driven general decoder. After that it tries every one of those families again,
 * whatever the hint says, and the system's pixbuf loaders last. Each family builds a Picture with
 * blank_picture, and to_png encodes it. A failed attempt only lets the next one run, and only the
 * pixbuf error reaches the caller.
 */
#include "imaging/image_decode.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#include <cairo.h>
#include <gio/gio.h>
#include <jxl/decode_cxx.h>
#include <jxl/thread_parallel_runner_cxx.h>
#include <libraw/libraw.h>
#include <librsvg/rsvg.h>

#include "imaging/general_decoder.hpp"
#include "imaging/png_codec.hpp"
#include "imaging/psd_reader.hpp"
#include "shell/owners.hpp"

namespace nookpane::imaging {

namespace {

// Compared exactly against the hint, so the hint must already be lower-case and free of dots, as
// normalize_hint makes it.
constexpr std::string_view kRawExts[] = {"raw", "cr2", "cr3", "nef", "nrw", "arw", "srf", "sr2", "orf", "rw2",
                                         "pef", "raf", "dng", "rwl", "3fr", "erf", "mos", "mrw", "srw"};

// A buffer shorter than the signature never matches. The signature's full length is compared,
// including NUL bytes the view carries.
bool starts_with(std::span<const std::uint8_t> b, std::string_view sig) {
    return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
}

// Passes a decoder's error string through unchanged; on success the value goes to encode_rgba_png.
template <class T>
std::expected<PngBytes, std::string> to_png(std::expected<T, std::string> picture) {
    if (!picture) return std::unexpected(picture.error());
    return encode_rgba_png(*picture);
}

// Whether the first 256 bytes read as text that is, or may be, SVG.
bool looks_like_svg(std::span<const std::uint8_t> bytes) {
    const std::size_t n = std::min<std::size_t>(bytes.size(), 256);
    const char* text = reinterpret_cast<const char*>(bytes.data());
    // Only the first 256 bytes are examined, so a large binary file costs little here.
    if (!g_utf8_validate(text, static_cast<gssize>(n), nullptr)) {
        // A multi-byte character cut at byte 256 is still text; anything else invalid counts as empty.
        const char* end = nullptr;
        g_utf8_validate(text, static_cast<gssize>(n), &end);
        // `end` marks where validation stopped. If the whole file was examined (n < 256), any
        // invalid byte rejects it. Otherwise only a stop within the last 4 bytes counts as a cut
        // character: a stop at 253 gives 257 < 256, false, so the text is kept; a stop at 200
        // gives 204 < 256 and is rejected.
        if (n < 256 || std::size_t(end - text) + 4 < n) return false;
    }
    std::string_view s(text, n);
    // Leading white space is skipped; an all-blank prefix is not SVG.
    const std::size_t start = s.find_first_not_of(" \t\r\n\f\v");
    if (start == std::string_view::npos) return false;
    s.remove_prefix(start);
    // "<?xml" alone is accepted, so any XML file is tried as SVG and falls through when
    // svg_picture fails. "<svg" may appear anywhere in the prefix, after a comment or doctype.
    return s.starts_with("<?xml") || s.starts_with("<svg") || s.find("<svg") != std::string_view::npos;
}

bool looks_like_jxl(std::span<const std::uint8_t> b) {
    // The second signature holds NUL bytes, so its length of 8 is given explicitly.
    return starts_with(b, "\xFF\x0A") || starts_with(b, std::string_view("\0\0\0\x0CJXL ", 8));
}

}  // namespace

// For example, " ..TGA\n" becomes "tga". Only ASCII letters are lowered, and an absent hint gives
// "".
std::string normalize_hint(const std::optional<std::string>& hint) {
    if (!hint) return {};
    std::string_view s = *hint;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    while (!s.empty() && s.front() == '.') s.remove_prefix(1);
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// An empty extension never matches, so raw_picture is never chosen by hint alone for
// extension-less input.
bool is_camera_raw_ext(std::string_view ext) {
    return std::find(std::begin(kRawExts), std::end(kRawExts), ext) != std::end(kRawExts);
}

// ---- SVG (librsvg): longest side at most 4096, never enlarged, straight alpha ----

std::expected<Picture, std::string> svg_picture(std::span<const std::uint8_t> bytes) {
    // One error slot serves both parsing and rendering; parse_error reads whatever it holds at the
    // time.
    shell::GErrorSlot err;
    const auto parse_error = [&err] { return std::string("svg parse: ") + (err ? err.message() : "unknown error"); };
    // The stream form takes gzip-compressed input as well. No base file: external references are refused.
    shell::GObjectPtr<GInputStream> stream(
        g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr));
    shell::GObjectPtr<RsvgHandle> handle(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, err.out()));
    if (!handle) return std::unexpected(parse_error());
    double w = 0, h = 0;
    // This fails when the width or height is relative or missing. The viewBox size is used
    // instead, and without one the size stays 0 and becomes 1 below.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h)) {
        gboolean has_w, has_h, has_vb;
        RsvgLength lw, lh;
        RsvgRectangle vb;
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &has_w, &lw, &has_h, &lh, &has_vb, &vb);
        if (has_vb) w = vb.width, h = vb.height;
    }
    // Non-finite sizes fall back to a 1×1 picture rather than an invalid surface.
    if (!std::isfinite(w) || !std::isfinite(h)) w = h = 1;
    w = std::max(w, 1.0), h = std::max(h, 1.0);
    // Example: 8000×2000 gives s = 0.512 and an output of 4096×1024, while 100×50 keeps s = 1
    // because pictures are never enlarged.
    const double s = std::min(1.0, 4096.0 / std::max(w, h));
    const int out_w = std::max(1, int(std::lround(w * s))), out_h = std::max(1, int(std::lround(h * s)));
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, out_w, out_h), cairo_surface_destroy);
    // Catches surfaces too large for cairo before any drawing.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::unexpected("svg pixmap alloc failed");
    {
        // Scoped so the cairo context is destroyed before the pixels are read.
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
        cairo_scale(cr.get(), s, s);
        // The viewport is in document units; cairo_scale maps it onto the smaller surface.
        const RsvgRectangle viewport{0, 0, w, h};
        if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, err.out()))
            return std::unexpected(parse_error());
    }
    cairo_surface_flush(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const std::uint8_t* data = cairo_image_surface_get_data(surface.get());
    // Guards the row loop below against a stride narrower than four bytes per pixel.
    if (!data || std::size_t(stride) * out_h < std::size_t(out_w) * out_h * 4) return std::unexpected("svg rgba wrap failed");
    auto pic = blank_picture(out_w, out_h);
    if (!pic) return std::unexpected(pic.error());
    for (int y = 0; y < out_h; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        std::uint8_t* dst = pic->rgba.data() + std::size_t(y) * out_w * 4;
        for (int x = 0; x < out_w; ++x, dst += 4) {
            // Cairo holds premultiplied ARGB in native words.
            const std::uint32_t p = src[x];
            const unsigned a = p >> 24, r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            dst[3] = std::uint8_t(a);
            if (a == 0) continue;
            dst[0] = std::uint8_t(std::min(255u, (r * 255 + a / 2) / a));
            dst[1] = std::uint8_t(std::min(255u, (g * 255 + a / 2) / a));
            dst[2] = std::uint8_t(std::min(255u, (b * 255 + a / 2) / a));
        }
    }
    return std::move(*pic);
}

// ---- JPEG XL (libjxl): upright, 8-bit output (float output of lossy files would be linear light) ----

std::expected<Picture, std::string> jxl_picture(std::span<const std::uint8_t> bytes) {
    auto dec = JxlDecoderMake(nullptr);
    // At most 4 worker threads, fewer when the library's default is lower.
    auto runner = JxlThreadParallelRunnerMake(nullptr, std::min<std::size_t>(4, JxlThreadParallelRunnerDefaultNumWorkerThreads()));
    if (!dec || !runner) return std::unexpected("jxl open: out of memory");
    if (JxlDecoderSubscribeEvents(dec.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE) != JXL_DEC_SUCCESS ||
        JxlDecoderSetParallelRunner(dec.get(), JxlThreadParallelRunner, runner.get()) != JXL_DEC_SUCCESS ||
        JxlDecoderSetInput(dec.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS) {
        return std::unexpected("jxl open: decoder setup failed");
    }
    // All input is handed over at once, so a later request for more input means the file is
    // truncated.
    JxlDecoderCloseInput(dec.get());
    JxlBasicInfo info{};
    // The channel count is filled in once basic info arrives; the library converts samples to 8
    // bits.
    JxlPixelFormat format{0, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::vector<std::uint8_t> samples;
    bool have_info = false;
    for (;;) {
        const JxlDecoderStatus st = JxlDecoderProcessInput(dec.get());
        if (st == JXL_DEC_ERROR) return std::unexpected(std::string(have_info ? "jxl render: " : "jxl open: ") + "decode error");
        if (st == JXL_DEC_NEED_MORE_INPUT) {
            return std::unexpected(std::string(have_info ? "jxl render: " : "jxl open: ") + "truncated data");
        }
        if (st == JXL_DEC_BASIC_INFO) {
            if (JxlDecoderGetBasicInfo(dec.get(), &info) != JXL_DEC_SUCCESS) return std::unexpected("jxl open: no basic info");
            have_info = true;
            if (info.xsize == 0 || info.ysize == 0 || info.num_color_channels == 0) return std::unexpected("jxl empty frame");
            // The count is 1 to 4, for example RGB plus alpha gives 4, which budgets 4 + 16 = 20
            // bytes per pixel.
            const std::uint32_t channels = info.num_color_channels + (info.alpha_bits > 0 ? 1 : 0);
            // The decoder's own frame buffers hold floats per channel; budget them before it allocates.
            if (!fits_decode_budget(info.xsize, info.ysize, 4 + 4ull * channels)) {
                return std::unexpected(too_large_text(info.xsize, info.ysize));
            }
            format.num_channels = channels;
        } else if (st == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            std::size_t size = 0;
            if (JxlDecoderImageOutBufferSize(dec.get(), &format, &size) != JXL_DEC_SUCCESS) {
                return std::unexpected("jxl render: no output size");
            }
            // The buffer size comes from the library for the chosen format.
            samples.resize(size);
            if (JxlDecoderSetImageOutBuffer(dec.get(), &format, samples.data(), size) != JXL_DEC_SUCCESS) {
                return std::unexpected("jxl render: output buffer refused");
            }
        } else if (st == JXL_DEC_FULL_IMAGE || st == JXL_DEC_SUCCESS) {
            break;  // the first frame is enough
        }
    }
    // Orientations 5 to 8 turn the picture a quarter: the output's sides are swapped.
    const bool swap = info.orientation >= JXL_ORIENT_TRANSPOSE;
    const std::uint32_t w = swap ? info.ysize : info.xsize, h = swap ? info.xsize : info.ysize;
    const std::size_t ch = format.num_channels;
    // A buffer smaller than the turned picture needs is refused rather than read past its end.
    if (samples.size() < std::size_t(w) * h * ch) return std::unexpected("jxl rgba wrap failed");
    auto pic = blank_picture(w, h);
    if (!pic) return std::unexpected(pic.error());
    const std::uint8_t* s = samples.data();
    std::uint8_t* d = pic->rgba.data();
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i, s += ch, d += 4) {
        // One or two channels are grey with optional alpha; three or four are colour.
        if (ch <= 2) d[0] = d[1] = d[2] = s[0], d[3] = ch == 2 ? s[1] : 255;
        else d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = ch == 4 ? s[3] : 255;
    }
    return std::move(*pic);
}

// ---- Camera raw (LibRaw, from memory: no temporary file) ----

std::expected<Picture, std::string> raw_picture(std::span<const std::uint8_t> bytes, std::string_view ext) {
    // The handle is released with libraw_close on every return.
    std::unique_ptr<libraw_data_t, decltype(&libraw_close)> raw(libraw_init(0), libraw_close);
    if (!raw) return std::unexpected("raw pipeline: out of memory");
    // LibRaw only reads the buffer; its C interface lacks the const.
    int rc = libraw_open_buffer(raw.get(), const_cast<std::uint8_t*>(bytes.data()), bytes.size());
    // For example, a file named ".raw" that LibRaw cannot open is decoded as an ordinary raw
    // picture instead. That fallback's own error is dropped, and the LibRaw message is returned.
    if (rc != LIBRAW_SUCCESS) {
        // Not a camera file: read it as an ordinary raster picture of the named type, like the file's
        // extension would have chosen.
        if (!ext.empty()) {
            if (auto p = decode_by_extension(bytes, ext)) return p;
        }
        return std::unexpected(std::string("raw pipeline: ") + libraw_strerror(rc));
    }
    const auto& s = raw->sizes;
    // Unpacking holds the raw frame (up to 4 samples of 16 bits) and the developed image (4 × 16 bits).
    if (!fits_decode_budget(s.raw_width, s.raw_height, 8) || !fits_decode_budget(s.iwidth ? s.iwidth : s.width, s.iheight ? s.iheight : s.height, 16)) {
        return std::unexpected(too_large_text(s.raw_width, s.raw_height));
    }
    if ((rc = libraw_unpack(raw.get())) != LIBRAW_SUCCESS) return std::unexpected(std::string("raw pipeline: ") + libraw_strerror(rc));
    // Must be set before processing so the memory image holds 8-bit samples.
    raw->params.output_bps = 8;
    if ((rc = libraw_dcraw_process(raw.get())) != LIBRAW_SUCCESS) {
        return std::unexpected(std::string("raw output: ") + libraw_strerror(rc));
    }
    int err = 0;
    std::unique_ptr<libraw_processed_image_t, decltype(&libraw_dcraw_clear_mem)> img(
        libraw_dcraw_make_mem_image(raw.get(), &err), libraw_dcraw_clear_mem);
    if (!img) return std::unexpected(std::string("raw output: ") + libraw_strerror(err));
    // Only 8-bit bitmaps with one or three colours are accepted, matching the copy loop below.
    if (img->type != LIBRAW_IMAGE_BITMAP || img->bits != 8 || (img->colors != 3 && img->colors != 1)) {
        return std::unexpected("raw output: unexpected image layout");
    }
    const std::size_t pixels = std::size_t(img->width) * img->height;
    // Requires tightly packed rows, so the flat copy below stays in bounds.
    if (img->data_size != pixels * img->colors) {
        return std::unexpected("raw size mismatch " + std::to_string(std::size_t(img->data_size) / img->colors * 4) + " vs " +
                               std::to_string(img->width) + "x" + std::to_string(img->height));
    }
    auto pic = blank_picture(img->width, img->height);
    if (!pic) return std::unexpected("raw rgba wrap failed");
    const std::uint8_t* src = img->data;
    std::uint8_t* dst = pic->rgba.data();
    for (std::size_t i = 0; i < pixels; ++i, dst += 4, src += img->colors) {
        // A single grey sample is spread to all three colour channels.
        dst[0] = src[0], dst[1] = src[img->colors == 3 ? 1 : 0], dst[2] = src[img->colors == 3 ? 2 : 0], dst[3] = 255;
    }
    return std::move(*pic);
}

// ---- routing ----

std::expected<PngBytes, std::string> decode_image_bytes(std::span<const std::uint8_t> bytes, std::string_view ext) {
    // Refused before any decoder, so an empty file never reaches the libraries.
    if (bytes.empty()) return std::unexpected("empty image bytes");
    // A failure here falls through silently to the next family.
    if (ext == "svg" || ext == "svgz" || looks_like_svg(bytes)) {
        if (auto png = to_png(svg_picture(bytes))) return png;
    }
    if (ext == "psd" || starts_with(bytes, "8BPS")) {
        if (auto png = to_png(psd_composite(bytes))) return png;
    }
    if (ext == "jxl" || looks_like_jxl(bytes)) {
        if (auto png = to_png(jxl_picture(bytes))) return png;
    }
    // Camera raw has no signature check and is chosen here only by extension.
    if (is_camera_raw_ext(ext)) {
        if (auto png = to_png(raw_picture(bytes, ext))) return png;
    }
    // The hint only routes the families above; the general decoder goes by content alone.
    if (auto picture = decode_general(bytes)) return encode_rgba_png(*picture);
    // Second pass: every family is tried again regardless of hint, so a file labelled wrongly or
    // not at all still reaches its decoder.
    if (auto png = to_png(psd_composite(bytes))) return png;
    if (auto png = to_png(jxl_picture(bytes))) return png;
    if (auto png = to_png(svg_picture(bytes))) return png;
    if (auto png = to_png(raw_picture(bytes, ext))) return png;
    // Only this last error reaches the caller, for example "unsupported or undecodable image
    // format (pixbuf …)".
    auto last = to_png(decode_with_pixbuf(bytes));
    if (last) return last;
    return std::unexpected("unsupported or undecodable image format" + (last.error().empty() ? "" : " (" + last.error() + ")"));
}

std::expected<PngBytes, std::string> decode_image_file(const std::filesystem::path& path, std::string_view hint) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::unexpected("read image file: " + std::string(std::strerror(errno)));
    std::error_code ec;
    // The size is taken from the file system, not from the stream.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return std::unexpected("read image file: " + ec.message());
    // The memory stream of the system's loaders and libjpeg take 32-bit sizes.
    if (size >= (std::uint64_t(1) << 32)) return std::unexpected("read image file: file of 4 GiB or more");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // A zero-length file skips the read and is then refused as empty bytes.
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return std::unexpected("read image file: " + std::string(std::strerror(errno)));
    }
    return decode_image_bytes(bytes, hint);
}

std::expected<PngBytes, std::string> rasterize_image_file(const std::string& path, const std::optional<std::string>& hint) {
    // The hint is normalised here, so routing compares plain lower-case extensions.
    return decode_image_file(path, normalize_hint(hint));
}

}  // namespace nookpane::imaging
