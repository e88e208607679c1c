/*
 * Builds test inputs in memory: a gradient picture, PNG, JPEG, gzip, PSD and JPEG 2000 encodings
 * of given content, and file read and write helpers. The encoders are encode_rgba_png, libjpeg,
 * GIO's zlib converter and OpenJPEG. The PSD builders write exactly the sections psd_composite
 * walks, with empty colour data and layers, and raw planes. The JPEG 2000 builder throws when
 * encoding fails.
 */
#include "fixtures.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <fstream>
#include <iterator>

#include <gio/gio.h>
#include <jpeglib.h>
#include <openjpeg.h>

#include "imaging/png_codec.hpp"

namespace nookpane::imaging::fixtures {

Picture gradient(std::uint32_t w, std::uint32_t h, std::uint8_t alpha) {
    Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            std::uint8_t* px = p.rgba.data() + (std::size_t(y) * w + x) * 4;
            // Red runs 40…200 from left to right and green 60…180 from top to bottom. max(1, …)
            // keeps a one-pixel side from dividing by zero.
            px[0] = std::uint8_t(40 + 160 * x / std::max(1u, w - 1));
            px[1] = std::uint8_t(60 + 120 * y / std::max(1u, h - 1));
            px[2] = 128;
            px[3] = alpha;
        }
    }
    return p;
}

Bytes png(const Picture& p) { return *encode_rgba_png(p); }

Bytes jpeg(const Picture& p, int quality) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest allocates the output buffer; it is copied into bytes and then released with
    // free.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = p.width;
    c.image_height = p.height;
    // Rows are handed over as RGBA; JCS_EXT_RGBA makes libjpeg ignore the fourth byte.
    c.input_components = 4;
    c.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(p.rgba.data() + std::size_t(c.next_scanline) * p.width * 4);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    Bytes bytes(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
    return bytes;
}

Bytes text(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes gzip(const Bytes& b) {
    GConverter* conv = G_CONVERTER(g_zlib_compressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP, -1));
    // A single conversion into a buffer 1024 bytes larger than the input; the result is cut to
    // what was written.
    Bytes out(b.size() + 1024);
    gsize read = 0, written = 0;
    g_converter_convert(conv, b.data(), b.size(), out.data(), out.size(), G_CONVERTER_INPUT_AT_END, &read, &written,
                        nullptr);
    g_object_unref(conv);
    out.resize(written);
    return out;
}

// Writes n bytes, most significant first; for example, big_endian(258, 2) gives {1, 2}. Bits
// beyond n bytes are dropped.
Bytes big_endian(std::uint64_t v, int n) {
    Bytes out(static_cast<std::size_t>(n));
    for (int i = n - 1; i >= 0; --i, v >>= 8) out[std::size_t(i)] = std::uint8_t(v);
    return out;
}

namespace {
void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }
}  // namespace

// Mirrors the order psd_composite reads: header, empty colour-mode data, resource section, an
// empty layer section (with an 8-byte length for version 2), compression 0, then the planes as
// given.
Bytes psd(std::uint16_t version, std::uint32_t w, std::uint32_t h, std::uint16_t channels, std::uint16_t depth,
          std::uint16_t mode, const Bytes& resources, const Bytes& planes) {
    Bytes b = text("8BPS");
    append(b, big_endian(version, 2));
    append(b, Bytes(6, 0));
    append(b, big_endian(channels, 2));
    append(b, big_endian(h, 4));
    append(b, big_endian(w, 4));
    append(b, big_endian(depth, 2));
    append(b, big_endian(mode, 2));
    append(b, big_endian(0, 4));  // colour-mode data
    append(b, big_endian(resources.size(), 4));
    append(b, resources);
    append(b, big_endian(0, version == 2 ? 8 : 4));  // layers and masks
    append(b, big_endian(0, 2));                     // raw image data
    append(b, planes);
    return b;
}

// One image-resource block. Odd-sized data gets a pad byte so the next block starts at an even
// offset.
Bytes psd_resource(std::uint16_t id, const Bytes& data) {
    Bytes b = text("8BIM");
    append(b, big_endian(id, 2));
    append(b, Bytes{0, 0});  // empty name, padded to even
    append(b, big_endian(data.size(), 4));
    append(b, data);
    if (data.size() % 2) b.push_back(0);
    return b;
}

