/*
 * Converts between packed bitmaps (DIBs) and PNG files, and wraps or unwraps a DIB as a .bmp file.
 * `dib_to_png` validates the header fields in a fixed order, copies the BGR(A) rows into an RGBA
 * `imaging::Picture` and hands it to the PNG encoder. `png_to_dib` drives libpng through an
 * in-memory reader whose errors are turned into messages by a longjmp back into that function,
 * then writes an opaque, bottom-up 32-bit DIB. The little-endian helpers and the 40- and 14-byte
 * header sizes are shared by every conversion.
 */
#include "desktop/dib_png.hpp"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <new>

#include "imaging/png_codec.hpp"

namespace nookpane::desktop {

namespace {

// Only the top byte is widened to 32 bits before its shift; the lower bytes shift as int without
// overflow.
std::uint32_t u32le(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }
std::int32_t i32le(const std::uint8_t* p) { return static_cast<std::int32_t>(u32le(p)); }
std::uint16_t u16le(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void put_u32le(std::uint8_t* p, std::uint32_t v) {
    p[0] = v & 0xFF;
    p[1] = (v >> 8) & 0xFF;
    p[2] = (v >> 16) & 0xFF;
    p[3] = (v >> 24) & 0xFF;
}

std::string size_text(std::uint64_t w, std::uint64_t h) { return std::to_string(w) + "x" + std::to_string(h); }

constexpr std::size_t kInfoHeader = 40;
constexpr std::size_t kFileHeader = 14;

}  // namespace

std::expected<Bytes, std::string> dib_to_png(std::span<const std::uint8_t> dib) {
    const std::size_t size = dib.size();
    if (size < kInfoHeader) return std::unexpected("DIB too small");
    const std::uint8_t* d = dib.data();
    const std::uint32_t header = u32le(d);
    // The header size must be at least a BITMAPINFOHEADER and must fit in the buffer; larger
    // versions are accepted and skipped.
    if (header < kInfoHeader || header > size) return std::unexpected("bad BITMAPINFOHEADER");
    const std::int32_t width = i32le(d + 4);
    const std::int32_t height = i32le(d + 8);
    // A negative height marks top-down rows; zero and non-positive widths are rejected.
    if (width <= 0 || height == 0) return std::unexpected("invalid DIB dimensions");
    const std::uint16_t bits = u16le(d + 14);
    if (bits != 24 && bits != 32) return std::unexpected("unsupported DIB bit count " + std::to_string(bits));
    const std::uint32_t compression = u32le(d + 16);
    if (compression != 0 && compression != 3) return std::unexpected("unsupported DIB compression");
    // A short header with BI_BITFIELDS is followed by its three colour masks.
    const std::uint64_t offset = header + (compression == 3 && header < 56 ? 12 : 0);
    if (offset >= size) return std::unexpected("DIB missing pixels");
    // 64-bit arithmetic throughout: a crafted width or height must give an error, not a wrapped size.
    const std::uint64_t w = static_cast<std::uint64_t>(width);
    // Negation is done in 64 bits, so a height of INT32_MIN still gives 2^31 rows rather than
    // overflowing.
    const std::uint64_t h = height < 0 ? 0ull - static_cast<std::int64_t>(height) : static_cast<std::uint64_t>(height);
    // Rows are padded to 4 bytes: 3 pixels at 24 bits give (72 + 31) / 32 * 4 = 12 bytes.
    const std::uint64_t stride = (w * bits + 31) / 32 * 4;
    if (stride * h > size - offset) return std::unexpected("DIB pixel buffer short");
    // The RGBA buffer is capped below 4 GiB before it is allocated.
    if (w * h * 4 >= (1ull << 32)) return std::unexpected("out of memory for " + size_text(w, h));

    imaging::Picture picture;
    picture.width = static_cast<std::uint32_t>(w);
    picture.height = static_cast<std::uint32_t>(h);
    try {
        picture.rgba.resize(static_cast<std::size_t>(w * h * 4));
    } catch (const std::bad_alloc&) {
        return std::unexpected("out of memory for " + size_text(w, h));
    }
    const std::size_t px = bits / 8;
    bool any_alpha = false;
    for (std::uint64_t i = 0; i < h; ++i) {
        // Bottom-up bitmaps store the last picture row first, so output row i reads source row h -
        // 1 - i.
        const std::uint64_t source_row = height < 0 ? i : h - 1 - i;
        const std::uint8_t* src = d + offset + source_row * stride;
        std::uint8_t* out = picture.rgba.data() + i * w * 4;
        for (std::uint64_t x = 0; x < w; ++x, src += px, out += 4) {
            // Source bytes are blue, green, red; they are swapped into RGBA order.
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
            out[3] = bits == 32 ? src[3] : 255;
            any_alpha = any_alpha || out[3] != 0;
        }
    }
    // If every fourth byte was 0, alpha is set to 255 throughout instead.
    if (bits == 32 && !any_alpha) {
        for (std::size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    }
    return imaging::encode_rgba_png(picture);
}

namespace {

// Cursor over the PNG bytes for `on_read`, plus the last message `on_error` received.
struct ReadState {
    std::span<const std::uint8_t> bytes;
    std::size_t at = 0;
    std::string error;
};

void on_read(png_structp png, png_bytep out, png_size_t length) {
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    // Comparing the remaining count avoids overflow in `at + length`; running short raises a
    // libpng error, which ends in `on_error`.
    if (state->bytes.size() - state->at < length) png_error(png, "unexpected end of data");
    std::memcpy(out, state->bytes.data() + state->at, length);
    state->at += length;
}

void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<ReadState*>(png_get_error_ptr(png));
    state->error = message ? message : "unknown error";
    // Never returns: jumps to the setjmp in `png_to_dib`.
    png_longjmp(png, 1);
}

// Warnings are discarded so they never end a decode.
void on_warning(png_structp, png_const_charp) {}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Frees the read and info structs on every return, including the ones after a longjmp.
    ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

}  // namespace

std::expected<Bytes, std::string> png_to_dib(std::span<const std::uint8_t> bytes) {
    ReadState state{bytes, 0, {}};
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!r.png) return std::unexpected("png read_info: out of memory");
    r.info = png_create_info_struct(r.png);
    if (!r.info) return std::unexpected("png read_info: out of memory");

