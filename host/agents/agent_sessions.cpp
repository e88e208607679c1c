/*
 * Finds and reads the agent's compressed session logs. list_session_logs walks two folder levels
 * under the root and passes each candidate to read_log_entry. read_log_entry decodes only the
 * first Zstandard frame found in the file's first bytes and turns the JSON on its first line into
 * an AgentLogEntry. read_session_log resolves a path, checks that it lies under the resolved root
 * and ends in .zstd, reads the whole file and hands it to decode_session_log. That function scans
 * for frame magic numbers and joins every frame that decodes whole as UTF-8; both decoding paths
 * share decompress_frame and its stop predicate.
 */
#include "agents/agent_sessions.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

#include <nlohmann/json.hpp>

#include "agents/agent_io.hpp"
#include "agents/agent_launch.hpp"
#include "shell/bridge.hpp"

namespace nookpane::agents {
namespace fs = std::filesystem;

namespace {

constexpr std::array<std::uint8_t, 4> kFrameMagic = {0x28, 0xB5, 0x2F, 0xFD};
// Bytes the listing reads from the start of each log; a log whose first frame does not end within
// them is left out of the listing.
constexpr std::size_t kListingRead = 8192;
// Compared after each added entry; reaching it ends the loop over the current first-level folder.
constexpr std::size_t kListingLimit = 100;
// The first line of a log names its session; a longer one is not a log of ours.
constexpr std::size_t kMaxFirstLine = 1 << 20;

// True when the whole magic number fits at `at` and matches; the size test comes first so
// std::equal stays inside the span.
bool magic_at(std::span<const std::uint8_t> data, std::size_t at) {
    return at + kFrameMagic.size() <= data.size() && std::equal(kFrameMagic.begin(), kFrameMagic.end(), data.begin() + at);
}

// Linear scan from `from` that returns data.size() to mean not found, which callers test against.
// Example: 3 bytes of data can never hold the 4-byte magic, so the result is 3.
std::size_t next_magic(std::span<const std::uint8_t> data, std::size_t from) {
    for (std::size_t at = from; at + kFrameMagic.size() <= data.size(); ++at)
        if (magic_at(data, at)) return at;
    return data.size();
}

struct DCtxFree {
    void operator()(ZSTD_DCtx* ctx) const { ZSTD_freeDCtx(ctx); }
};

// whole: the frame decoded to its end; stopped: the predicate ended it and out keeps what was
// decoded; failed: a zstd error, or input used up while the frame was unfinished.
enum class Decoded { whole, stopped, failed };

// Decompresses one complete frame; `stop` looks at the output so far and may end the decoding early. Output
// grows in bounded steps, so a small frame that claims a huge size cannot take the memory first.
Decoded decompress_frame(std::span<const std::uint8_t> frame, std::string& out,
                         const std::function<bool(const std::string&)>& stop) {
    std::unique_ptr<ZSTD_DCtx, DCtxFree> ctx(ZSTD_createDCtx());
    if (!ctx) return Decoded::failed;
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    // One output buffer of the recommended size is reused for every step, and each step's bytes
    // are appended to out before stop sees them.
    std::vector<char> chunk(ZSTD_DStreamOutSize());
    for (;;) {
        ZSTD_outBuffer o{chunk.data(), chunk.size(), 0};
        std::size_t r = ZSTD_decompressStream(ctx.get(), &o, &in);
        if (ZSTD_isError(r)) return Decoded::failed;
        out.append(chunk.data(), o.pos);
        // stop is checked before the end test, so a frame whose last step trips it reports
        // stopped, not whole.
        if (stop(out)) return Decoded::stopped;
        if (r == 0) return Decoded::whole;
        if (in.pos == in.size && o.pos < o.size) return Decoded::failed;  // the frame ends early
    }
}

// Milliseconds from a stat time, with times before the epoch counting as 0. Example: 1,700,000,300
// s and 0 ns give 1,700,000,300,000.
std::int64_t ms_since_epoch(const struct timespec& t) {
    if (t.tv_sec < 0) return 0;
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// createdAt as a signed integer, else 0. A missing or non-integer value such as 1.5 gives 0, an
// unsigned value above the int64 maximum such as 9223372036854775808 gives 0, and a negative one
// such as -5 is kept.
std::int64_t created_at(const nlohmann::json& line) {
    auto it = line.find("createdAt");
    if (it == line.end()) return 0;
    if (it->is_number_unsigned())
        return it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? static_cast<std::int64_t>(it->get<std::uint64_t>())
                   : 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return 0;
}

// The entry of one candidate log, or none when it is not a readable log whose first line names its session.
std::optional<AgentLogEntry> read_log_entry(const fs::path& file) {
    struct stat st {};
    // Only regular files pass; stat follows symlinks, so a link to a regular file passes too.
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    shell::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::nullopt;
    std::vector<std::uint8_t> head(kListingRead);
    ssize_t n;
    // A single read, retried only on EINTR; a short read leaves head smaller, and nothing past it
    // is looked at.
    do n = ::read(fd.get(), head.data(), head.size());
    while (n < 0 && errno == EINTR);
    if (n < 0) return std::nullopt;
    head.resize(static_cast<std::size_t>(n));

    // Bytes before the first magic number are skipped.
    const std::size_t first = next_magic(head, 0);
    if (first == head.size()) return std::nullopt;
    std::span<const std::uint8_t> rest(head.data() + first, head.size() - first);
    std::size_t frame_size = ZSTD_findFrameCompressedSize(rest.data(), rest.size());
    if (ZSTD_isError(frame_size)) return std::nullopt;  // the first frame does not end within the bytes read
    std::string text;
    // Decoding stops as soon as a line feed appears or the text passes kMaxFirstLine, so the rest
    // of a large first frame is never inflated.
    auto decoded = decompress_frame(rest.first(frame_size), text, [](const std::string& s) {
        return s.find('\n') != std::string::npos || s.size() > kMaxFirstLine;
    });
    const std::size_t lf = text.find('\n');
    // A stopped decode is accepted here; only a failure, or an overlong text with no line feed,
    // rejects the log.
    if (decoded == Decoded::failed || (lf == std::string::npos && text.size() > kMaxFirstLine)) return std::nullopt;
    std::string line = text.substr(0, lf);
    // A CR before the line feed is dropped, so CRLF logs parse too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || !g_utf8_validate_len(line.data(), line.size(), nullptr)) return std::nullopt;

    auto json = shell::parse_json_bounded(line);
    if (!json || !json->is_object()) return std::nullopt;
    auto id = json->find("id");
    auto cwd = json->find("cwd");
    if (id == json->end() || !id->is_string() || cwd == json->end() || !cwd->is_string()) return std::nullopt;
    // path is the candidate path as given, not resolved; modifiedAt and size come from the same
    // stat as the regular-file test.
    return AgentLogEntry{path_utf8(file), id->get<std::string>(), cwd->get<std::string>(), created_at(*json),
                         ms_since_epoch(st.st_mtim), static_cast<std::uint64_t>(st.st_size)};
}

bool is_folder(const fs::path& p) {
    std::error_code ec;
    // An error counts as not a folder, so an unreadable entry is skipped rather than reported.
    return fs::is_directory(p, ec) && !ec;
}

// Component-wise prefix test, meant for canonical paths: /a/bc is not under /a/b because bc
// differs from b. A root with more components than the path fails when the path runs out.
bool lies_under(const fs::path& path, const fs::path& root) {
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r) return false;
    return true;
}

// Reads in 64 KiB chunks until end of file and retries EINTR; on failure it returns the errno of
// the failing call.
std::expected<std::vector<std::uint8_t>, int> read_whole_file(const fs::path& file) {
    shell::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return std::unexpected(errno);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(1 << 16);
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(errno);
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
    }
}

}  // namespace