// Thumbnail resource data: a leading field, then width, height, and row bytes for 24-bit pixels
// rounded up to 4 (160 wide gives 480). Then come the raw size (row bytes × height), the JPEG's
// size, bits per pixel, planes, and the JPEG itself.
Bytes psd_thumbnail_data(std::uint32_t w, std::uint32_t h, const Bytes& jpeg_bytes) {
    Bytes b = big_endian(1, 4);
    append(b, big_endian(w, 4));
    append(b, big_endian(h, 4));
    append(b, big_endian((w * 24 + 31) / 32 * 4, 4));
    append(b, big_endian(std::uint64_t((w * 24 + 31) / 32 * 4) * h, 4));
    append(b, big_endian(jpeg_bytes.size(), 4));
    append(b, big_endian(24, 2));
    append(b, big_endian(1, 2));
    append(b, jpeg_bytes);
    return b;
}

namespace {

// A growable memory file: the jp2 writer seeks back to fill in box lengths.
struct MemoryWriter {
    Bytes bytes;
    std::size_t at = 0;
};

// Grows the buffer when a write goes past its end, so a seek back followed by a write overwrites
// in place.
OPJ_SIZE_T memory_write(void* buffer, OPJ_SIZE_T n, void* data) {
    auto* m = static_cast<MemoryWriter*>(data);
    if (m->bytes.size() < m->at + n) m->bytes.resize(m->at + n);
    std::memcpy(m->bytes.data() + m->at, buffer, n);
    m->at += n;
    return n;
}
OPJ_OFF_T memory_skip(OPJ_OFF_T n, void* data) {
    auto* m = static_cast<MemoryWriter*>(data);
    m->at = std::size_t(OPJ_OFF_T(m->at) + n);
    return n;
}
OPJ_BOOL memory_seek(OPJ_OFF_T to, void* data) {
    static_cast<MemoryWriter*>(data)->at = std::size_t(to);
    return OPJ_TRUE;
}

}  // namespace

Bytes jpeg2000(bool container, std::uint32_t w, std::uint32_t h, int colour_space,
               const std::vector<Jpeg2000Component>& components,
               const std::function<int(std::uint32_t c, std::uint32_t x, std::uint32_t y)>& sample) {
    std::vector<opj_image_cmptparm_t> parms(components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        const Jpeg2000Component& c = components[i];
        parms[i] = opj_image_cmptparm_t{};
        parms[i].dx = c.dx, parms[i].dy = c.dy;
        // Component grids round up; for example, width 5 with step 2 gives 3 samples.
        parms[i].w = (w + c.dx - 1) / c.dx, parms[i].h = (h + c.dy - 1) / c.dy;
        parms[i].prec = c.precision, parms[i].sgnd = c.is_signed;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(parms.size()), parms.data(), OPJ_COLOR_SPACE(colour_space));
    // The image extent is the full size; each component covers it at its own step.
    image->x1 = w, image->y1 = h;
    for (std::uint32_t c = 0; c < image->numcomps; ++c) {
        opj_image_comp_t& comp = image->comps[c];
        comp.alpha = components[c].is_alpha;
        for (std::uint32_t y = 0; y < comp.h; ++y)
            for (std::uint32_t x = 0; x < comp.w; ++x) comp.data[std::size_t(y) * comp.w + x] = sample(c, x, y);
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    params.tcp_numlayers = 1, params.tcp_rates[0] = 0, params.cp_disto_alloc = 1;  // lossless
    params.numresolution = std::min(w, h) >= 4 ? 2 : 1;  // a tiny picture has room for one level only
    // The colour transform is used only with three or more components whose second component is
    // not subsampled.
    params.tcp_mct = components.size() >= 3 && components[1].dx == 1 && components[1].dy == 1 ? 1 : 0;
    opj_codec_t* codec = opj_create_compress(container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    MemoryWriter out;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    opj_stream_set_user_data(stream, &out, nullptr);
    opj_stream_set_write_function(stream, memory_write);
    opj_stream_set_skip_function(stream, memory_skip);
    opj_stream_set_seek_function(stream, memory_seek);
    const bool ok = opj_setup_encoder(codec, &params, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    // Stream, codec and image are all freed before the throw.
    if (!ok) throw std::runtime_error("jpeg 2000 fixture: encoder failed");
    return out.bytes;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty result.
Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace nookpane::imaging::fixtures
