// The DDS container: uncompressed RGB(A) with channel masks and the block formats BC1, BC2 and BC3 (DXT1,
// DXT3, DXT5). Only the top mip level of the first surface is read.
#include <bit>
#include <cstring>

#include "imaging/general_decoder.hpp"

namespace nookpane::imaging {

namespace {

// Reads a little-endian word at offset `at`. Callers check the length first; decode_dds refuses
// anything under 128 bytes before it reads the header.
std::uint32_t le32(Bytes b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

// One 5:6:5 colour to 8-bit channels.
void rgb565(std::uint16_t c, std::uint8_t out[3]) {
    // Each field is scaled to 0..255 by multiplying before dividing: red 31 gives 255, and green
    // 32 gives 32 * 255 / 63 = 129.
    out[0] = std::uint8_t((c >> 11 & 31) * 255 / 31);
    out[1] = std::uint8_t((c >> 5 & 63) * 255 / 63);
    out[2] = std::uint8_t((c & 31) * 255 / 31);
}

// The colour half of a block: 4 × 4 RGBA pixels; BC1 blocks with c0 <= c1 have a transparent fourth colour.
void colour_block(const std::uint8_t* b, bool bc1, std::uint8_t px[16][4]) {
    const std::uint16_t c0 = std::uint16_t(b[0] | b[1] << 8), c1 = std::uint16_t(b[2] | b[3] << 8);
    std::uint8_t pal[4][4] = {};
    rgb565(c0, pal[0]);
    rgb565(c1, pal[1]);
    pal[0][3] = pal[1][3] = pal[2][3] = pal[3][3] = 255;
    // The four-colour mode takes thirds, so channels 255 and 0 give 170 and 85. A BC1 block with
    // c0 <= c1 uses the midpoint 127 and black instead. DXT3 and DXT5 colour halves always use
    // four colours.
    for (int k = 0; k < 3; ++k) {
        if (!bc1 || c0 > c1) {
            pal[2][k] = std::uint8_t((2 * pal[0][k] + pal[1][k]) / 3);
            pal[3][k] = std::uint8_t((pal[0][k] + 2 * pal[1][k]) / 3);
        } else {
            pal[2][k] = std::uint8_t((pal[0][k] + pal[1][k]) / 2);
            pal[3][k] = 0;
        }
    }
    if (bc1 && c0 <= c1) pal[3][3] = 0;
    const std::uint32_t bits = std::uint32_t(b[4]) | std::uint32_t(b[5]) << 8 | std::uint32_t(b[6]) << 16 |
                               std::uint32_t(b[7]) << 24;
    // Pixel i, in row order, takes its palette index from bits 2i and 2i+1, so pixel 5 reads bits
    // 10 and 11.
    for (int i = 0; i < 16; ++i) std::memcpy(px[i], pal[bits >> (2 * i) & 3], 4);
}

// Sets only the alpha channel, so it must run after colour_block. With a0 > a1 there are six steps
// between them (255 and 0 give 218 next); otherwise four steps plus 0 and 255.
void bc3_alpha(const std::uint8_t* b, std::uint8_t px[16][4]) {
    std::uint8_t a[8];
    a[0] = b[0], a[1] = b[1];
    if (a[0] > a[1]) {
        for (int i = 1; i < 7; ++i) a[i + 1] = std::uint8_t(((7 - i) * a[0] + i * a[1]) / 7);
    } else {
        for (int i = 1; i < 5; ++i) a[i + 1] = std::uint8_t(((5 - i) * a[0] + i * a[1]) / 5);
        a[6] = 0, a[7] = 255;
    }
    std::uint64_t bits = 0;
    // The six bytes after the two endpoints form a 48-bit little-endian field of sixteen 3-bit
    // indices.
    for (int i = 0; i < 6; ++i) bits |= std::uint64_t(b[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i) px[i][3] = a[bits >> (3 * i) & 7];
}

// Mask 0x3FF0 shifts by 4 and divides by 1023. An empty mask gives 255, which makes alpha opaque
// when no alpha mask is set.
std::uint8_t masked(std::uint32_t v, std::uint32_t mask) {
    if (!mask) return 255;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    return std::uint8_t(((v & mask) >> shift) * 255 / max);
}

}  // namespace

std::expected<Picture, std::string> decode_dds(Bytes b) {
    // The word at offset 4 must be 124 and the file at least 128 bytes; the pixel data starts
    // right after those 128 bytes.
    if (b.size() < 128 || le32(b, 4) != 124) return std::unexpected("dds: bad header");
    const std::uint32_t h = le32(b, 12), w = le32(b, 16);
    const std::uint32_t pf_flags = le32(b, 80), fourcc = le32(b, 84), bits = le32(b, 88);
    if (!fits_decode_budget(w, h)) return std::unexpected(too_large_text(w, h));
    const std::uint8_t* data = b.data() + 128;
    const std::size_t avail = b.size() - 128;
    constexpr std::uint32_t kFourCC = 0x4, kDXT1 = 0x31545844, kDXT3 = 0x33545844, kDXT5 = 0x35545844;
    if (pf_flags & kFourCC) {
        if (fourcc != kDXT1 && fourcc != kDXT3 && fourcc != kDXT5) return std::unexpected("dds: unsupported format");
        // Blocks are 8 bytes for DXT1, and 16 for DXT3 and DXT5, whose alpha half comes first.
        // Sizes round up to whole blocks, so a width of 10 needs 3 block columns.
        const std::size_t block = fourcc == kDXT1 ? 8 : 16;
        const std::size_t bw = (std::size_t(w) + 3) / 4, bh = (std::size_t(h) + 3) / 4;
        if (avail / block < bw * bh) return std::unexpected("dds: truncated data");
        auto pic = blank_picture(w, h);
        if (!pic) return std::unexpected(pic.error());
        std::uint8_t px[16][4];
        for (std::size_t by = 0; by < bh; ++by) {
            for (std::size_t bx = 0; bx < bw; ++bx) {
                const std::uint8_t* blk = data + (by * bw + bx) * block;
                colour_block(fourcc == kDXT1 ? blk : blk + 8, fourcc == kDXT1, px);
                if (fourcc == kDXT3) {
                    // Each pixel has 4 bits of alpha, two pixels to a byte with the even pixel in
                    // the low nibble; multiplying by 17 maps 15 to 255.
                    for (int i = 0; i < 16; ++i) px[i][3] = std::uint8_t((blk[i / 2] >> (4 * (i % 2)) & 15) * 17);
                } else if (fourcc == kDXT5) {
                    bc3_alpha(blk, px);
                }
                for (int i = 0; i < 16; ++i) {
                    const std::size_t x = bx * 4 + std::size_t(i % 4), y = by * 4 + std::size_t(i / 4);
                    // Pixels past the right or bottom edge are dropped, so a 10-wide image keeps 2
                    // columns of its last block column.
                    if (x < w && y < h) std::memcpy(pic->rgba.data() + (y * w + x) * 4, px[i], 4);
                }
            }
        }
        return std::move(*pic);
    }
    if (bits != 24 && bits != 32) return std::unexpected("dds: unsupported format");
    // Rows are read tightly packed, w * bpp bytes each; a 24-bit pixel gets a zero top byte before
    // masking.
    const std::size_t bpp = bits / 8, pitch = std::size_t(w) * bpp;
    if (avail / pitch < h) return std::unexpected("dds: truncated data");
    const std::uint32_t rm = le32(b, 92), gm = le32(b, 96), bm = le32(b, 100);
    // Bit 0x1 of the pixel-format flags turns on the alpha mask; without it every pixel gets alpha
    // 255.
    const std::uint32_t am = (pf_flags & 0x1) ? le32(b, 104) : 0;
    auto pic = blank_picture(w, h);
    if (!pic) return std::unexpected(pic.error());
    std::uint8_t* out = pic->rgba.data();
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i, out += 4) {
        const std::uint8_t* p = data + i * bpp;
        const std::uint32_t v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                (bpp == 4 ? std::uint32_t(p[3]) << 24 : 0);
        out[0] = masked(v, rm), out[1] = masked(v, gm), out[2] = masked(v, bm), out[3] = masked(v, am);
    }
    return std::move(*pic);
}

}  // namespace nookpane::imaging
