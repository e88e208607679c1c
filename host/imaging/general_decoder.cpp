/*
 * Decodes image bytes held in memory into a Picture of 8-bit RGBA pixels, rows from the top. It
 * has one function per format family, built on libjpeg, giflib, libwebp, libtiff, QOI, stb_image
 * or gdk-pixbuf, or on a small parser of its own. Before allocating the full picture, the decoders
 * here check the claimed size with fits_decode_budget, and they prefix failure texts with the
 * format name. decode_general routes by the leading signature and falls back to stb_image, while
 * decode_by_extension serves files without a usable signature. Library callbacks read through
 * small structs that hold the span and an offset.
 */
#include "imaging/general_decoder.hpp"

#include <cstdio>
#include <cstring>
#include <memory>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <stb/stb_image.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#define QOI_IMPLEMENTATION
#define QOI_NO_STDIO
#include <qoi.h>

#include <csetjmp>

#include "imaging/png_codec.hpp"
#include "shell/owners.hpp"

namespace nookpane::imaging {

namespace {

// False when the buffer is shorter than at plus the signature. A literal signature stops at its
// first zero byte, so signatures that contain zeros are passed as sized string_views.
bool starts_with(Bytes b, std::string_view sig, std::size_t at = 0) {
    return b.size() >= at + sig.size() && std::memcmp(b.data() + at, sig.data(), sig.size()) == 0;
}

// ---- JPEG (libjpeg-turbo) ----

struct JpegError {
    // Must stay the first member, because jpeg_on_error casts the library's error pointer back to
    // JpegError.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default fatal-error handler, which ends the process. The message is formatted
// into the struct, and control jumps back to the setjmp in decode_jpeg.
void jpeg_on_error(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped.
void jpeg_on_message(j_common_ptr, int) {}

}  // namespace

std::expected<Picture, std::string> decode_jpeg(Bytes bytes) {
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpeg_on_error;
    err.mgr.emit_message = jpeg_on_message;
    // Declared before setjmp so that a longjmp leaves it in a defined state; freed on both paths below.
    Picture* out = new Picture();
    std::unique_ptr<Picture> owner(out);
    std::vector<std::uint8_t>* cmyk = new std::vector<std::uint8_t>();
    std::unique_ptr<std::vector<std::uint8_t>> cmyk_owner(cmyk);
    // setjmp returns nonzero when jpeg_on_error jumps here after a fatal error in a later libjpeg
    // call; the decompressor is destroyed and the message returned.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::unexpected(std::string("jpeg: ") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // The header gives the size before jpeg_start_decompress, so an oversized image is refused
    // before any pixel buffer exists.
    if (!fits_decode_budget(cinfo.image_width, cinfo.image_height)) {
        std::string why = too_large_text(cinfo.image_width, cinfo.image_height);
        jpeg_destroy_decompress(&cinfo);
        return std::unexpected(why);
    }
    const bool is_cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    // CMYK and YCCK come out as 4-byte CMYK, which matches the RGBA stride; everything else is
    // converted by libjpeg straight to RGBA with opaque alpha.
    cinfo.out_color_space = is_cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    out->width = cinfo.output_width;
    out->height = cinfo.output_height;
    out->rgba.resize(std::size_t(out->width) * out->height * 4);
    const std::size_t stride = std::size_t(out->width) * 4;
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out->rgba.data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (is_cmyk) {
        // Adobe writes CMYK inverted (255 = no ink), which is what nearly every CMYK JPEG holds.
        const bool inverted = cinfo.saw_Adobe_marker;
        for (std::size_t i = 0; i < out->rgba.size(); i += 4) {
            unsigned c = out->rgba[i], m = out->rgba[i + 1], y = out->rgba[i + 2], k = out->rgba[i + 3];
            // Values are first brought to the inverted form and then multiplied by k: inverted c
            // 200 with k 128 gives red 200 * 128 / 255 = 100.
            if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            out->rgba[i] = static_cast<std::uint8_t>(c * k / 255);
            out->rgba[i + 1] = static_cast<std::uint8_t>(m * k / 255);
            out->rgba[i + 2] = static_cast<std::uint8_t>(y * k / 255);
            out->rgba[i + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return std::move(*out);
}

// ---- GIF (giflib): the first frame on its logical screen ----

namespace {

struct GifReader {
    Bytes bytes;
    std::size_t at = 0;
};

// Copies at most the bytes that remain and returns that count, which is 0 once the span is used
// up.
int gif_read(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<GifReader*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(std::size_t(n), r->bytes.size() - r->at);
    std::memcpy(buf, r->bytes.data() + r->at, take);
    r->at += take;
    return static_cast<int>(take);
}

struct GifCloser {
    void operator()(GifFileType* g) const {
        int e = 0;
        DGifCloseFile(g, &e);
    }
};

}  // namespace

std::expected<Picture, std::string> decode_gif_first_frame(Bytes bytes) {
    GifReader reader{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, gif_read, &error));
    if (!gif) return std::unexpected(std::string("gif: ") + GifErrorString(error));
    // Builds the text from the error code giflib stored on the handle for the failing call.
    const auto fail = [&] { return std::unexpected(std::string("gif: ") + GifErrorString(gif->Error)); };
    // -1 means no transparent index; a graphics control extension ahead of the image sets it.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return fail();
        if (type == TERMINATE_RECORD_TYPE) return std::unexpected("gif: no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return fail();
            // ext[0] is the block length, and the control block needs at least 4 bytes.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(ext[0], ext + 1, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
            }
            // The extension's remaining sub-blocks must be consumed before the next record type
            // can be read.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return fail();
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return fail();
        const GifImageDesc& d = gif->Image;
        // The canvas grows to cover a frame that reaches past the logical screen: a 100-wide
        // screen with a 20-wide frame at left 90 gives 110.
        const int sw = std::max(gif->SWidth, d.Left + d.Width), sh = std::max(gif->SHeight, d.Top + d.Height);
        // The frame's own line buffer counts too: a header may claim a small screen and a huge frame.
        if (d.Width <= 0 || d.Height <= 0 || !fits_decode_budget(d.Width, 1) || !fits_decode_budget(sw, sh)) {
            return std::unexpected(too_large_text(std::uint64_t(std::max(sw, 0)), std::uint64_t(std::max(sh, 0))));
        }
        // The frame's local colour map is used before the global one.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        if (!map) return std::unexpected("gif: no colour map");
        auto pic = blank_picture(sw, sh);
        if (!pic) return std::unexpected(pic.error());
        std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
        // Interlaced frames store rows in four passes.
        static constexpr int offsets[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
        std::vector<int> order;
        order.reserve(static_cast<std::size_t>(d.Height));
        if (d.Interlace) {
            for (int pass = 0; pass < 4; ++pass)
                for (int y = offsets[pass]; y < d.Height; y += steps[pass]) order.push_back(y);
        } else {
            for (int y = 0; y < d.Height; ++y) order.push_back(y);
        }
        for (int y : order) {
            if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) return fail();
            std::uint8_t* row = pic->rgba.data() + (std::size_t(d.Top + y) * pic->width + d.Left) * 4;
            for (int x = 0; x < d.Width; ++x) {
                const int idx = line[std::size_t(x)];
                // Transparent indices and indices beyond the map leave the canvas pixel as
                // blank_picture made it.
                if (idx == transparent || idx >= map->ColorCount) continue;
                const GifColorType c = map->Colors[idx];
                row[x * 4] = c.Red, row[x * 4 + 1] = c.Green, row[x * 4 + 2] = c.Blue, row[x * 4 + 3] = 255;
            }
        }
        // Only the first image record is decoded; the rest of the file is never read.
        return std::move(*pic);
    }
}

// ---- WebP (libwebp; animations give their first composed frame) ----

std::expected<Picture, std::string> decode_webp(Bytes bytes) {
    WebPBitstreamFeatures f{};
    if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK) return std::unexpected("webp: bad header");
    // The size from the bitstream features is checked before any decoder allocates.
    if (!fits_decode_budget(f.width, f.height)) return std::unexpected(too_large_text(f.width, f.height));
    if (!f.has_animation) {
        auto pic = blank_picture(f.width, f.height);
        if (!pic) return std::unexpected(pic.error());
        // A still image decodes straight into the picture buffer, with a row stride of width times
        // 4.
        if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), pic->rgba.data(), pic->rgba.size(), f.width * 4)) {
            return std::unexpected("webp: decode failed");
        }
        return std::move(*pic);
    }
    // An animated file goes through the animation decoder, which composes the first frame onto a
    // canvas of info.canvas_width by info.canvas_height.
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions opts;
    WebPAnimDecoderOptionsInit(&opts);
    opts.color_mode = MODE_RGBA;
    opts.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> dec(WebPAnimDecoderNew(&data, &opts),
                                                                          WebPAnimDecoderDelete);
    if (!dec) return std::unexpected("webp: animation decoder failed");
    WebPAnimInfo info{};
    if (!WebPAnimDecoderGetInfo(dec.get(), &info)) return std::unexpected("webp: animation info failed");
    uint8_t* frame = nullptr;
    int stamp = 0;
    if (!WebPAnimDecoderGetNext(dec.get(), &frame, &stamp)) return std::unexpected("webp: frame decode failed");
    auto pic = blank_picture(info.canvas_width, info.canvas_height);
    if (!pic) return std::unexpected(pic.error());
    // The frame buffer belongs to the decoder and is freed with it, so its pixels are copied out
    // before dec leaves scope.
    std::memcpy(pic->rgba.data(), frame, pic->rgba.size());
    return std::move(*pic);
}

