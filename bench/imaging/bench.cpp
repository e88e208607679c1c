// Imaging benchmark: decode_image_file (read, decode, encode an RGBA PNG) on generated 24-megapixel files,
// interleaved with `vips copy <file> <file>.png` on the same files. Usage: bench <work folder> [runs]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/image_decode.hpp"
#include "imaging/png_codec.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace nookpane::imaging;

namespace {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Takes its copy by value so sorting leaves the caller's timings untouched; three runs give the
// second smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A photograph-like picture: smooth light, some texture and noise, so that no codec gets it for free.
Picture scene(std::uint32_t w, std::uint32_t h) {
    // 6000 by 4000 gives 24,000,000 pixels, or 96,000,000 RGBA bytes.
    Picture p{w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
    std::uint32_t seed = 12345;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // The fixed seed draws the same noise on every run, so the generated file is identical
            // each time.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits of the state minus 8 give noise from -8 to 7.
            const int noise = int(seed >> 28) - 8;
            const double fx = double(x) / w, fy = double(y) / h;
            std::uint8_t* px = p.rgba.data() + (std::size_t(y) * w + x) * 4;
            px[0] = std::uint8_t(std::clamp(int(120 + 100 * std::sin(fx * 9) * fy) + noise, 0, 255));
            px[1] = std::uint8_t(std::clamp(int(90 + 80 * std::cos(fy * 7 + fx * 3)) + noise, 0, 255));
            px[2] = std::uint8_t(std::clamp(int(60 + 150 * fx * fy) + noise, 0, 255));
            px[3] = 255;
        }
    }
    return p;
}

// Output is discarded; the result is system()'s raw status, tested only against zero.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench <work folder> [runs]\n");
        return 2;
    }
    const fs::path dir = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    fs::create_directories(dir);
    const fs::path png = dir / "scene.png";
    {
        const auto bytes = encode_rgba_png(scene(6000, 4000));
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    }
    // The brackets hold vips save options. The input name is cut at '[', so scene.jpg[Q=90] is
    // read back as scene.jpg, and a name without '[' stays whole.
    const struct {
        const char* name;
        std::string file;
    } formats[] = {{"jpeg", "scene.jpg[Q=90]"}, {"png", ""}, {"tiff", "scene.tif"}, {"webp", "scene.webp[Q=85]"}};
    double log_sum = 0;
    int counted = 0;
    for (const auto& f : formats) {
        fs::path input = png;
        // An empty name means the PNG itself is decoded, with no vips conversion.
        if (!f.file.empty()) {
            input = dir / f.file.substr(0, f.file.find('['));
            if (run("vips copy '" + png.string() + "' '" + (dir / f.file).string() + "'") != 0) {
                // A format vips cannot write is skipped and left out of the final mean.
                std::printf("%-5s could not be made with vips\n", f.name);
                continue;
            }
        }
        std::vector<double> ours, reference;
        // Our decode and the vips copy alternate within each run, so both meet the same disk cache
        // and machine load.
        for (int i = 0; i < runs; ++i) {
            auto t0 = Clock::now();
            const auto out = decode_image_file(input, "");
            ours.push_back(ms_since(t0));
            if (!out) {
                std::printf("%-5s ours failed: %s\n", f.name, out.error().c_str());
                return 1;
            }
            t0 = Clock::now();
            run("vips copy '" + input.string() + "' '" + (dir / "ref.png").string() + "'");
            reference.push_back(ms_since(t0));
        }
        const double a = median(ours), b = median(reference);
        std::printf("%-5s ours %8.0f ms   vips %8.0f ms   ratio %.2f   (%s, %.1f MB)\n", f.name, a, b, a / b,
                    input.filename().c_str(), double(fs::file_size(input)) / 1e6);
        // Summing log ratios makes the final figure a geometric mean: ratios 0.5 and 2.0 give logs
        // that cancel, and 1.00 is printed.
        log_sum += std::log(a / b);
        ++counted;
    }
    // With every format skipped there is nothing to average, and the run fails.
    if (counted == 0) return 1;
    std::printf("decode-ratio %.2f\n", std::exp(log_sum / counted));
    return 0;
}
