#pragma once
// The coding agent's own session logs under ~/.dsh/sessions: listing them and reading one back as text. Only
// read here; nothing under the root is created, changed or removed.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "agents/agent_records.hpp"

namespace nookpane::agents {

// Decoded text stops growing once it passes this many bytes.
inline constexpr std::size_t kMaxSessionLogText = 33'554'431;

// <home>/.dsh/sessions, the home folder being USERPROFILE, else HOME; none when neither gives a value.
std::optional<std::filesystem::path> sessions_root();

// Logs two folders below `root`, newest first.
std::expected<std::vector<AgentLogEntry>, std::string> list_session_logs(const std::filesystem::path& root);
// The text of the log at `path`, which must resolve to a ".zstd" file under `root`.
std::expected<std::string, std::string> read_session_log(const std::filesystem::path& root, const std::string& path);

// The text of every Zstandard frame of `data` that decodes to UTF-8, each ending with a line feed; damaged
// frames cost only their own lines.
std::string decode_session_log(std::span<const std::uint8_t> data);

}  // namespace nookpane::agents
