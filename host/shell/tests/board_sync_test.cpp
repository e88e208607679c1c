/*
 * Checks that board sync messages round-trip as JSON text and that both directions accept only
 * JSON objects that fit in kMaxMessageBytes.
 */
#include <gtest/gtest.h>

#include "shell/plugins/board_sync.hpp"

namespace nookpane::shell::boardsync {
namespace {

TEST(BoardSync, SendsAndTakesOnlyBoundedObjects) {
    nlohmann::json saved = {{"type", "saved"}, {"path", "/h/A.nook"}, {"contentHash", "ab"}, {"instanceId", "i"}};
    auto text = message_text(saved);
    ASSERT_TRUE(text);
    EXPECT_EQ(received_message(*text), saved);

    EXPECT_FALSE(message_text(nlohmann::json::array({1})));
    EXPECT_FALSE(message_text(nlohmann::json("text")));
    // A single string field of kMaxMessageBytes characters already pushes the encoded object past
    // the limit.
    EXPECT_FALSE(message_text({{"path", std::string(kMaxMessageBytes, 'x')}}));

    for (std::string_view bad : {"", "[1]", "\"s\"", "{broken", "null"}) EXPECT_FALSE(received_message(bad)) << bad;
    EXPECT_FALSE(received_message("{\"path\":\"" + std::string(kMaxMessageBytes, 'x') + "\"}"));
}

}  // namespace
}  // namespace nookpane::shell::boardsync