    // libpng jumps back into this frame only, so the buffers below are freed by their destructors on return.
    Bytes rgba;
    std::vector<png_bytep> rows;
    enum class Stage { info, frame };
    // volatile so the value set just before `png_read_image` is still seen after libpng longjmps
    // back.
    volatile Stage stage = Stage::info;  // read after a longjmp
    std::uint32_t width = 0, height = 0;
    // Every libpng failure after this point returns here, prefixed by the stage it happened in.
    if (setjmp(png_jmpbuf(r.png))) {
        return std::unexpected((stage == Stage::info ? "png read_info: " : "png next_frame: ") + state.error);
    }
    png_set_read_fn(r.png, &state, on_read);
    png_read_info(r.png, r.info);
    width = png_get_image_width(r.png, r.info);
    height = png_get_image_height(r.png, r.info);
    if (width == 0 || height == 0) return std::unexpected("invalid png size " + size_text(width, height));
    // Palettes, low bit depths and tRNS expand to 8-bit channels; 16-bit samples keep their high byte; grey
    // becomes RGB and a missing alpha channel is filled opaque: every frame arrives as 8-bit RGBA.
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_add_alpha(r.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    const std::uint64_t pixels = std::uint64_t(width) * height;
    // Same below-4-GiB cap as `dib_to_png`, applied to the decoded RGBA and, below, to the DIB's
    // pixel bytes.
    if (pixels * 4 >= (1ull << 32)) return std::unexpected("out of memory for " + size_text(width, height));
    // Rejects a row layout narrower than the 4 bytes per pixel the row pointers below assume.
    if (png_get_rowbytes(r.png, r.info) < std::size_t(width) * 4) return std::unexpected("png pixel buffer short");
    try {
        rgba.resize(static_cast<std::size_t>(pixels * 4));
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        return std::unexpected("out of memory decoding " + size_text(width, height));
    }
    // Each row pointer points into the single contiguous RGBA buffer.
    for (std::uint32_t y = 0; y < height; ++y) rows[y] = rgba.data() + std::size_t(y) * width * 4;
    stage = Stage::frame;
    png_read_image(r.png, rows.data());

    Bytes dib;
    try {
        dib.assign(kInfoHeader + static_cast<std::size_t>(pixels * 4), 0);
    } catch (const std::bad_alloc&) {
        return std::unexpected("out of memory for " + size_text(width, height));
    }
    // Remaining header fields stay zero, which gives BI_RGB compression and no palette.
    put_u32le(dib.data(), kInfoHeader);
    put_u32le(dib.data() + 4, width);
    put_u32le(dib.data() + 8, height);
    // Byte 12 is the plane count (1) and byte 14 the bit count (32); byte 20 holds the pixel byte
    // count.
    dib[12] = 1;
    dib[14] = 32;
    put_u32le(dib.data() + 20, static_cast<std::uint32_t>(pixels * 4));
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* src = rgba.data() + std::size_t(y) * width * 4;
        // A positive height means bottom-up, so picture row y is stored at row height - 1 - y.
        std::uint8_t* out = dib.data() + kInfoHeader + std::size_t(height - 1 - y) * width * 4;
        for (std::uint32_t x = 0; x < width; ++x, src += 4, out += 4) {
            const unsigned a = src[3];
            // Composites over white in BGR order: red 0 at alpha 128 gives (127 * 255 + 0) / 255 =
            // 127.
            for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>(((255 - a) * 255 + a * src[2 - c]) / 255);
            out[3] = 255;
        }
    }
    return dib;
}

Bytes dib_to_bmp_file(std::span<const std::uint8_t> dib) {
    Bytes out(kFileHeader + dib.size(), 0);
    out[0] = 'B';
    out[1] = 'M';
    // Bytes 2-5 hold the total file size and bytes 10-13 the offset of the pixels from the start
    // of the file.
    put_u32le(out.data() + 2, static_cast<std::uint32_t>(out.size()));
    // Pixels follow the info header and, for a short BI_BITFIELDS header, its three masks.
    std::uint32_t offset = kInfoHeader;
    // A DIB shorter than its header keeps the default offset of 40, so the file's pixel offset is
    // 54.
    if (dib.size() >= kInfoHeader) {
        offset = u32le(dib.data());
        if (u32le(dib.data() + 16) == 3 && offset < 56) offset += 12;
    }
    // Example: a 40-byte BI_BITFIELDS header gives 14 + 40 + 12 = 66.
    put_u32le(out.data() + 10, static_cast<std::uint32_t>(kFileHeader + offset));
    std::memcpy(out.data() + kFileHeader, dib.data(), dib.size());
    return out;
}

std::span<const std::uint8_t> bmp_file_dib(std::span<const std::uint8_t> bmp) {
    // Requires at least one byte after the file header.
    if (bmp.size() <= kFileHeader || bmp[0] != 'B' || bmp[1] != 'M') return {};
    return bmp.subspan(kFileHeader);
}

}  // namespace nookpane::desktop
