#include "shell/plugins/secrets.hpp"

#include "shell/owners.hpp"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace nookpane::shell::secrets {
namespace {

const SecretSchema* schema() {
    static const SecretSchema value = {
        "app.nookpane.desktop.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &value;
}

std::string take_error(GError* error) {
    GErrorPtr owned(error);
    return error ? error->message : "unknown error";
}

// Cancels the calls made with it once `limit` has passed, so a keyring prompt nobody answers (or a prompter
// that cannot show) does not hold a worker thread for ever.
class Deadline {
public:
    explicit Deadline(std::chrono::seconds limit)
        : cancellable_(g_cancellable_new()), thread_([this, limit] {
              std::unique_lock guard(lock_);
              if (!wake_.wait_for(guard, limit, [this] { return done_; })) g_cancellable_cancel(cancellable_.get());
          }) {}
    ~Deadline() {
        {
            std::lock_guard guard(lock_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    GCancellable* get() const { return cancellable_.get(); }

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool done_ = false;
    GObjectPtr<GCancellable> cancellable_;  // outlives the thread that may cancel it
    std::thread thread_;
};

// Long enough for a person to type the keyring's password when the desktop asks for it.
constexpr std::chrono::seconds kPromptLimit{120};

class SecretServiceBackend final : public Backend {
public:
    std::expected<std::optional<std::string>, std::string> lookup(const std::string& key) override {
        Deadline deadline(kPromptLimit);
        GError* error = nullptr;
        gchar* value = secret_password_lookup_sync(schema(), deadline.get(), &error, "key", key.c_str(), nullptr);
        if (error) return std::unexpected("secret lookup: " + take_error(error));
        if (!value) return std::optional<std::string>{};
        std::string out = value;
        secret_password_free(value);
        return std::optional<std::string>{std::move(out)};
    }

    std::expected<void, std::string> store(const std::string& key, const std::string& value) override {
        Deadline deadline(kPromptLimit);
        // Storing into a keyring that does not exist yet would make the desktop ask for a new keyring password
        // out of the blue; without a default keyring the value stays in memory instead. A locked one is
        // unlocked the usual way (the desktop asks for its password).
        GError* error = nullptr;
        GObjectPtr<SecretService> service(
            secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, deadline.get(), &error));
        if (!service) return std::unexpected("secret store: " + take_error(error));
        GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, deadline.get(), &error));
        if (!collection) {
            std::string reason = error ? take_error(error) : "no default keyring";
            return std::unexpected("secret store: " + reason);
        }

        std::string label = "Nookpane: " + key;
        gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                 deadline.get(), &error, "key", key.c_str(), nullptr);
        if (!ok || error) return std::unexpected("secret store: " + take_error(error));
        return {};
    }

    std::expected<void, std::string> clear(const std::string& key) override {
        Deadline deadline(kPromptLimit);
        GError* error = nullptr;
        secret_password_clear_sync(schema(), deadline.get(), &error, "key", key.c_str(), nullptr);
        if (error) return std::unexpected("secret delete: " + take_error(error));
        return {};
    }
};

}  // namespace

std::unique_ptr<Backend> secret_service_backend() { return std::make_unique<SecretServiceBackend>(); }

bool valid_key(std::string_view key) {
    if (key.empty() || key.size() > 128) return false;
    for (char c : key) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

std::expected<Lookup, std::string> SecretStore::get(const std::string& key) {
    if (!valid_key(key)) return std::unexpected("invalid secret key: " + key);
    {
        std::lock_guard guard(lock_);
        if (auto it = memory_.find(key); it != memory_.end()) return Lookup{it->second, false};
    }
    auto found = backend_->lookup(key);
    if (!found) return Lookup{std::nullopt, false};
    return Lookup{std::move(*found), true};
}

std::expected<bool, std::string> SecretStore::set(const std::string& key, const std::string& value) {
    if (!valid_key(key)) return std::unexpected("invalid secret key: " + key);
    auto stored = backend_->store(key, value);
    std::lock_guard guard(lock_);
    if (stored) {
        memory_.erase(key);
        return true;
    }
    std::fprintf(stderr, "secrets: %s; \"%s\" is kept for this session only\n", stored.error().c_str(), key.c_str());
    memory_[key] = value;
    return false;
}

std::expected<void, std::string> SecretStore::remove(const std::string& key) {
    if (!valid_key(key)) return std::unexpected("invalid secret key: " + key);
    bool had_memory;
    {
        std::lock_guard guard(lock_);
        had_memory = memory_.erase(key) > 0;
    }
    auto cleared = backend_->clear(key);
    // Without a Secret Service the value only ever lived in memory, which is gone now.
    if (!cleared && !had_memory) {
        auto still = backend_->lookup(key);
        if (still && *still) return std::unexpected(cleared.error());
    }
    return {};
}

SecretStore& secret_store() {
    static SecretStore store(secret_service_backend());
    return store;
}

}  // namespace nookpane::shell::secrets
