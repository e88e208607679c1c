// The opener plug-in: addresses and files go to the desktop's default handler through GIO (never a shell
// command line); revealing asks the file manager over D-Bus and opens the folder when none answers.
//
// open_url {url}: web, mail and telephone addresses (the opener's scope).
// open_path {path}: a file or folder inside the command's path scope.
// reveal_item_in_dir {path} or {paths}: shows the items in their folder.

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "shell/plugins/args.hpp"
#include "shell/owners.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/user_environment.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

namespace a = plugin_args;

std::string take_error(GError* error, std::string_view fallback) {
    GErrorPtr owned(error);
    return error ? error->message : std::string(fallback);
}

// The scheme compared without case ("HTTPS://x" is a web address); control characters and spaces refused,
// since a handler may see the address as a command-line argument.
std::expected<std::string, std::string> checked_url(const std::string& url, const PathScope& urls) {
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7f || c == ' ') return std::unexpected("open_url: unsupported url: " + url);
    std::size_t colon = url.find(':');
    std::string normal = url;
    if (colon != std::string::npos)
        std::transform(normal.begin(), normal.begin() + static_cast<std::ptrdiff_t>(colon), normal.begin(),
                       [](unsigned char c) { return std::tolower(c); });
    for (const std::string& pattern : urls.deny)
        if (url_matches(pattern, normal)) return std::unexpected("open_url: not allowed: " + url);
    for (const std::string& pattern : urls.allow)
        if (url_matches(pattern, normal)) return normal;
    return std::unexpected("open_url: not allowed: " + url);
}

void launch_uri(const std::string& uri, Responder reply, std::string step) {
    struct Pending {
        Responder reply;
        std::string step;
    };
    g_app_info_launch_default_for_uri_async(
        uri.c_str(), user_launch_context().get(), nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            if (!g_app_info_launch_default_for_uri_finish(result, &error))
                return pending->reply.reject(pending->step + ": " + take_error(error, "no application"));
            pending->reply.resolve(nlohmann::json(nullptr));
        },
        new Pending{std::move(reply), std::move(step)});
}

// A path comes from a board file. Control characters have no place in a file name a person chose, and a
// handler program may see the path as a command-line argument.
std::expected<void, std::string> refuse_control_characters(const std::string& path, std::string_view step) {
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) return std::unexpected(std::string(step) + ": path contains a control character");
    return {};
}

std::string file_uri(const std::string& path) {
    GCharPtr raw(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    return raw ? raw.get() : "";
}

void reveal(std::vector<std::string> paths, Responder reply) {
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& path : paths) g_variant_builder_add(&uris, "s", file_uri(path).c_str());

    struct Pending {
        Responder reply;
        std::string folder_uri;
    };
    auto* pending = new Pending{std::move(reply), file_uri(std::filesystem::path(paths.front()).parent_path().string())};
    GErrorSlot error;
    GObjectPtr<GDBusConnection> owned_bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    GDBusConnection* bus = owned_bus.get();
    if (!bus) {
        g_variant_builder_clear(&uris);
        std::unique_ptr<Pending> own(pending);
        return launch_uri(own->folder_uri, std::move(own->reply), "reveal_item_in_dir");
    }
    g_dbus_connection_call(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GErrorSlot error;
            GVariantPtr answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, error.out()));
            if (answer) return pending->reply.resolve(nlohmann::json(nullptr));
            // No file manager on the bus: open the folder instead.
            launch_uri(pending->folder_uri, std::move(pending->reply), "reveal_item_in_dir");
        },
        pending);
}

void open_url(const Invocation& call, Responder reply, const CallScopes& scopes) {
    auto url = a::string(call, "url");
    if (!url) return reply.reject(url.error());
    auto checked = checked_url(*url, scopes.urls);
    if (!checked) return reply.reject(checked.error());
    launch_uri(*checked, std::move(reply), "open_url");
}

void open_path(const Invocation& call, Responder reply, const CallScopes& scopes) {
    auto path = a::string(call, "path");
    if (!path) return reply.reject(path.error());
    if (auto clean = refuse_control_characters(*path, "open_path"); !clean) return reply.reject(clean.error());
    auto real = check_path(scopes.paths.scope, scopes.paths.vars, *path, LastName::Follow);
    if (!real) return reply.reject(real.error());
    if (!g_file_test(real->c_str(), G_FILE_TEST_EXISTS))
        return reply.reject("open_path: no such file or folder: " + *path);
    launch_uri(file_uri(*real), std::move(reply), "open_path");
}

void reveal_item_in_dir(const Invocation& call, Responder reply) {
    std::vector<std::string> items;
    if (a::find(call, "paths")) {
        auto list = a::strings(call, "paths");
        if (!list) return reply.reject(list.error());
        items = std::move(*list);
    } else {
        auto one = a::string(call, "path");
        if (!one) return reply.reject(one.error());
        items.push_back(std::move(*one));
    }
    if (items.empty()) return reply.reject(a::invalid(call, "paths", "expected at least one path"));
    // Showing an item in its folder reads and changes nothing, so no scope applies; the item must exist.
    for (std::string& item : items) {
        if (auto clean = refuse_control_characters(item, "reveal_item_in_dir"); !clean) return reply.reject(clean.error());
        auto real = resolve_command_path(item, LastName::NoFollow);
        if (!real) return reply.reject("reveal_item_in_dir: " + real.error());
        if (!g_file_test(real->c_str(), G_FILE_TEST_EXISTS) && !g_file_test(real->c_str(), G_FILE_TEST_IS_SYMLINK))
            return reply.reject("reveal_item_in_dir: no such file or folder: " + item);
        item = *real;
    }
    reveal(std::move(items), std::move(reply));
}

}  // namespace

PluginCommands opener_commands() {
    return {{"open_url", open_url}, {"open_path", open_path}, {"reveal_item_in_dir", unscoped(reveal_item_in_dir)}};
}

}  // namespace nookpane::shell::plugin_commands
