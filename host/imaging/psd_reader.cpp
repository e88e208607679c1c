/*
 * Reads a Photoshop document's header and decodes its flattened composite into 8-bit RGBA. A
 * bounds-checked big-endian Cursor walks the sections after the 26-byte header, skipping colour
 * data, resources and layers by their length fields. The composite's channels are then copied raw
 * or unpacked from PackBits into one planar buffer. A final pass builds each pixel from those
 * planes according to the colour mode and removes the white matte from partly transparent pixels.
 */
#include "imaging/psd_reader.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace nookpane::imaging {

namespace {

// A bounds-checked big-endian reader; every read past the end sets `bad` and yields 0.
struct Cursor {
    std::span<const std::uint8_t> b;
    std::size_t at = 0;
    bool bad = false;

    // Reads n bytes as one big-endian number; for example, bytes 00 01 with n = 2 give 1. Once bad
    // is set, every later read yields 0, so callers can check bad once after a run of reads.
    std::uint64_t take(std::size_t n) {
        if (bad || b.size() - at < n || at > b.size()) {
            bad = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v = v << 8 | b[at + i];
        at += n;
        return v;
    }
    // When n exceeds what is left, sets bad and does not move.
    void skip(std::uint64_t n) {
        if (bad || n > b.size() - at) {
            bad = true;
            return;
        }
        at += std::size_t(n);
    }
};

enum ColorMode : std::uint16_t { kBitmap = 0, kGrey = 1, kIndexed = 2, kRgb = 3, kCmyk = 4 };

}  // namespace

std::optional<PsdHeader> read_psd_header(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kPsdHeaderSize || std::memcmp(bytes.data(), "8BPS", 4) != 0) return std::nullopt;
    Cursor c{bytes, 4};
    PsdHeader h;
    h.version = std::uint16_t(c.take(2));
    c.skip(6);
    h.channels = std::uint16_t(c.take(2));
    h.height = std::uint32_t(c.take(4));
    h.width = std::uint32_t(c.take(4));
    h.depth = std::uint16_t(c.take(2));
    h.color_mode = std::uint16_t(c.take(2));
    // Every field lies inside the kPsdHeaderSize bytes checked above, so the version is the only
    // thing left to reject.
    if (h.version != 1 && h.version != 2) return std::nullopt;
    return h;
}

