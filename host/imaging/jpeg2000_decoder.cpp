// JPEG 2000 (jp2 files and bare j2k/j2c code streams) through OpenJPEG, read from memory. Components may be
// subsampled and of any precision up to 31 bits; each is sampled onto the full image grid and scaled to 8 bits.
#include <algorithm>
#include <cstring>
#include <memory>

#include <openjpeg.h>

#include "imaging/general_decoder.hpp"

namespace nookpane::imaging {

namespace {

// Stream state shared by the three callbacks below: the whole input and the current position.
// Seeks and skips clamp the position to the input's end.
struct MemoryReader {
    Bytes bytes;
    std::uint64_t at = 0;
};

// Copies at most n bytes from the position. Once the position reaches the end, it returns
// (OPJ_SIZE_T)-1, OpenJPEG's end-of-stream value, rather than 0.
OPJ_SIZE_T memory_read(void* buffer, OPJ_SIZE_T n, void* data) {
    auto* m = static_cast<MemoryReader*>(data);
    if (m->at >= m->bytes.size()) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t take = std::min<std::uint64_t>(n, m->bytes.size() - m->at);
    std::memcpy(buffer, m->bytes.data() + m->at, take);
    m->at += take;
    return take;
}

// Like a file: skipping past the end succeeds and the next read finds nothing. A skip that reports 0 would make
// the library loop for ever.
OPJ_OFF_T memory_skip(OPJ_OFF_T n, void* data) {
    auto* m = static_cast<MemoryReader*>(data);
    // A backward skip before the start fails. A forward skip is clamped to the end but still
    // reports the full n, as the note above requires.
    if (n < 0 && std::uint64_t(-n) > m->at) return -1;
    m->at = n < 0 ? m->at - std::uint64_t(-n) : std::min<std::uint64_t>(m->at + std::uint64_t(n), m->bytes.size());
    return n;
}

// Absolute seek. A target past the end is clamped to the end, so the next read reports end of
// stream.
OPJ_BOOL memory_seek(OPJ_OFF_T to, void* data) {
    auto* m = static_cast<MemoryReader*>(data);
    if (to < 0) return OPJ_FALSE;
    m->at = std::min<std::uint64_t>(std::uint64_t(to), m->bytes.size());
    return OPJ_TRUE;
}

// Info and warning messages are dropped; only errors are kept.
void quiet(const char*, void*) {}

// Keeps only the latest error message, with trailing newlines and spaces trimmed, in the string
// given as user data, so fail() can quote it.
void keep_error(const char* message, void* data) {
    std::string& last = *static_cast<std::string*>(data);
    last = message;
    while (!last.empty() && (last.back() == '\n' || last.back() == ' ')) last.pop_back();
}

// Deleters that release the codec, stream and image on every early return.
struct CodecFree {
    void operator()(opj_codec_t* c) const { opj_destroy_codec(c); }
};
struct StreamFree {
    void operator()(opj_stream_t* s) const { opj_stream_destroy(s); }
};
struct ImageFree {
    void operator()(opj_image_t* i) const { opj_image_destroy(i); }
};

bool starts_with(Bytes b, std::string_view sig) {
    return b.size() >= sig.size() && std::memcmp(b.data(), sig.data(), sig.size()) == 0;
}

// One component read as 0…1 at any output pixel: the nearest sample of its own (possibly coarser) grid.
struct Plane {
    const OPJ_INT32* data = nullptr;
    std::uint32_t stride = 0;
    std::vector<std::uint32_t> column;  // output x → sample column
    std::vector<std::uint32_t> row;     // output y → sample row
    // The raw sample plus offset, times scale. For example, unsigned 8-bit samples have offset 0
    // and scale 1/255, so 255 reads 1.0.
    double offset = 0, scale = 1;

