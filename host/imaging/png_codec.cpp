/*
 * Converts between Picture and PNG bytes in memory with libpng, and provides the linear-to-sRGB
 * conversion that floating-point decoders use. Encoding uses the low-level write API. Its
 * callbacks append output to a vector and record the error text, then long-jump back into
 * encode_rgba_png. Decoding uses libpng's simplified png_image API, which does the conversion to
 * RGBA itself.
 */
#include "imaging/png_codec.hpp"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstring>

namespace nookpane::imaging {

std::uint8_t linear_to_srgb8(float v) {
    if (!(v > 0.0f)) return 0;  // also NaN
    if (v >= 1.0f) return 255;
    // The piecewise sRGB curve: a linear segment near black and a 1/2.4 power above it. For
    // example, 0.5 maps to about 0.735, which unit_to8 rounds to 188.
    const float s = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return unit_to8(s);
}

namespace {

// Reached by the write callback through libpng's io pointer and by the error callback through its
// error pointer; both point at the same object.
struct WriteState {
    std::vector<std::uint8_t>* out;
    std::string error;
};

void on_write(png_structp png, png_bytep data, png_size_t length) {
    auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
    state->out->insert(state->out->end(), data, data + length);
}

void on_flush(png_structp) {}

void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteState*>(png_get_error_ptr(png));
    state->error = message ? message : "unknown error";
    // Does not return: control jumps back to the setjmp in encode_rgba_png.
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// The writer keeps its libpng structures for one encoding and frees them on every path.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    // info is passed only once it has been created.
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> encode_rgba_png(const Picture& picture) {
    std::vector<std::uint8_t> out;
    WriteState state{&out, {}};
    // An empty picture, or a buffer shorter than width×height×4, is rejected before libpng is
    // touched.
    if (picture.width == 0 || picture.height == 0 ||
        picture.rgba.size() < std::size_t(picture.width) * picture.height * 4) {
        return std::unexpected("png header: invalid image size");
    }
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!w.png) return std::unexpected("png header: out of memory");
    w.info = png_create_info_struct(w.png);
    if (!w.info) return std::unexpected("png header: out of memory");
    // Chooses the error prefix: any failure after png_write_info is reported as "png data".
    bool header_done = false;
    // libpng reports errors by longjmp; nothing with a destructor is created between setjmp and the calls.
    if (setjmp(png_jmpbuf(w.png))) {
        return std::unexpected((header_done ? "png data: " : "png header: ") + state.error);
    }
    png_set_write_fn(w.png, &state, on_write, on_flush);
    // Encoding dominates a decode for import: libpng's adaptive filters at zlib level 6 take about four times
    // as long on a 24-megapixel photograph as the "sub" filter at level 1, whose file is only about 13% larger.
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(w.png, 1);
    png_set_IHDR(w.png, w.info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    header_done = true;
    const std::size_t stride = std::size_t(picture.width) * 4;
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        // Rows are written top to bottom at a stride of width×4 bytes. The const_cast is there
        // because libpng's row parameter is not const.
        png_write_row(w.png, const_cast<png_bytep>(picture.rgba.data() + stride * y));
    }
    png_write_end(w.png, nullptr);
    return out;
}

bool is_png(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), sig, 8) == 0;
}

std::expected<Picture, std::string> decode_png(std::span<const std::uint8_t> bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Only the header is read at first, so the size can be checked against the budget before the
    // pixel buffer is allocated.
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        std::string why = image.message;
        png_image_free(&image);
        return std::unexpected("png: " + why);
    }
    if (!fits_decode_budget(image.width, image.height)) {
        png_image_free(&image);
        return std::unexpected(too_large_text(image.width, image.height));
    }
    // Requesting RGBA makes libpng expand palette, grey and 16-bit data to 8-bit RGBA.
    image.format = PNG_FORMAT_RGBA;
    Picture p;
    p.width = image.width;
    p.height = image.height;
    p.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 lets libpng use tightly packed rows, which is Picture's layout.
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        return std::unexpected("png: " + why);
    }
    return p;
}

}  // namespace nookpane::imaging
