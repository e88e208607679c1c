/*
 * Checks the update feed and installs the program it offers. update_settings picks the feed
 * address and key; check_for_update fetches at most 1 MiB of feed and parse_feed turns it into an
 * UpdateRelease only when its version is newer than the running one. install_update then runs
 * download_verified, which streams the package into a TempFile while hashing it and then checks
 * the size, the minisign signature and the signed version, and finally replace_program renames the
 * file over the executable. Until keep() is called, TempFile deletes the partial file, so a failed
 * download leaves nothing behind.
 */
#include "shell/plugins/update_feed.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/http_client.hpp"
#include "shell/bridge.hpp"
#include "shell/fd_io.hpp"
#include "shell/plugins/minisign.hpp"

namespace nookpane::shell::update {
namespace fs = std::filesystem;
namespace {

// Caps the feed body gathered in check_for_update; a larger body stops the exchange instead of
// growing the buffer.
constexpr std::size_t kMaxFeedBytes = 1024 * 1024;
constexpr std::size_t kShownAddressChars = 200;

// Text from the feed goes into error messages cut to 200 chars, with an ellipsis when cut: a
// 300-char address shows its first 200 followed by "…".
std::string shown(std::string_view text) {
    return std::string(text.substr(0, kShownAddressChars)) + (text.size() > kShownAddressChars ? "…" : "");
}

// Lowers ASCII letters only; every other byte, including UTF-8, passes through unchanged.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    return out;
}

// A variable that is set but empty counts as unset, so the built-in value is kept.
std::string env_or(const char* name, std::string fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != 0 ? std::string(value) : std::move(fallback);
}

// Parsed form of a semantic version; build metadata is not kept, since it never affects ordering.
struct Semver {
    std::uint64_t parts[3] = {0, 0, 0};
    std::string pre;  // empty: a release
};

std::optional<Semver> parse_semver(std::string_view text) {
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    if (auto plus = text.find('+'); plus != std::string_view::npos) text = text.substr(0, plus);
    Semver v;
    if (auto dash = text.find('-'); dash != std::string_view::npos) {
        v.pre = std::string(text.substr(dash + 1));
        if (v.pre.empty()) return std::nullopt;
        text = text.substr(0, dash);
    }
    for (int i = 0; i < 3; ++i) {
        std::size_t digits = 0;
        std::uint64_t n = 0;
        // At most 9 digits per part keep n below 10^9. A tenth digit is then left where "." or the
        // end is required, so the parse fails.
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 9)
            n = n * 10 + std::uint64_t(text[digits++] - '0');
        if (digits == 0) return std::nullopt;
        v.parts[i] = n;
        text.remove_prefix(digits);
        if (i < 2) {
            if (text.empty() || text[0] != '.') return std::nullopt;
            text.remove_prefix(1);
        }
    }
    if (!text.empty()) return std::nullopt;
    return v;
}

