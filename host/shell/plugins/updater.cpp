// The updater plug-in: the check against the feed, and the download, check and installation of the offered
// package. The offer lives in the resource table until the page closes it or a newer check answers.

#include <memory>

#include "app/paths.hpp"
#include "shell/command_args.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/plugins/resource_table.hpp"
#include "shell/plugins/update_feed.hpp"
#include "shell/plugins/update_offers.hpp"
#include "shell/shell.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

using update::UpdateRelease;

// The resource table holds any kind of object; only numbers found here are update offers. UI thread only.
update::UpdateOffers& offers() {
    // A function-local static, built on first use and kept for the whole run, so check and
    // download_and_install read the same table of offers.
    static update::UpdateOffers kept;
    return kept;
}

// With no "updater" entry an empty JSON object is passed, so the settings come from whatever
// update_settings makes of no keys.
update::UpdateSettings settings() {
    const auto& plugins = app_context().config.plugins;
    auto it = plugins.find("updater");
    return update::update_settings(it == plugins.end() ? nlohmann::json::object() : *it);
}

void check(const Invocation& call, Responder reply) {
    // The timeout is in milliseconds and defaults to 30000 when the page sends none.
    auto timeout = plugin_args::number(call, "timeout", 30'000);
    if (!timeout) return reply.reject(timeout.error());
    // Requests are capped at ten minutes: a timeout of 900000 becomes 600000, while 5000 stays
    // 5000.
    const std::chrono::milliseconds limit(std::min<std::uint64_t>(*timeout, 600'000));
    const std::string current = app_context().product.version_text;
    // The ticket is taken here on the UI thread, before the feed is asked, and is handed to settle
    // once the answer returns.
    const auto ticket = offers().begin_check();
    // Everything the blocking work needs is copied into the lambda, including the settings read
    // now, so it depends on nothing from this frame.
    run_blocking_for(reply, "check", [reply, limit, current, ticket, config = settings()] {
        auto found = update::check_for_update(config, current, limit);
        // An error from the feed rejects the call; an empty optional means the feed offered
        // nothing newer.
        if (!found) return reply.reject(found.error());
        std::shared_ptr<const UpdateRelease> release;
        // The release is held through a shared pointer to const, so the offers table and the reply
        // below read one object.
        if (*found) release = std::make_shared<const UpdateRelease>(std::move(**found));
        // The result is settled back on the UI thread, because offers() may only be touched there.
        run_on_ui_thread([reply, release, ticket] {
            auto offered = offers().settle(ticket, release);
            if (!offered) return reply.reject(offered.error());
            // When settle gives back no id, the page receives null.
            if (!*offered) return reply.resolve(nlohmann::json(nullptr));
            const ResourceId rid = **offered;
            // ordered_json keeps the keys in the order they are set here.
            nlohmann::ordered_json answer;
            answer["version"] = release->version;
            answer["currentVersion"] = release->current_version;
            answer["body"] = release->notes;
            answer["date"] = release->date;
            answer["rid"] = rid;
            reply.resolve(std::move(answer));
        });
    });
}

void download_and_install(const Invocation& call, Responder reply) {
    // The id the page got from check, read as an unsigned number.
    auto rid = plugin_args::number(call, "rid");
    if (!rid) return reply.reject(rid.error());
    auto events = ArgReader(call).channel("onEvent");
    if (!events) return reply.reject(events.error());
    std::shared_ptr<const UpdateRelease> release =
        *rid <= UINT32_MAX ? offers().find(static_cast<ResourceId>(*rid)) : nullptr;
    if (!release) return reply.reject("no update offer with that number (it was closed)");
    // The program's path is resolved here, before any download starts, so a failure rejects at
    // once.
    auto program = paths::program_path();
    if (!program) return reply.reject(program.error());
    run_blocking_for(reply, "download_and_install",
                     [reply, channel = *events, release, program = *program, pubkey = settings().pubkey] {
        update::DownloadEvents report;
        // Each callback writes to this lambda's own copy of the channel and sends one JSON event.
        report.started = [&channel](std::optional<std::uint64_t> length) {
            nlohmann::json data = nlohmann::json::object();
            // contentLength is sent only when the length is known; otherwise Started carries an
            // empty object.
            if (length) data["contentLength"] = *length;
            channel.send({{"event", "Started"}, {"data", data}});
        };
        report.progress = [&channel](std::uint64_t chunk) {
            channel.send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
        };
        report.finished = [&channel] { channel.send({{"event", "Finished"}}); };
        auto installed = update::install_update(*release, pubkey, program, report);
        // The page gets null on success and the error text on failure.
        if (!installed) return reply.reject(installed.error());
        reply.resolve(nlohmann::json(nullptr));
    });
}

}  // namespace

// The command names the page calls, each bound to its handler.
PluginCommands updater_commands() {
    return {{"check", unscoped(check)}, {"download_and_install", unscoped(download_and_install)}};
}

}  // namespace nookpane::shell::plugin_commands
