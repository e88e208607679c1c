// OpenEXR through its own library, read from memory; linear half-float samples become 8-bit sRGB.
#include <cstring>

#include <ImfArray.h>
#include <ImfIO.h>
#include <ImfRgbaFile.h>

#include "imaging/general_decoder.hpp"

namespace nookpane::imaging {

namespace {

class MemoryStream : public Imf::IStream {
public:
    explicit MemoryStream(Bytes bytes) : Imf::IStream("memory"), bytes_(bytes) {}
    // Serves OpenEXR's reads from the span. Reading past the end throws, which decode_exr turns
    // into an error text; the result is true while bytes remain after the read.
    bool read(char c[], int n) override {
        if (n < 0 || at_ + std::uint64_t(n) > bytes_.size()) throw std::runtime_error("unexpected end of file");
        std::memcpy(c, bytes_.data() + at_, std::size_t(n));
        at_ += std::uint64_t(n);
        return at_ < bytes_.size();
    }
    std::uint64_t tellg() override { return at_; }
    void seekg(std::uint64_t pos) override { at_ = pos; }

private:
    Bytes bytes_;
    std::uint64_t at_ = 0;
};

}  // namespace

std::expected<Picture, std::string> decode_exr(Bytes bytes) {
    try {
        MemoryStream stream(bytes);
        // The second argument has the library decode with one thread.
        Imf::RgbaInputFile file(stream, 1);
        const Imath::Box2i dw = file.dataWindow();
        // The data window is inclusive: min.x 0 and max.x 99 give a width of 100. An inverted
        // window gives zero or less and is refused.
        const std::int64_t w = std::int64_t(dw.max.x) - dw.min.x + 1, h = std::int64_t(dw.max.y) - dw.min.y + 1;
        // The half-float frame buffer takes 8 bytes a pixel, the result 4 more.
        if (w <= 0 || h <= 0 || !fits_decode_budget(std::uint64_t(w), std::uint64_t(h), 12)) {
            return std::unexpected(too_large_text(std::uint64_t(std::max<std::int64_t>(w, 0)),
                                                  std::uint64_t(std::max<std::int64_t>(h, 0))));
        }
        Imf::Array2D<Imf::Rgba> pixels(h, w);
        // The base pointer is shifted back by the window's origin so that pixel (min.x, min.y)
        // lands at pixels[0][0]; the x stride is 1 and the y stride is w.
        file.setFrameBuffer(&pixels[0][0] - dw.min.x - dw.min.y * w, 1, std::size_t(w));
        file.readPixels(dw.min.y, dw.max.y);
        auto pic = blank_picture(std::uint64_t(w), std::uint64_t(h));
        if (!pic) return std::unexpected(pic.error());
        std::uint8_t* out = pic->rgba.data();
        for (std::int64_t y = 0; y < h; ++y) {
            for (std::int64_t x = 0; x < w; ++x, out += 4) {
                const Imf::Rgba& p = pixels[y][x];
                out[0] = linear_to_srgb8(float(p.r));
                out[1] = linear_to_srgb8(float(p.g));
                out[2] = linear_to_srgb8(float(p.b));
                // Alpha is scaled linearly, while colour passes through the sRGB curve.
                out[3] = unit_to8(float(p.a));
            }
        }
        return std::move(*pic);
    } catch (const std::exception& e) {
        return std::unexpected(std::string("exr: ") + e.what());
    }
}

}  // namespace nookpane::imaging
