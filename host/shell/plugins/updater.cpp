// The updater plug-in: the check against the feed, and the download, check and installation of the offered
// package. The offer lives in the resource table until the page closes it.

#include <map>
#include <memory>

#include "app/paths.hpp"
#include "shell/command_args.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/plugins/resource_table.hpp"
#include "shell/plugins/update_feed.hpp"
#include "shell/shell.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

using update::UpdateRelease;

// The resource table holds any kind of object; only numbers found here are update offers. UI thread only.
std::map<ResourceId, std::weak_ptr<const UpdateRelease>>& offers() {
    static std::map<ResourceId, std::weak_ptr<const UpdateRelease>> map;
    return map;
}

update::UpdateSettings settings() {
    const auto& plugins = app_context().config.plugins;
    auto it = plugins.find("updater");
    return update::update_settings(it == plugins.end() ? nlohmann::json::object() : *it);
}

void check(const Invocation& call, Responder reply) {
    auto timeout = plugin_args::number(call, "timeout", 30'000);
    if (!timeout) return reply.reject(timeout.error());
    const std::chrono::milliseconds limit(std::min<std::uint64_t>(*timeout, 600'000));
    const std::string current = app_context().product.version_text;
    run_blocking_for(reply, "check", [reply, limit, current, config = settings()] {
        auto found = update::check_for_update(config, current, limit);
        if (!found) return reply.reject(found.error());
        if (!*found) return reply.resolve(nlohmann::json(nullptr));
        auto release = std::make_shared<const UpdateRelease>(std::move(**found));
        run_on_ui_thread([reply, release] {
            for (auto it = offers().begin(); it != offers().end();)
                it = it->second.expired() ? offers().erase(it) : std::next(it);
            const ResourceId rid = add_resource(std::const_pointer_cast<UpdateRelease>(release));
            offers().emplace(rid, release);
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
    auto rid = plugin_args::number(call, "rid");
    if (!rid) return reply.reject(rid.error());
    auto events = ArgReader(call).channel("onEvent");
    if (!events) return reply.reject(events.error());
    auto found = offers().find(static_cast<ResourceId>(*rid));
    std::shared_ptr<const UpdateRelease> release =
        *rid <= UINT32_MAX && found != offers().end() ? found->second.lock() : nullptr;
    if (!release) return reply.reject("no update offer with that number (it was closed)");
    auto program = paths::program_path();
    if (!program) return reply.reject(program.error());
    run_blocking_for(reply, "download_and_install",
                     [reply, channel = *events, release, program = *program, pubkey = settings().pubkey] {
        update::DownloadEvents report;
        report.started = [&channel](std::optional<std::uint64_t> length) {
            nlohmann::json data = nlohmann::json::object();
            if (length) data["contentLength"] = *length;
            channel.send({{"event", "Started"}, {"data", data}});
        };
        report.progress = [&channel](std::uint64_t chunk) {
            channel.send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
        };
        report.finished = [&channel] { channel.send({{"event", "Finished"}}); };
        auto installed = update::install_update(*release, pubkey, program, report);
        if (!installed) return reply.reject(installed.error());
        reply.resolve(nlohmann::json(nullptr));
    });
}

}  // namespace

PluginCommands updater_commands() {
    return {{"check", unscoped(check)}, {"download_and_install", unscoped(download_and_install)}};
}

}  // namespace nookpane::shell::plugin_commands