// Dot-separated identifiers: numbers compare as numbers and sort before words.
int compare_prerelease(std::string_view a, std::string_view b) {
    while (true) {
        if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
        auto next = [](std::string_view& s) {
            auto dot = s.find('.');
            std::string_view id = s.substr(0, dot);
            s = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
            return id;
        };
        std::string_view x = next(a), y = next(b);
        auto numeric = [](std::string_view s) {
            // Runs of fewer than 10 digits always fit in stoull without throwing. Longer digit
            // runs count as words and compare by bytes.
            return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
        };
        if (numeric(x) && numeric(y)) {
            auto nx = std::stoull(std::string(x)), ny = std::stoull(std::string(y));
            if (nx != ny) return nx < ny ? -1 : 1;
        } else if (numeric(x) != numeric(y)) {
            return numeric(x) ? -1 : 1;
        } else if (int c = x.compare(y); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
}

// A missing or non-string field reads as the empty string, which callers treat as absent.
std::string text_field(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A file that is removed when the owner goes away, unless it was kept.
class TempFile {
public:
    // mkostemp picks a unique name and creates the file with mode 0600, so it is owner-only and
    // not executable. O_CLOEXEC keeps the descriptor out of child processes.
    static std::expected<TempFile, std::string> create_in(const fs::path& folder) {
        std::string name = (folder / ".nookpane-update-XXXXXX").string();
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back('\0');
        int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
        if (fd < 0)
            return std::unexpected("cannot write the update beside the program in " + folder.string() + ": " +
                                   std::strerror(errno));
        return TempFile(UniqueFd(fd), fs::path(buffer.data()));
    }
    TempFile(TempFile&&) = default;
    // Removes the file unless keep() has emptied the path first.
    ~TempFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    int fd() const { return fd_.get(); }
    UniqueFd& owner() { return fd_; }
    const fs::path& path() const { return path_; }
    // Hands over the path and disarms removal; the descriptor is still owned and closed by fd_.
    fs::path keep() { return std::exchange(path_, fs::path()); }

private:
    TempFile(UniqueFd fd, fs::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
    UniqueFd fd_;
    fs::path path_;
};

// The trusted comment's fields are separated by tabs or blanks ("timestamp:… file:… version:…").
std::optional<std::string> signed_version(std::string_view comment) {
    // Returns the text after the first field beginning "version:". For example, "timestamp:1
    // file:x version:1.5.0" gives "1.5.0". Repeated separators only yield empty fields, which
    // match nothing.
    std::size_t start = 0;
    while (start < comment.size()) {
        std::size_t end = comment.find_first_of("\t ", start);
        if (end == std::string_view::npos) end = comment.size();
        std::string_view field = comment.substr(start, end - start);
        if (field.starts_with("version:")) return std::string(field.substr(8));
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

// Only the first entry of "endpoints" is used, and only if it is a string. Each environment
// variable then overrides its own value independently of the other.
UpdateSettings update_settings(const nlohmann::json& updater) {
    UpdateSettings built_in;
    if (updater.is_object()) {
        if (auto it = updater.find("endpoints"); it != updater.end() && it->is_array() && !it->empty() &&
                                                 (*it)[0].is_string())
            built_in.endpoint = (*it)[0].get<std::string>();
        built_in.pubkey = text_field(updater, "pubkey");
    }
    return {env_or("NOOKPANE_UPDATE_ENDPOINT", built_in.endpoint), env_or("NOOKPANE_UPDATE_PUBKEY", built_in.pubkey)};
}

// Chosen at compile time from the target architecture, so it must match the platform keys the feed
// publishes.
std::string update_platform() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#elif defined(__i386__)
    return "linux-i686";
#else
    return "linux-unknown";
#endif
}

// Core parts compare numerically; on a tie, a release sorts above any prerelease. "1.2.0" against
// "1.2.0-rc.1" gives 1; "v1.2.0" against "1.2.0+x" gives 0.
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
    auto x = parse_semver(a), y = parse_semver(b);
    if (!x || !y) return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (x->parts[i] != y->parts[i]) return x->parts[i] < y->parts[i] ? -1 : 1;
    if (x->pre.empty() || y->pre.empty()) return x->pre.empty() == y->pre.empty() ? 0 : (x->pre.empty() ? 1 : -1);
    return compare_prerelease(x->pre, y->pre);
}

bool is_update_address(std::string_view url) {
    // The scheme is matched case-insensitively from the first 8 chars. The authority runs up to
    // the first "/", "?" or "#".
    const std::string low = lower(url.substr(0, 8));
    const bool https = low.starts_with("https://");
    if (!https && !low.starts_with("http://")) return false;
    std::string_view rest = url.substr(https ? 8 : 7);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Credentials in an address from the feed are refused outright rather than sent anywhere.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;
    // Any https host is allowed; plain http must name this machine.
    if (https) return true;
    std::string host;
    // A bracketed IPv6 host such as "[::1]:8080" has its brackets removed and any port after "]"
    // dropped.
    if (authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = lower(authority.substr(1, close - 1));
    } else {
        host = lower(authority.substr(0, authority.find(':')));
    }
    if (host == "localhost" || host == "::1") return true;
    if (!host.starts_with("127.")) return false;
    return host.find_first_not_of("0123456789.") == std::string::npos;
}

// Checks run in order: JSON, object, version, newer than current, then the platform entry. A feed
// whose version is not newer answers "nothing" before platforms are read, so a missing entry is an
// error only when an update is offered.
std::expected<std::optional<UpdateRelease>, std::string> parse_feed(std::string_view body,
                                                                    std::string_view current_version,
                                                                    std::string_view platform) {
    auto feed = parse_json_bounded(body);
    if (!feed) return std::unexpected("update feed is not JSON: " + feed.error());
    if (!feed->is_object()) return std::unexpected("update feed is not a JSON object");
    const std::string version = text_field(*feed, "version");
    if (version.empty()) return std::unexpected("update feed has no version");
    auto order = compare_versions(version, current_version);
    if (!order) return std::unexpected("update feed's version is not a version: " + shown(version));
    if (*order <= 0) return std::optional<UpdateRelease>{};

    auto platforms = feed->find("platforms");
    if (platforms == feed->end() || !platforms->is_object())
        return std::unexpected("update feed has no platforms");
    auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end() || !entry->is_object())
        return std::unexpected("update feed has no package for " + std::string(platform));
    UpdateRelease release;
    // The stored version loses its leading "v"; compare_versions ignores it anyway when matched
    // against the signed version.
    release.version = version[0] == 'v' || version[0] == 'V' ? version.substr(1) : version;
    release.current_version = std::string(current_version);
    release.notes = text_field(*feed, "notes");
    release.date = text_field(*feed, "pub_date");
    release.url = text_field(*entry, "url");
    release.signature = text_field(*entry, "signature");
    if (release.url.empty() || release.signature.empty())
        return std::unexpected("update feed's package for " + std::string(platform) + " has no url or signature");
    // Fails when the address is not https, loopback http, or carries credentials;
    // download_verified repeats this check before fetching.
    if (!is_update_address(release.url))
        return std::unexpected("update package address is not https: " + shown(release.url));
    return release;
}

std::expected<std::optional<UpdateRelease>, std::string> check_for_update(const UpdateSettings& settings,
                                                                          std::string_view current_version,
                                                                          std::chrono::milliseconds timeout) {
    // The endpoint is validated before any request is made, so a rejected address never reaches
    // the network.
    if (!is_update_address(settings.endpoint))
        return std::unexpected("update feed address is not https: " + shown(settings.endpoint));
    std::string body;
    net::HttpRequest request;
    request.url = settings.endpoint;
    request.headers = {{"Accept", "application/json"}};
    request.total_timeout = timeout;
    request.max_redirects = 5;
    request.on_body = [&body](std::string_view piece) -> net::HttpStop {
        // Counts what is already held plus the new piece, so the buffer never exceeds
        // kMaxFeedBytes.
        if (body.size() + piece.size() > kMaxFeedBytes) return "update feed is larger than 1 MiB";
        body.append(piece);
        return std::nullopt;
    };
    auto head = net::http_exchange(request);
    if (!head) return std::unexpected("update feed: " + head.error().message);
    // No content: the feed has nothing for this version.
    if (head->status == 204) return std::optional<UpdateRelease>{};
    // Any status other than 200 or 204, including the 3xx left after five redirects, is an error.
    if (head->status != 200) return std::unexpected("update feed answered HTTP " + std::to_string(head->status));
    return parse_feed(body, current_version, update_platform());
}

// Every early return below drops `file`, whose destructor deletes the partial download; only the
// final keep() survives.
std::expected<fs::path, std::string> download_verified(const UpdateRelease& release, std::string_view pubkey,
                                                       const fs::path& folder, const DownloadEvents& events) {
    // 1. The key and the signature are read before a byte is fetched: without them nothing could be checked.
    auto key = minisign::parse_public_key(pubkey);
    if (!key) return std::unexpected(key.error());
    auto signature = minisign::parse_signature(release.signature);
    if (!signature) return std::unexpected(signature.error());
    if (!is_update_address(release.url))
        return std::unexpected("update package address is not https: " + shown(release.url));

    // 2. The bytes go to a file only the owner can read, hashed as they arrive.
    auto file = TempFile::create_in(folder);
    if (!file) return std::unexpected(file.error());
    minisign::Blake2b512 digest;
    std::uint64_t received = 0;
    // Set only when Content-Length parses entirely as decimal; otherwise every check against it is
    // skipped.
    std::optional<std::uint64_t> announced;
    std::string write_error;
    net::HttpRequest request;
    request.url = release.url;
    request.max_redirects = 5;
    request.connect_timeout = std::chrono::seconds(15);
    request.idle_timeout = std::chrono::seconds(60);
    // Rejects a non-200 answer or an announced size over 512 MiB before any body arrives; started
    // gets the length, or nothing.
    request.on_head = [&](const net::HttpHead& head) -> net::HttpStop {
        if (head.status != 200) return "update package answered HTTP " + std::to_string(head.status);
        if (auto length = head.header("Content-Length")) {
            char* end = nullptr;
            errno = 0;
            unsigned long long n = std::strtoull(length->c_str(), &end, 10);
            if (errno == 0 && end != length->c_str() && *end == 0) announced = n;
        }
        if (announced && *announced > kMaxPackageBytes) return "update package is larger than 512 MiB";
        if (events.started) events.started(announced);
        return std::nullopt;
    };
    request.on_body = [&](std::string_view piece) -> net::HttpStop {
        // Each chunk is counted before it is written, so the limits stop the transfer before
        // excess bytes reach disk. The hash sees bytes in the same order as the file.
        received += piece.size();
        if (received > kMaxPackageBytes) return "update package is larger than 512 MiB";
        if (announced && received > *announced)
            return "update package is larger than the announced " + std::to_string(*announced) + " bytes";
        if (!write_all(file->fd(), piece.data(), piece.size()))
            return "cannot write the update: " + std::string(std::strerror(errno));
        digest.update(piece);
        if (events.progress) events.progress(piece.size());
        return std::nullopt;
    };
    auto head = net::http_exchange(request);
    // Messages starting with "update " pass unchanged; any other is prefixed with "update
    // download: ".
    if (!head) return std::unexpected(head.error().message.starts_with("update ")
                                          ? head.error().message
                                          : "update download: " + head.error().message);
    // on_body catches only an overlong body; a short one, such as a dropped connection, is caught
    // here.
    if (announced && received != *announced)
        return std::unexpected("update package is " + std::to_string(received) + " bytes, not the announced " +
                               std::to_string(*announced));
    // Data is flushed and the descriptor closed before verification, so finished fires only once
    // every byte is on disk.
    if (::fsync(file->fd()) != 0 || !close_reporting(file->owner()))
        return std::unexpected("cannot write the update: " + std::string(std::strerror(errno)));
    if (events.finished) events.finished();

    // 3. The signature, then the version it vouches for.
    if (auto checked = minisign::verify(*key, *signature, digest.finish()); !checked)
        return std::unexpected(checked.error());
    // The version is read from the trusted comment, which the verify call above has already
    // checked.
    auto signed_for = signed_version(signature->trusted_comment);
    if (!signed_for) return std::unexpected("update signature does not name the package's version");
    // An unparseable signed version makes compare_versions answer nothing, which is not 0, so it
    // is rejected too.
    if (compare_versions(*signed_for, release.version) != 0)
        return std::unexpected("update package is signed as version " + shown(*signed_for) + ", not " +
                               release.version);
    // Disarms the temporary file's removal; the caller now owns the checked file.
    return file->keep();
}

std::expected<void, std::string> replace_program(const fs::path& verified, const fs::path& program) {
    std::error_code ec;
    // symlink_status does not follow links, so a symlink at the program path is refused rather
    // than its target replaced.
    if (!fs::is_regular_file(fs::symlink_status(program, ec)))
        return std::unexpected("cannot replace the program: " + program.string() + " is not a regular file");
    if (::chmod(verified.c_str(), 0755) != 0)
        return std::unexpected("cannot replace the program: " + std::string(std::strerror(errno)));
    // rename replaces the target in one step within a file system, which is why the file is
    // written in the program's folder.
    if (::rename(verified.c_str(), program.c_str()) != 0)
        return std::unexpected("cannot replace the program: " + std::string(std::strerror(errno)));
    // The rename itself must reach the disk before the restart runs the new file.
    UniqueFd dir(::open(program.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The rename has already succeeded, so the result stands whether or not the directory can be
    // opened and flushed.
    if (dir) ::fsync(dir.get());
    return {};
}

std::expected<void, std::string> install_update(const UpdateRelease& release, std::string_view pubkey,
                                                const fs::path& program, const DownloadEvents& events) {
    auto verified = download_verified(release, pubkey, program.parent_path(), events);
    if (!verified) return std::unexpected(verified.error());
    auto replaced = replace_program(*verified, program);
    // The kept file is no longer removed by TempFile, so a failed replacement deletes it here.
    if (!replaced) ::unlink(verified->c_str());
    return replaced;
}

}  // namespace nookpane::shell::update