// ---- TIFF (libtiff, from memory) ----

namespace {

struct TiffMemory {
    Bytes bytes;
    toff_t at = 0;
};

// Returns 0 at or past the end; otherwise copies up to n bytes and advances the offset.
tsize_t tiff_read(thandle_t h, tdata_t buf, tsize_t n) {
    auto* m = static_cast<TiffMemory*>(h);
    if (m->at >= m->bytes.size()) return 0;
    const std::size_t take = std::min<std::size_t>(std::size_t(n), m->bytes.size() - m->at);
    std::memcpy(buf, m->bytes.data() + m->at, take);
    m->at += take;
    return static_cast<tsize_t>(take);
}
// Writing always fails, since the handle is opened for reading only.
tsize_t tiff_write(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<TiffMemory*>(h);
    // SEEK_CUR and SEEK_END count from the offset and from the span's size, and any other whence
    // counts from the start. A position past the end is kept, and tiff_read then returns 0.
    const toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->bytes.size() : 0;
    m->at = base + off;
    return m->at;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffMemory*>(h)->bytes.size(); }
int tiff_map(thandle_t h, tdata_t* base, toff_t* size) {
    auto* m = static_cast<TiffMemory*>(h);
    *base = const_cast<std::uint8_t*>(m->bytes.data());
    *size = m->bytes.size();
    return 1;
}
void tiff_unmap(thandle_t, tdata_t, toff_t) {}

// Installed for both errors and warnings, so libtiff prints nothing.
int tiff_quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

std::expected<Picture, std::string> decode_tiff(Bytes bytes) {
    TiffMemory mem{bytes};
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> opts(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), tiff_quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), tiff_quiet, nullptr);
    std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(
        TIFFClientOpenExt("memory", "rm", &mem, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size, tiff_map,
                          tiff_unmap, opts.get()),
        TIFFClose);
    if (!tif) return std::unexpected("tiff: cannot open");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    if (!fits_decode_budget(w, h)) return std::unexpected(too_large_text(w, h));
    char why[1024] = "";
    // TIFFRGBAImageOK writes the reason into why when the layout can't be read through the RGBA
    // interface.
    if (!TIFFRGBAImageOK(tif.get(), why)) return std::unexpected(std::string("tiff: ") + why);
    auto pic = blank_picture(w, h);
    if (!pic) return std::unexpected(pic.error());
    // Packed ABGR words are R, G, B, A in memory on this little-endian machine.
    if (!TIFFReadRGBAImageOriented(tif.get(), w, h, reinterpret_cast<std::uint32_t*>(pic->rgba.data()),
                                   ORIENTATION_TOPLEFT, 0)) {
        return std::unexpected("tiff: decode failed");
    }
    std::uint16_t extra_count = 0;
    std::uint16_t* extra = nullptr;
    // With associated alpha the colour is premultiplied, and dividing by alpha undoes that: red 64
    // at alpha 128 becomes 64 * 255 / 128 = 127, capped at 255. Alpha 0 and 255 need no change.
    if (TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra) && extra_count > 0 &&
        extra[0] == EXTRASAMPLE_ASSOCALPHA) {
        for (std::size_t i = 0; i < pic->rgba.size(); i += 4) {
            const unsigned a = pic->rgba[i + 3];
            if (a == 0 || a == 255) continue;
            for (int c = 0; c < 3; ++c) pic->rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, pic->rgba[i + c] * 255u / a));
        }
    }
    return std::move(*pic);
}

