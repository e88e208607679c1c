/*
 * Checks SecretStore against a FakeBackend. The backend answers from a map owned by the test, or
 * fails every call while the test's flag is false. get returns a value together with whether it
 * came from persistent storage. set returns whether the value reached the backend, and otherwise
 * keeps a session copy. Flipping the flag between calls lets one test watch the store move from
 * session memory back to the backend.
 */
#include <gtest/gtest.h>

#include "shell/plugins/secrets.hpp"

namespace nookpane::shell::secrets {
namespace {

// A Secret Service of our own: a map, or a service that does not answer.
struct FakeBackend final : Backend {
    // Holds pointers to the test's flag and map, so the test can change the service state and
    // inspect stored values after the store owns the backend.
    explicit FakeBackend(bool* up, std::map<std::string, std::string>* saved) : up(up), saved(saved) {}
    // A missing key is a successful empty answer, distinct from the failure returned while the
    // service is down.
    std::expected<std::optional<std::string>, std::string> lookup(const std::string& key) override {
        if (!*up) return std::unexpected("no service");
        auto it = saved->find(key);
        return it == saved->end() ? std::optional<std::string>{} : std::optional<std::string>{it->second};
    }
    std::expected<void, std::string> store(const std::string& key, const std::string& value) override {
        if (!*up) return std::unexpected("no service");
        (*saved)[key] = value;
        return {};
    }
    std::expected<void, std::string> clear(const std::string& key) override {
        if (!*up) return std::unexpected("no service");
        saved->erase(key);
        return {};
    }
    bool* up;
    std::map<std::string, std::string>* saved;
};

TEST(Secrets, StoredInTheServiceWhenItAnswers) {
    bool up = true;
    std::map<std::string, std::string> saved;
    SecretStore store(std::make_unique<FakeBackend>(&up, &saved));
    // true means the value went to the backend, which the map then shows.
    EXPECT_EQ(store.set("ai.apiKey", "sk-1"), true);
    EXPECT_EQ(saved["ai.apiKey"], "sk-1");
    auto got = store.get("ai.apiKey");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value, "sk-1");
    EXPECT_TRUE(got->persistent);
    ASSERT_TRUE(store.remove("ai.apiKey"));
    EXPECT_TRUE(saved.empty());
    // After remove, get still succeeds, only with no value.
    EXPECT_EQ(store.get("ai.apiKey")->value, std::nullopt);
}

TEST(Secrets, KeptInMemoryWhenNoServiceAnswers) {
    bool up = false;
    std::map<std::string, std::string> saved;
    SecretStore store(std::make_unique<FakeBackend>(&up, &saved));
    EXPECT_EQ(store.get("ai.apiKey")->value, std::nullopt);
    EXPECT_FALSE(store.get("ai.apiKey")->persistent);
    // false means the backend refused; the value is still readable for the session but not
    // persistent.
    EXPECT_EQ(store.set("ai.apiKey", "sk-2"), false);
    EXPECT_EQ(store.get("ai.apiKey")->value, "sk-2");
    EXPECT_FALSE(store.get("ai.apiKey")->persistent);
    EXPECT_TRUE(store.remove("ai.apiKey"));
    EXPECT_EQ(store.get("ai.apiKey")->value, std::nullopt);

    // The service coming back later takes the next value, and the session copy no longer shadows it.
    store.set("ai.apiKey", "old");
    up = true;
    EXPECT_EQ(store.set("ai.apiKey", "new"), true);
    EXPECT_EQ(store.get("ai.apiKey")->value, "new");
    EXPECT_TRUE(store.get("ai.apiKey")->persistent);
}

TEST(Secrets, KeysAreChecked) {
    bool up = true;
    std::map<std::string, std::string> saved;
    SecretStore store(std::make_unique<FakeBackend>(&up, &saved));
    // The key is empty, has a space, a slash or a trailing newline, or is 129 characters long.
    // Each is refused by both set and get, and nothing reaches the backend.
    for (const std::string& bad : std::vector<std::string>{"", "a b", "a/b", std::string(129, 'a'), "key\n"}) {
        EXPECT_FALSE(store.set(bad, "v")) << bad;
        EXPECT_FALSE(store.get(bad)) << bad;
    }
    EXPECT_TRUE(saved.empty());
}

}  // namespace
}  // namespace nookpane::shell::secrets