std::expected<Picture, std::string> psd_composite(std::span<const std::uint8_t> bytes) {
    const auto header = read_psd_header(bytes);
    if (!header) return std::unexpected("psd: not a Photoshop document");
    const PsdHeader& h = *header;
    if (h.depth != 8 && h.depth != 16) return std::unexpected("psd: unsupported depth " + std::to_string(h.depth));
    int colour_channels = 0;
    switch (h.color_mode) {
        // Grey and indexed documents need one colour channel; for indexed it holds table indices.
        case kGrey: case kIndexed: colour_channels = 1; break;
        case kRgb: colour_channels = 3; break;
        case kCmyk: colour_channels = 4; break;
        default: return std::unexpected("psd: unsupported colour mode " + std::to_string(h.color_mode));
    }
    if (h.channels < colour_channels) return std::unexpected("psd: too few channels");
    if (!fits_decode_budget(h.width, h.height)) return std::unexpected(too_large_text(h.width, h.height));

    Cursor c{bytes, kPsdHeaderSize};
    // Only the position of the colour-mode data is kept; for indexed documents it is the colour
    // table read below.
    const std::uint64_t colour_data_len = c.take(4);
    const std::size_t colour_data_at = c.at;
    c.skip(colour_data_len);
    // The table is read as three 256-byte runs for the three outputs, so it needs 768 bytes.
    if (h.color_mode == kIndexed && colour_data_len < 768) return std::unexpected("psd: missing colour table");
    c.skip(c.take(4));                      // image resources
    // PSB widens the layer section's length field to 8 bytes.
    c.skip(c.take(h.version == 2 ? 8 : 4));  // layers and masks
    const std::uint16_t compression = std::uint16_t(c.take(2));
    // This one check covers all the cursor reads above.
    if (c.bad) return std::unexpected("psd: truncated file");
    if (compression > 1) return std::unexpected("psd: unsupported compression " + std::to_string(compression));

    // Only the channels that make the picture are read: colour plus one alpha.
    const int used = std::min<int>(h.channels, colour_channels + 1);
    // For example, an RGB document with 5 channels reads 4 and has alpha; one with 3 channels
    // reads 3, and its alpha is 255.
    const bool has_alpha = used > colour_channels;
    const std::size_t bytes_per_sample = h.depth / 8;
    const std::size_t row_bytes = std::size_t(h.width) * bytes_per_sample;
    const std::size_t plane = row_bytes * h.height;
    // Checked again because 16-bit planes over several channels can exceed the budget even when
    // width × height × 4 fits.
    if (std::uint64_t(plane) * used > kMaxDecodeBytes) return std::unexpected(too_large_text(h.width, h.height));
    std::vector<std::uint8_t> planes(plane * std::size_t(used));

    if (compression == 0) {
        for (int ch = 0; ch < used; ++ch) {
            if (bytes.size() - c.at < plane) return std::unexpected("psd: truncated image data");
            std::memcpy(planes.data() + plane * std::size_t(ch), bytes.data() + c.at, plane);
            c.at += plane;
        }
    } else {
        // Run-length rows (PackBits); first a table of every row's packed length for all channels.
        const std::size_t count_size = h.version == 2 ? 4 : 2;
        const std::uint64_t rows = std::uint64_t(h.channels) * h.height;
        std::vector<std::uint32_t> lengths;
        // The row-length table covers every channel in the file, not just the used ones, so the
        // whole table is read before the first row. This check keeps reserve from accepting a
        // count the file cannot hold.
        if (rows > (bytes.size() - c.at) / count_size) return std::unexpected("psd: truncated image data");
        lengths.reserve(std::size_t(rows));
        for (std::uint64_t r = 0; r < rows; ++r) lengths.push_back(std::uint32_t(c.take(count_size)));
        for (int ch = 0; ch < used; ++ch) {
            for (std::uint32_t y = 0; y < h.height; ++y) {
                const std::uint32_t len = lengths[std::size_t(ch) * h.height + y];
                if (len > bytes.size() - c.at) return std::unexpected("psd: truncated image data");
                const std::uint8_t* src = bytes.data() + c.at;
                std::uint8_t* dst = planes.data() + plane * std::size_t(ch) + row_bytes * y;
                std::size_t i = 0, o = 0;
                // PackBits: a header n ≥ 0 copies the next n+1 bytes, and −127…−1 repeats the next
                // byte 1−n times, so FE 07 gives 07 07 07. −128 is skipped. Output is clipped to
                // row_bytes and input to len.
                while (i < len && o < row_bytes) {
                    const int n = static_cast<std::int8_t>(src[i++]);
                    if (n >= 0) {
                        const std::size_t run = std::min<std::size_t>(std::size_t(n) + 1, std::min(len - i, row_bytes - o));
                        std::memcpy(dst + o, src + i, run);
                        // i advances by the full literal count even when the copy was clipped.
                        i += std::size_t(n) + 1, o += run;
                    } else if (n != -128 && i < len) {
                        const std::size_t run = std::min<std::size_t>(std::size_t(1 - n), row_bytes - o);
                        std::memset(dst + o, src[i++], run);
                        o += run;
                    }
                }
                // The next row starts at the recorded packed length, however many bytes the loop
                // consumed.
                c.at += len;
            }
        }
    }

    auto pic = blank_picture(h.width, h.height);
    if (!pic) return std::unexpected(pic.error());
    const std::size_t n = std::size_t(h.width) * h.height;
    // 16-bit samples are scaled to 8 bits by integer division; for example, 32768 gives 127.
    const auto sample = [&](int ch, std::size_t i) -> unsigned {
        const std::uint8_t* p = planes.data() + plane * std::size_t(ch) + i * bytes_per_sample;
        return bytes_per_sample == 2 ? (unsigned(p[0]) << 8 | p[1]) * 255u / 65535u : p[0];
    };
    const std::uint8_t* table = bytes.data() + colour_data_at;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t* out = pic->rgba.data() + i * 4;
        switch (h.color_mode) {
            case kRgb: out[0] = sample(0, i), out[1] = sample(1, i), out[2] = sample(2, i); break;
            case kGrey: out[0] = out[1] = out[2] = std::uint8_t(sample(0, i)); break;
            case kIndexed: {
                const unsigned k = sample(0, i);
                out[0] = table[k], out[1] = table[256 + k], out[2] = table[512 + k];
                break;
            }
            case kCmyk: {
                // Stored inverted: 255 means no ink.
                const unsigned k = sample(3, i);
                // Each of the first three channels is multiplied by K. For example, 255 (no ink)
                // with K = 128 gives 128.
                out[0] = std::uint8_t(sample(0, i) * k / 255), out[1] = std::uint8_t(sample(1, i) * k / 255),
                out[2] = std::uint8_t(sample(2, i) * k / 255);
                break;
            }
        }
        const unsigned a = has_alpha ? sample(colour_channels, i) : 255;
        out[3] = std::uint8_t(a);
        // The composite of a transparent document is matted against white; take the matte out again.
        if (has_alpha && a > 0 && a < 255) {
            for (int k = 0; k < 3; ++k) {
                // Inverts out = c·a/255 + (255 − a). For example, with a = 128, a stored 255 gives
                // back 255 and a stored 191 gives 127.
                const int v = (int(out[k]) - int(255 - a)) * 255 / int(a);
                out[k] = std::uint8_t(std::clamp(v, 0, 255));
            }
        }
    }
    return std::move(*pic);
}

}  // namespace nookpane::imaging