// ---- QOI ----

std::expected<Picture, std::string> decode_qoi(Bytes bytes) {
    // The first 14 bytes hold the signature and the big-endian width and height at offsets 4 and
    // 8, which are read here to check the budget before qoi_decode allocates.
    if (bytes.size() < 14) return std::unexpected("qoi: too short");
    const auto be32 = [&](std::size_t at) {
        return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    const std::uint32_t w = be32(4), h = be32(8);
    if (!fits_decode_budget(w, h)) return std::unexpected(too_large_text(w, h));
    qoi_desc desc{};
    // The last argument asks for 4 channels, so the buffer is RGBA whatever the file stores; it is
    // released with std::free.
    std::unique_ptr<void, decltype(&std::free)> px(qoi_decode(bytes.data(), static_cast<int>(bytes.size()), &desc, 4),
                                                   std::free);
    if (!px) return std::unexpected("qoi: decode failed");
    Picture p;
    p.width = desc.width;
    p.height = desc.height;
    const auto* data = static_cast<const std::uint8_t*>(px.get());
    p.rgba.assign(data, data + std::size_t(p.width) * p.height * 4);
    return p;
}

// ---- stb_image: BMP, PNM, Radiance HDR, TGA ----

std::expected<Picture, std::string> decode_with_stb(Bytes bytes) {
    int w = 0, h = 0, n = 0;
    // The length is capped at the largest int, the type stb_image takes.
    const int len = static_cast<int>(std::min<std::size_t>(bytes.size(), 0x7FFFFFFF));
    if (!stbi_info_from_memory(bytes.data(), len, &w, &h, &n)) {
        return std::unexpected(std::string("stb: ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
    }
    const bool hdr = stbi_is_hdr_from_memory(bytes.data(), len);
    // An HDR image is decoded as four floats per pixel first, 16 bytes, so the budget is checked
    // at that size.
    if (!fits_decode_budget(w, h, hdr ? 16 : 4)) return std::unexpected(too_large_text(w, h));
    Picture p;
    p.width = static_cast<std::uint32_t>(w);
    p.height = static_cast<std::uint32_t>(h);
    if (hdr) {
        std::unique_ptr<float, decltype(&stbi_image_free)> f(stbi_loadf_from_memory(bytes.data(), len, &w, &h, &n, 4),
                                                             stbi_image_free);
        if (!f) return std::unexpected("stb: decode failed");
        p.rgba.resize(std::size_t(w) * h * 4);
        for (std::size_t i = 0; i < p.rgba.size(); ++i) {
            // Colour samples are linear and pass through the sRGB curve; alpha, every fourth
            // float, is scaled linearly.
            p.rgba[i] = (i % 4 == 3) ? unit_to8(f.get()[i]) : linear_to_srgb8(f.get()[i]);
        }
        return p;
    }
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> px(stbi_load_from_memory(bytes.data(), len, &w, &h, &n, 4),
                                                            stbi_image_free);
    if (!px) return std::unexpected("stb: decode failed");
    // 4 channels were requested, so w * h * 4 bytes are copied whatever n reports.
    p.rgba.assign(px.get(), px.get() + std::size_t(w) * h * 4);
    return p;
}

// ---- PAM (P7): no library reads it, and the header is a few text lines ----

std::expected<Picture, std::string> decode_pam(Bytes b) {
    // Starts after "P7" and its newline, which decode_general has already matched.
    std::size_t at = 3;
    std::uint64_t w = 0, h = 0, depth = 0, maxval = 0;
    std::string tuple;
    for (;;) {
        // Each header line ends at a newline; a header with no ENDHDR line is refused.
        const std::size_t end = std::string_view(reinterpret_cast<const char*>(b.data()), b.size()).find('\n', at);
        if (end == std::string_view::npos) return std::unexpected("pam: truncated header");
        const std::string line(reinterpret_cast<const char*>(b.data()) + at, end - at);
        at = end + 1;
        if (line == "ENDHDR") break;
        char key[32] = {};
        unsigned long long value = 0;
        char word[64] = {};
        // A key followed by a number sets one of the four known fields, a TUPLTYPE line sets the
        // tuple type, and any other line is ignored. A missing WIDTH or HEIGHT stays 0.
        if (std::sscanf(line.c_str(), "%31s %llu", key, &value) == 2) {
            const std::string k = key;
            if (k == "WIDTH") w = value;
            else if (k == "HEIGHT") h = value;
            else if (k == "DEPTH") depth = value;
            else if (k == "MAXVAL") maxval = value;
        } else if (std::sscanf(line.c_str(), "TUPLTYPE %63s", word) == 1) {
            tuple = word;
        }
    }
    if (depth < 1 || depth > 4 || maxval < 1 || maxval > 65535) return std::unexpected("pam: unsupported header");
    if (!fits_decode_budget(w, h)) return std::unexpected(too_large_text(w, h));
    const std::size_t sample = maxval > 255 ? 2 : 1;
    // Divided rather than multiplied: 4 one-byte samples per pixel need w * h ≤ remaining / 4.
    if ((b.size() - at) / (depth * sample) < w * h) return std::unexpected("pam: truncated data");
    auto pic = blank_picture(w, h);
    if (!pic) return std::unexpected(pic.error());
    const bool bw = tuple.starts_with("BLACKANDWHITE");
    const auto read = [&](std::size_t i) -> std::uint8_t {
        const std::uint8_t* p = b.data() + at + i * sample;
        const unsigned v = sample == 2 ? unsigned(p[0]) << 8 | p[1] : p[0];
        // Two-byte samples are big-endian. Values scale by maxval, so 512 of 1023 gives 512 * 255
        // / 1023 = 127; BLACKANDWHITE maps any nonzero sample to 255.
        return std::uint8_t(bw ? (v ? 255 : 0) : v * 255 / maxval);
    };
    for (std::size_t i = 0; i < w * h; ++i) {
        std::uint8_t* out = pic->rgba.data() + i * 4;
        const std::size_t s0 = i * depth;
        // Depth 1 is grey, 2 grey with alpha, 3 RGB and 4 RGBA; where there is no alpha sample,
        // alpha is 255.
        if (depth <= 2) out[0] = out[1] = out[2] = read(s0), out[3] = depth == 2 ? read(s0 + 1) : 255;
        else out[0] = read(s0), out[1] = read(s0 + 1), out[2] = read(s0 + 2), out[3] = depth == 4 ? read(s0 + 3) : 255;
    }
    return std::move(*pic);
}

// ---- gdk-pixbuf: the system's loaders as the last resort ----

namespace {

// Filled in by on_size_prepared once the loader learns the size from the image header.
struct LoaderSize {
    bool too_large = false;
    int width = 0, height = 0;
};

void on_size_prepared(GdkPixbufLoader* loader, int w, int h, gpointer data) {
    auto* s = static_cast<LoaderSize*>(data);
    s->width = w, s->height = h;
    if (!fits_decode_budget(std::uint64_t(std::max(w, 0)), std::uint64_t(std::max(h, 0)))) {
        s->too_large = true;
        // Loaders that scale while decoding then allocate nothing big; the result is refused below.
        gdk_pixbuf_loader_set_size(loader, 1, 1);
    }
}

}  // namespace

std::expected<Picture, std::string> decode_with_pixbuf(Bytes bytes, const char* loader_type) {
    using shell::GErrorSlot;
    const auto error_text = [](const char* step, const GErrorSlot& err) {
        return std::string("pixbuf ") + step + ": " + (err ? err.message() : "unknown error");
    };
    GErrorSlot made;
    // A type name picks that loader, and only that path reports a creation error; without one the
    // loader detects the format from the data.
    shell::GObjectPtr<GdkPixbufLoader> loader(loader_type ? gdk_pixbuf_loader_new_with_type(loader_type, made.out())
                                                          : gdk_pixbuf_loader_new());
    if (!loader) return std::unexpected(error_text("loader", made));
    LoaderSize size;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &size);
    // Fed in pieces, so that an incremental loader stops at a header that claims too much.
    constexpr std::size_t kPiece = 64 * 1024;
    GErrorSlot written;
    bool ok = true;
    // Writing stops at the first failed write, or as soon as the size callback has marked the
    // image too large.
    for (std::size_t at = 0; at < bytes.size() && ok && !size.too_large; at += kPiece) {
        ok = gdk_pixbuf_loader_write(loader.get(), bytes.data() + at, std::min(kPiece, bytes.size() - at),
                                     written.out());
    }
    GErrorSlot closing;
    // The loader is always closed; its error is collected only when every write succeeded, so the
    // first error is the one kept.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), ok ? closing.out() : nullptr);
    // Too large is checked first, ahead of write and close errors.
    if (size.too_large) return std::unexpected(too_large_text(size.width, size.height));
    if (!ok) return std::unexpected(error_text("decode", written));
    if (!closed) return std::unexpected(error_text("decode", closing));
    GdkPixbuf* pb = gdk_pixbuf_loader_get_pixbuf(loader.get());
    if (!pb) return std::unexpected("pixbuf decode: no image");
    const int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
    if (w <= 0 || h <= 0) return std::unexpected("pixbuf empty image");
    if (gdk_pixbuf_get_bits_per_sample(pb) != 8) return std::unexpected("pixbuf decode: unsupported sample depth");
    auto pic = blank_picture(w, h);
    if (!pic) return std::unexpected(pic.error());
    // Rows are stride bytes apart, which may be more than width times channels, and each pixel
    // takes channels bytes.
    const int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
    const bool alpha = gdk_pixbuf_get_has_alpha(pb);
    const guint8* px = gdk_pixbuf_read_pixels(pb);
    for (int y = 0; y < h; ++y) {
        const guint8* src = px + std::size_t(y) * stride;
        std::uint8_t* dst = pic->rgba.data() + std::size_t(y) * w * 4;
        for (int x = 0; x < w; ++x, src += channels, dst += 4) {
            dst[0] = src[0], dst[1] = src[1], dst[2] = src[2], dst[3] = alpha ? src[3] : 255;
        }
    }
    return std::move(*pic);
}

// ---- routing by content ----

std::expected<Picture, std::string> decode_general(Bytes b) {
    // Signatures are tried in order and the first match decides; if that decoder fails, its error
    // is returned and no other decoder is tried.
    if (is_png(b)) return decode_png(b);
    if (starts_with(b, "\xFF\xD8\xFF")) return decode_jpeg(b);
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return decode_gif_first_frame(b);
    if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return decode_webp(b);
    // Sized string_views, because these signatures contain a zero byte.
    if (starts_with(b, std::string_view("II*\0", 4)) || starts_with(b, std::string_view("MM\0*", 4))) return decode_tiff(b);
    if (starts_with(b, "\x76\x2F\x31\x01")) return decode_exr(b);
    if (starts_with(b, "qoif")) return decode_qoi(b);
    if (starts_with(b, "DDS ")) return decode_dds(b);
    if (starts_with(b, "P7\n")) return decode_pam(b);
    if (looks_like_jpeg2000(b)) return decode_jpeg2000(b);
    // BMP, PNM, Radiance HDR and the signature-less TGA: stb_image knows them by content.
    return decode_with_stb(b);
}

std::expected<Picture, std::string> decode_by_extension(Bytes bytes, std::string_view ext) {
    // For these extensions stb_image is tried first, and if it fails the gdk-pixbuf loader from
    // the table below is used.
    if (ext == "tga" || ext == "targa" || ext == "bmp" || ext == "dib" || ext == "hdr" || ext == "ppm" || ext == "pgm") {
        if (auto p = decode_with_stb(bytes)) return p;
    }
    // Maps each extension to a gdk-pixbuf loader name; all Netpbm variants use the pnm loader.
    static constexpr std::pair<std::string_view, const char*> loaders[] = {
        {"tga", "tga"}, {"targa", "tga"}, {"xpm", "xpm"}, {"xbm", "xbm"}, {"pbm", "pnm"}, {"pgm", "pnm"},
        {"ppm", "pnm"}, {"pnm", "pnm"}, {"ico", "ico"}, {"bmp", "bmp"}, {"dib", "bmp"}, {"icns", "icns"}};
    for (const auto& [e, type] : loaders) {
        if (e == ext) return decode_with_pixbuf(bytes, type);
    }
    // An hdr file reaches this error when stb_image fails, because it has no pixbuf loader in the
    // table.
    return std::unexpected("no decoder for extension " + std::string(ext));
}

}  // namespace nookpane::imaging