// None when user_home_value gives none; whether the folder exists is not checked here.
std::optional<fs::path> sessions_root() {
    auto home = user_home_value();
    if (!home) return std::nullopt;
    return fs::path(*home) / ".dsh" / "sessions";
}

std::expected<std::vector<AgentLogEntry>, std::string> list_session_logs(const fs::path& root) {
    std::vector<AgentLogEntry> entries;
    // A missing root gives an empty listing, not an error.
    if (!is_folder(root)) return entries;
    std::error_code ec;
    fs::directory_iterator top(root, ec);
    // Only failing to open the root is an error; an error later in the walk ends it with what was
    // already gathered.
    if (ec) return std::unexpected("read sessions root: " + os_error_text(ec.value()));
    for (auto end = fs::directory_iterator(); top != end; top.increment(ec)) {
        if (ec) break;
        const fs::path first = top->path();
        if (!is_folder(first)) continue;
        std::error_code inner_ec;
        fs::directory_iterator inner(first, inner_ec);
        // A first-level folder that cannot be opened is skipped.
        if (inner_ec) continue;
        for (; inner != end; inner.increment(inner_ec)) {
            if (inner_ec) break;
            // Each second-level entry is tried as a folder holding session.v4.jsonl.zstd; the stat
            // in read_log_entry rejects entries where that file is missing.
            if (auto entry = read_log_entry(inner->path() / "session.v4.jsonl.zstd")) {
                entries.push_back(std::move(*entry));
                if (entries.size() >= kListingLimit) break;
            }
        }
    }
    // Newest first; stable_sort keeps directory order among equal modification times.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AgentLogEntry& a, const AgentLogEntry& b) { return a.modifiedAt > b.modifiedAt; });
    return entries;
}

