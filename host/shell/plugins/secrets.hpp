#pragma once
// The store behind plugin:secrets|get|set|delete: the Secret Service when one answers, else memory for the
// rest of the session. Callers learn which one holds a value (`persistent`), so the settings dialog can say
// that a key will not be remembered. Values are never logged.
//
// Calls may block on D-Bus: run them on a worker thread.

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace nookpane::shell::secrets {

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::expected<std::optional<std::string>, std::string> lookup(const std::string& key) = 0;
    virtual std::expected<void, std::string> store(const std::string& key, const std::string& value) = 0;
    virtual std::expected<void, std::string> clear(const std::string& key) = 0;
};

// The desktop's Secret Service through libsecret (default collection, attribute "key").
std::unique_ptr<Backend> secret_service_backend();

struct Lookup {
    std::optional<std::string> value;
    bool persistent = false;  // false: the value (or its absence) is only this session's
};

class SecretStore {
public:
    explicit SecretStore(std::unique_ptr<Backend> backend) : backend_(std::move(backend)) {}

    std::expected<Lookup, std::string> get(const std::string& key);
    // Answers whether the value will be remembered after this session.
    std::expected<bool, std::string> set(const std::string& key, const std::string& value);
    std::expected<void, std::string> remove(const std::string& key);

private:
    std::unique_ptr<Backend> backend_;
    std::mutex lock_;
    std::map<std::string, std::string, std::less<>> memory_;
};

// The process's store over the Secret Service.
SecretStore& secret_store();

// Keys are short names of our own ("ai.apiKey"): letters, digits, ".", "_" and "-", at most 128.
bool valid_key(std::string_view key);

}  // namespace nookpane::shell::secrets
