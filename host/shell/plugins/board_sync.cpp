// The board-sync plug-in: running instances tell each other which boards they opened and saved. Each instance's
// web view has broadcast channels of its own, so the messages travel as a signal on the user's D-Bus session bus.
//
// post {message}  → null: sends the message (a JSON object) to every other instance.
// listen          → null: from now on messages of other instances reach the page as the event
//                   "nookpane://board-sync" with the message as its payload.
//
// What arrives is another program's data: it must be a JSON object of bounded size, the page checks its fields,
// and our own signals are not delivered back.

#include <gio/gio.h>

#include <cstdio>

#include "shell/owners.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/board_sync.hpp"
#include "shell/plugins/plugin_commands.hpp"

namespace nookpane::shell {

namespace boardsync {

std::expected<std::string, std::string> message_text(const nlohmann::json& message) {
    if (!message.is_object()) return std::unexpected("board-sync: the message must be an object");
    std::string text = message.dump();
    if (text.size() > kMaxMessageBytes) return std::unexpected("board-sync: the message is too large");
    return text;
}

std::optional<nlohmann::json> received_message(std::string_view text) {
    if (text.size() > kMaxMessageBytes) return std::nullopt;
    auto parsed = nlohmann::json::parse(text, nullptr, false, true);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

}  // namespace boardsync

namespace plugin_commands {
namespace {

using namespace boardsync;

// The bus connection and the subscription live for the rest of the run, once the page has asked to listen.
struct Relay {
    GDBusConnection* bus = nullptr;
    guint subscription = 0;
};

Relay& relay() {
    static Relay r;
    return r;
}

std::expected<GDBusConnection*, std::string> session_bus() {
    Relay& r = relay();
    if (r.bus) return r.bus;
    GError* raw = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    GErrorPtr error(raw);
    if (!bus) return std::unexpected(std::string("board-sync: no session bus: ") + (error ? error->message : "unknown"));
    r.bus = bus;
    return bus;
}

void on_signal(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* parameters,
               gpointer) {
    const char* own = g_dbus_connection_get_unique_name(bus);
    if (sender && own && g_strcmp0(sender, own) == 0) return;
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)"))) return;
    const gchar* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    if (auto message = received_message(text ? text : "")) emit_event(kBoardSyncEvent, *message);
}

void post(const Invocation& call, Responder reply) {
    const nlohmann::json* message = plugin_args::find(call, "message");
    if (!message) return reply.reject(plugin_args::missing(call, "message"));
    auto text = message_text(*message);
    if (!text) return reply.reject(text.error());
    auto bus = session_bus();
    if (!bus) return reply.reject(bus.error());
    GError* raw = nullptr;
    gboolean sent = g_dbus_connection_emit_signal(*bus, nullptr, kObjectPath, kInterface, kMember,
                                                  g_variant_new("(s)", text->c_str()), &raw);
    GErrorPtr error(raw);
    if (!sent) return reply.reject(std::string("board-sync: send failed: ") + (error ? error->message : "unknown"));
    reply.resolve(nlohmann::json(nullptr));
}

void listen(const Invocation&, Responder reply) {
    auto bus = session_bus();
    if (!bus) return reply.reject(bus.error());
    Relay& r = relay();
    if (r.subscription == 0)
        r.subscription = g_dbus_connection_signal_subscribe(*bus, nullptr, kInterface, kMember, kObjectPath, nullptr,
                                                            G_DBUS_SIGNAL_FLAGS_NONE, on_signal, nullptr, nullptr);
    reply.resolve(nlohmann::json(nullptr));
}

}  // namespace

PluginCommands board_sync_commands() {
    return {
        {"post", unscoped(post)},
        {"listen", unscoped(listen)},
    };
}

}  // namespace plugin_commands
}  // namespace nookpane::shell