std::expected<std::string, std::string> read_session_log(const fs::path& root, const std::string& path) {
    std::error_code ec;
    // Both paths are resolved, so .. segments and symlinks are judged by where they lead; a
    // missing root or file fails here with its OS error.
    const fs::path real_root = fs::canonical(root, ec);
    if (ec) return std::unexpected("sessions root: " + os_error_text(ec.value()));
    const fs::path real = fs::canonical(fs::path(path), ec);
    if (ec) return std::unexpected("session log: " + os_error_text(ec.value()));
    if (!lies_under(real, real_root)) return std::unexpected("session log is outside the DSH session root");
    // The extension test is case-sensitive and runs after containment, so a folder under the root
    // fails with this message.
    if (real.extension() != ".zstd") return std::unexpected("session log must be a .zstd file");

    auto bytes = read_whole_file(real);
    if (!bytes) return std::unexpected("read session log: " + os_error_text(bytes.error()));
    return decode_session_log(*bytes);
}

std::string decode_session_log(std::span<const std::uint8_t> data) {
    std::string text;
    // The scan starts at the first magic number; any leading bytes are ignored.
    std::size_t at = next_magic(data, 0);
    while (at < data.size()) {
        std::span<const std::uint8_t> rest = data.subspan(at);
        std::size_t frame_size = ZSTD_findFrameCompressedSize(rest.data(), rest.size());
        // Default resume point, the next magic after this one; it is used when the frame cannot be
        // sized, fails to decode or is not UTF-8, so a damaged frame loses only its own lines.
        std::size_t resume = next_magic(data, at + kFrameMagic.size());
        if (!ZSTD_isError(frame_size)) {
            std::string piece;
            // Room for what is left of the limit and one byte more, to see that it was passed.
            const std::size_t room = kMaxSessionLogText + 1 - text.size();
            // Example: with 33,554,000 bytes already kept, room is 432, and decoding stops once
            // piece passes 432 bytes.
            auto decoded = decompress_frame(rest.first(frame_size), piece,
                                            [room](const std::string& s) { return s.size() > room; });
            if (decoded == Decoded::stopped) {
                // Past the limit: keep the whole lines that fit, and stop.
                piece.resize(std::min(piece.size(), room));
                auto lf = piece.rfind('\n');
                // Cut back to the last line feed; with none, nothing of this frame is kept.
                piece.resize(lf == std::string::npos ? 0 : lf + 1);
                // The trimmed piece is added only if it is valid UTF-8; either way decoding ends
                // here.
                if (g_utf8_validate_len(piece.data(), piece.size(), nullptr)) text += piece;
                return text;
            }
            if (decoded == Decoded::whole && g_utf8_validate_len(piece.data(), piece.size(), nullptr)) {
                // Every kept frame ends with a line feed: an empty frame adds a blank line, and a
                // frame holding "y" becomes "y\n".
                if (piece.empty() || piece.back() != '\n') piece.push_back('\n');
                text += piece;
                // A whole frame of up to room bytes, plus an added line feed, can carry text past
                // the limit; the text is then returned as it stands.
                if (text.size() > kMaxSessionLogText) return text;
                // A whole frame was read: go on right after it, even if its bytes held the magic number.
                resume = next_magic(data, at + frame_size);
            }
        }
        at = resume;
    }
    return text;
}

}  // namespace nookpane::agents
