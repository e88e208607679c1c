#pragma once
// The board-sync relay between running instances (board_sync.cpp): the signal it sends on the session bus and
// the checks on what it sends and receives.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nookpane::shell::boardsync {

inline constexpr const char* kObjectPath = "/app/nookpane/BoardSync";
inline constexpr const char* kInterface = "app.nookpane.BoardSync";
inline constexpr const char* kMember = "Message";
inline constexpr std::string_view kBoardSyncEvent = "nookpane://board-sync";
// A message names one board and one hash; anything far larger is not one of ours.
inline constexpr std::size_t kMaxMessageBytes = 16 * 1024;

// The text sent for a message of the page: its JSON, or why it cannot be sent.
std::expected<std::string, std::string> message_text(const nlohmann::json& message);

// A received signal's text as a message for the page, or nothing when it is not a bounded JSON object.
std::optional<nlohmann::json> received_message(std::string_view text);

}  // namespace nookpane::shell::boardsync
