// The fs plug-in's commands: arguments read on the UI thread, file work on the worker pool, watches on the UI
// thread (their monitors deliver there).

#include <memory>

#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/plugins/resource_table.hpp"
#include "shell/plugins/watch.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

namespace a = plugin_args;
using fsplugin::FsContext;

template <class T>
void answer(const Responder& reply, std::expected<T, std::string> result) {
    if (!result) return reply.reject(std::move(result.error()));
    if constexpr (std::is_void_v<T>) {
        reply.resolve(nlohmann::json(nullptr));
    } else {
        reply.resolve(Reply(std::move(*result)));
    }
}

// Runs `work` (returning std::expected) on the worker pool and answers with its result; a throw (a file too
// large for memory) answers an error instead of ending the program.
template <class Work>
void off_thread(const Invocation& call, Responder reply, Work work) {
    run_blocking_for(reply, call.key, [reply, work = std::move(work)]() mutable { answer(reply, work()); });
}

void watch(const Invocation& call, Responder reply, const FsContext& ctx) {
    auto paths = a::strings(call, "paths");
    auto delay = a::number(call, "delayMs", 0);
    auto recursive = a::flag(call, "recursive", false);
    auto channel = ArgReader(call).channel("onEvent");
    for (const std::string* error : {paths ? nullptr : &paths.error(), delay ? nullptr : &delay.error(),
                                     recursive ? nullptr : &recursive.error(), channel ? nullptr : &channel.error()})
        if (error) return reply.reject(*error);
    if (paths->empty()) return reply.reject(a::invalid(call, "paths", "expected at least one path"));

    std::vector<std::string> resolved;
    for (const std::string& path : *paths) {
        auto real = check_path(ctx.scope, ctx.vars, path, LastName::Follow);
        if (!real) return reply.reject(real.error());
        resolved.push_back(*real);
    }
    std::string error;
    Channel out = *channel;
    auto watch = fsplugin::Watch::start(
        resolved, *recursive, static_cast<unsigned>(std::min<std::uint64_t>(*delay, 60'000)),
        [out](std::vector<std::string> changed) { out.send(nlohmann::json{{"paths", std::move(changed)}}); }, &error);
    if (!watch) return reply.reject(error);
    ResourceId rid = add_resource(std::shared_ptr<fsplugin::Watch>(std::move(watch)));
    reply.resolve(nlohmann::json(rid));
}

}  // namespace

bool fs(std::string_view command, const Invocation& call, Responder reply, const FsContext& ctx) {
    auto path = [&] { return a::string(call, "path"); };

    if (command == "read_file" || command == "read_text_file") {
        // Text is decoded by the page (TextDecoder), so both answer the raw bytes.
        auto p = path();
        if (!p) return reply.reject(p.error()), true;
        off_thread(call, std::move(reply), [ctx, p = *p]() -> std::expected<RawBytes, std::string> {
            return fsplugin::read_file(ctx, p);
        });
        return true;
    }
    if (command == "write_file" || command == "write_text_file") {
        auto p = path();
        auto append = a::flag(call, "append", false);
        if (!p) return reply.reject(p.error()), true;
        if (!append) return reply.reject(append.error()), true;
        RawBytes bytes;
        if (command == "write_file") {
            if (!call.payload) return reply.reject(a::missing(call, "payload")), true;
            bytes = *call.payload;
        } else {
            auto text = a::string(call, "contents");
            if (!text) return reply.reject(text.error()), true;
            bytes.assign(text->begin(), text->end());
        }
        off_thread(call, std::move(reply), [ctx, p = *p, bytes = std::move(bytes), append = *append] {
            return fsplugin::write_file(ctx, p, bytes, append);
        });
        return true;
    }
    if (command == "exists" || command == "stat" || command == "read_dir") {
        auto p = path();
        if (!p) return reply.reject(p.error()), true;
        std::string which(command);
        off_thread(call, std::move(reply), [ctx, p = *p, which]() -> std::expected<nlohmann::json, std::string> {
            if (which == "exists") {
                auto found = fsplugin::exists(ctx, p);
                if (!found) return std::unexpected(found.error());
                return nlohmann::json(*found);
            }
            return which == "stat" ? fsplugin::stat(ctx, p) : fsplugin::read_dir(ctx, p);
        });
        return true;
    }
    if (command == "mkdir" || command == "remove") {
        auto p = path();
        auto recursive = a::flag(call, "recursive", false);
        if (!p) return reply.reject(p.error()), true;
        if (!recursive) return reply.reject(recursive.error()), true;
        bool make = command == "mkdir";
        off_thread(call, std::move(reply), [ctx, p = *p, r = *recursive, make] {
            return make ? fsplugin::mkdir(ctx, p, r) : fsplugin::remove(ctx, p, r);
        });
        return true;
    }
    if (command == "rename" || command == "copy_file") {
        bool rename = command == "rename";
        auto from = a::string(call, rename ? "oldPath" : "fromPath");
        auto to = a::string(call, rename ? "newPath" : "toPath");
        if (!from) return reply.reject(from.error()), true;
        if (!to) return reply.reject(to.error()), true;
        off_thread(call, std::move(reply), [ctx, f = *from, t = *to, rename] {
            return rename ? fsplugin::rename(ctx, f, t) : fsplugin::copy_file(ctx, f, t);
        });
        return true;
    }
    if (command == "watch") {
        watch(call, std::move(reply), ctx);
        return true;
    }
    if (command == "unwatch") {
        auto rid = a::number(call, "rid");
        if (!rid) return reply.reject(rid.error()), true;
        if (*rid > UINT32_MAX || !close_resource(static_cast<ResourceId>(*rid)))
            return reply.reject("no watch with id " + std::to_string(*rid)), true;
        reply.resolve(nlohmann::json(nullptr));
        return true;
    }
    // create, open, write, read_text_file_lines(_next): allowed, but nothing in the page uses them.
    return false;
}

}  // namespace nookpane::shell::plugin_commands