    double at(std::uint32_t x, std::uint32_t y) const {
        return (double(data[std::size_t(row[y]) * stride + column[x]]) + offset) * scale;
    }
};

// Maps a reference-grid coordinate to a sample index on a component grid with this step and
// origin, clamped into 0…count−1. For example, coordinate 5 with step 2 and origin 0 gives index
// 2; any coordinate past the last sample gives count−1.
std::uint32_t sample_index(std::uint64_t reference, std::uint32_t step, std::uint32_t origin, std::uint32_t count) {
    const std::int64_t i = std::int64_t(reference / step) - std::int64_t(origin);
    return std::uint32_t(std::clamp<std::int64_t>(i, 0, std::int64_t(count) - 1));
}

}  // namespace

// Matches either of two fixed signatures. The opening bytes of the first one also select the
// container codec in decode_jpeg2000.
bool looks_like_jpeg2000(Bytes b) {
    return starts_with(b, std::string_view("\0\0\0\x0CjP  \r\n\x87\n", 12)) || starts_with(b, "\xFF\x4F\xFF\x51");
}

std::expected<Picture, std::string> decode_jpeg2000(Bytes bytes) {
    // Only the container form gets the JP2 codec; anything else is read as a bare code stream.
    const bool container = starts_with(bytes, std::string_view("\0\0\0\x0CjP  ", 8));
    std::unique_ptr<opj_codec_t, CodecFree> codec(opj_create_decompress(container ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) return std::unexpected("jpeg 2000: cannot create decoder");
    std::string last_error;
    opj_set_info_handler(codec.get(), quiet, nullptr);
    opj_set_warning_handler(codec.get(), quiet, nullptr);
    // Errors land in last_error. fail() appends it to the step name, or "invalid data" when the
    // library gave no message.
    opj_set_error_handler(codec.get(), keep_error, &last_error);
    const auto fail = [&](const char* step) {
        return std::unexpected(std::string("jpeg 2000 ") + step + ": " + (last_error.empty() ? "invalid data" : last_error));
    };
    opj_dparameters_t params;
    opj_set_default_decoder_parameters(&params);
    if (!opj_setup_decoder(codec.get(), &params)) return fail("setup");

    // The stream gets only this reader's address and no free function, so the reader must stay
    // alive as long as the stream is used.
    MemoryReader reader{bytes};
    std::unique_ptr<opj_stream_t, StreamFree> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
    if (!stream) return std::unexpected("jpeg 2000: cannot create stream");
    opj_stream_set_user_data(stream.get(), &reader, nullptr);
    opj_stream_set_user_data_length(stream.get(), bytes.size());
    opj_stream_set_read_function(stream.get(), memory_read);
    opj_stream_set_skip_function(stream.get(), memory_skip);
    opj_stream_set_seek_function(stream.get(), memory_seek);

    opj_image_t* raw_image = nullptr;
    // The header is read before decoding so that sizes can be checked against the budget first.
    // The image is wrapped before testing header_ok so that a partly built image is still freed.
    const bool header_ok = opj_read_header(stream.get(), codec.get(), &raw_image);
    std::unique_ptr<opj_image_t, ImageFree> image(raw_image);
    if (!header_ok || !image) return fail("header");
    if (image->numcomps == 0 || image->x1 <= image->x0 || image->y1 <= image->y0) return std::unexpected("jpeg 2000: empty image");
    const std::uint64_t w = image->x1 - image->x0, h = image->y1 - image->y0;
    // The library keeps every component as 32-bit samples while it decodes.
    std::uint64_t held = 0;
    for (OPJ_UINT32 c = 0; c < image->numcomps; ++c) {
        const opj_image_comp_t& comp = image->comps[c];
        if (comp.dx == 0 || comp.dy == 0) return std::unexpected("jpeg 2000 header: component without a grid step");
        if (comp.prec == 0 || comp.prec > 31) return std::unexpected("jpeg 2000 header: unsupported sample precision");
        // Estimated buffer for one component at 4 bytes a sample, with one extra row and column
        // for rounding. For example, a 100×100 image with step 2 gives 51×51×4 = 10404 bytes.
        held += (w / comp.dx + 1) * (h / comp.dy + 1) * 4;
    }
    // The component buffers and the RGBA output of w·h·4 bytes must fit kMaxDecodeBytes together.
    // fits_decode_budget rejects oversized sides first, which keeps the subtraction from wrapping.
    if (!fits_decode_budget(w, h) || held > kMaxDecodeBytes - w * h * 4) return std::unexpected(too_large_text(w, h));
    if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) {
        return fail("decode");
    }

    const OPJ_UINT32 n = image->numcomps;
    const opj_image_comp_t* comps = image->comps;
    for (OPJ_UINT32 c = 0; c < n; ++c) {
        // A component left without data or with an empty grid cannot be sampled by Plane::at.
        if (!comps[c].data || comps[c].w == 0 || comps[c].h == 0) return std::unexpected("jpeg 2000 decode: component without data");
    }
    // Three or more components are treated as colour; one or two as grey.
    const bool colour = n >= 3;
    int alpha = -1;
    for (OPJ_UINT32 c = 0; c < n; ++c) {
        if (comps[c].alpha) alpha = int(c);
    }
    // When no component is flagged as alpha, an extra component is taken as alpha: the second of
    // two, or the fourth of four or more.
    if (alpha < 0 && (n == 2 || n >= 4)) alpha = colour ? 3 : 1;
    // Chroma stored on a coarser grid means the colour is luma and chroma even when the file does not say so.
    const bool ycc = colour && (image->color_space == OPJ_CLRSPC_SYCC ||
                                (image->color_space == OPJ_CLRSPC_UNSPECIFIED && comps[0].dx == 1 && comps[0].dy == 1 &&
                                 (comps[1].dx > 1 || comps[1].dy > 1 || comps[2].dx > 1 || comps[2].dy > 1)));

    // Builds a Plane for component c. top is 2^prec − 1, for example 255 at 8 bits. Signed samples
    // get +2^(prec−1) added, so their lowest value reads 0. centred subtracts the same amount so
    // that chroma's mid value reads 0. For example, unsigned 8-bit chroma gets offset −128, so 128
    // reads 0 and 255 reads 0.5.
    const auto plane = [&](OPJ_UINT32 c, bool centred) {
        const opj_image_comp_t& comp = comps[c];
        Plane p;
        p.data = comp.data;
        p.stride = comp.w;
        const double top = double((std::uint64_t(1) << comp.prec) - 1);
        p.offset = comp.sgnd ? double(std::uint64_t(1) << (comp.prec - 1)) : 0.0;
        if (centred) p.offset -= double(std::uint64_t(1) << (comp.prec - 1));
        p.scale = 1.0 / top;
        p.column.resize(w);
        p.row.resize(h);
        // The index tables are computed once here, so the pixel loop does no division.
        for (std::uint32_t x = 0; x < w; ++x) p.column[x] = sample_index(image->x0 + std::uint64_t(x), comp.dx, comp.x0, comp.w);
        for (std::uint32_t y = 0; y < h; ++y) p.row[y] = sample_index(image->y0 + std::uint64_t(y), comp.dy, comp.y0, comp.h);
        return p;
    };
    const Plane first = plane(0, false);
    // Unused planes stay default and are never read: second and third are read only for colour,
    // and opacity only when alpha ≥ 0.
    const Plane second = colour ? plane(1, ycc) : Plane{};
    const Plane third = colour ? plane(2, ycc) : Plane{};
    const Plane opacity = alpha >= 0 ? plane(OPJ_UINT32(alpha), false) : Plane{};

    auto pic = blank_picture(w, h);
    if (!pic) return std::unexpected(pic.error());
    std::uint8_t* out = pic->rgba.data();
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x, out += 4) {
            const double v0 = first.at(x, y);
            if (!colour) {
                out[0] = out[1] = out[2] = unit_to8(float(v0));
            } else if (ycc) {
                // Full-range YCbCr to RGB, with the chroma already centred on 0 by its plane.
                const double cb = second.at(x, y), cr = third.at(x, y);
                out[0] = unit_to8(float(v0 + 1.402 * cr));
                out[1] = unit_to8(float(v0 - 0.344136 * cb - 0.714136 * cr));
                out[2] = unit_to8(float(v0 + 1.772 * cb));
            } else {
                out[0] = unit_to8(float(v0)), out[1] = unit_to8(float(second.at(x, y))), out[2] = unit_to8(float(third.at(x, y)));
            }
            out[3] = alpha >= 0 ? unit_to8(float(opacity.at(x, y))) : 255;
        }
    }
    return std::move(*pic);
}

}  // namespace nookpane::imaging
