#pragma once
// The update feed and its packages: asking the feed whether a newer version exists, and downloading a package
// so that nothing of it is used before its signature, size and version have been checked. On this platform
// the package is the program's executable itself (the page files are inside it), so installing means putting
// the checked file in place of the running executable; the page then restarts the program.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nookpane::shell::update {

// Where the feed is and the key that signs packages. The built-in values can be replaced through the
// environment (NOOKPANE_UPDATE_ENDPOINT, NOOKPANE_UPDATE_PUBKEY), e.g. for a feed of one's own or for tests.
struct UpdateSettings {
    std::string endpoint;
    std::string pubkey;  // Base64 of the minisign public key text
};
UpdateSettings update_settings(const nlohmann::json& updater_plugin_settings);

// A newer version the feed offers for this platform.
struct UpdateRelease {
    std::string version;
    std::string current_version;
    std::string notes;
    std::string date;
    std::string url;
    std::string signature;  // Base64 of the minisign signature text
};

// The feed's name for this platform ("linux-x86_64").
std::string update_platform();

// Negative, zero or positive as `a` is older, the same or newer than `b` (semantic versions, an optional
// leading "v"); nothing when either is not a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// Only https, or http to this machine (a feed of one's own on the loopback interface).
bool is_update_address(std::string_view url);

// The feed's JSON: {version, notes?, pub_date?, platforms: {<platform>: {url, signature}}}. Nothing when its
// version is not newer than `current_version`.
std::expected<std::optional<UpdateRelease>, std::string> parse_feed(std::string_view body,
                                                                    std::string_view current_version,
                                                                    std::string_view platform);

// Asks the feed; the whole exchange takes at most `timeout`.
std::expected<std::optional<UpdateRelease>, std::string> check_for_update(const UpdateSettings& settings,
                                                                          std::string_view current_version,
                                                                          std::chrono::milliseconds timeout);

struct DownloadEvents {
    std::function<void(std::optional<std::uint64_t> content_length)> started;
    std::function<void(std::uint64_t chunk_length)> progress;
    std::function<void()> finished;  // every byte is in; the checks and the installation follow
};

inline constexpr std::uint64_t kMaxPackageBytes = 512ull * 1024 * 1024;

// Downloads the package into a new file in `folder` (readable by the owner only, never executable) and checks
// it: the announced size, the minisign signature against `pubkey`, and that the signature's trusted comment
// names the offered version ("version:<v>"), so an older signed package cannot be passed off as the new one.
// Answers the checked file; on any failure the file is removed.
std::expected<std::filesystem::path, std::string> download_verified(const UpdateRelease& release,
                                                                    std::string_view pubkey,
                                                                    const std::filesystem::path& folder,
                                                                    const DownloadEvents& events);

// Puts the checked file in place of `program` (made executable, flushed, renamed over it in one step).
std::expected<void, std::string> replace_program(const std::filesystem::path& verified,
                                                 const std::filesystem::path& program);

// Download, check and replace `program`; the file is written beside it so the rename stays on one file system.
std::expected<void, std::string> install_update(const UpdateRelease& release, std::string_view pubkey,
                                                const std::filesystem::path& program, const DownloadEvents& events);

}  // namespace nookpane::shell::update
