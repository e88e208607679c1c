// The fs plug-in's commands: arguments read on the UI thread, file work on the worker pool, watches on the UI
// thread (their monitors deliver there).

#include <memory>

#include "shell/plugins/args.hpp"
#include "shell/plugins/board_lock.hpp"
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

void unwatch(const Invocation& call, Responder reply) {
    auto rid = a::number(call, "rid");
    if (!rid) return reply.reject(rid.error());
    if (*rid > UINT32_MAX || !close_resource(static_cast<ResourceId>(*rid)))
        return reply.reject("no watch with id " + std::to_string(*rid));
    reply.resolve(nlohmann::json(nullptr));
}

// The commands on one "path" that run `work(ctx, path)` on the worker pool.
template <class Work>
PluginHandler on_path(Work work) {
    return [work](const Invocation& call, Responder reply, const CallScopes& scopes) {
        auto p = a::string(call, "path");
        if (!p) return reply.reject(p.error());
        off_thread(call, std::move(reply), [ctx = scopes.paths, p = *p, work] { return work(ctx, p); });
    };
}

// write_file takes the raw payload, write_text_file a "contents" string. "createNew" writes only a file whose
// name is free (a name the page picked as free may have been taken since).
PluginHandler write(bool text) {
    return [text](const Invocation& call, Responder reply, const CallScopes& scopes) {
        auto p = a::string(call, "path");
        auto append = a::flag(call, "append", false);
        auto create_new = a::flag(call, "createNew", false);
        if (!p) return reply.reject(p.error());
        if (!append) return reply.reject(append.error());
        if (!create_new) return reply.reject(create_new.error());
        if (*append && *create_new) return reply.reject(a::invalid(call, "createNew", "cannot be combined with append"));
        const auto mode = *append ? fsplugin::WriteMode::Append
                                  : *create_new ? fsplugin::WriteMode::CreateNew : fsplugin::WriteMode::Replace;
        RawBytes bytes;
        if (!text) {
            if (!call.payload) return reply.reject(a::missing(call, "payload"));
            bytes = *call.payload;
        } else {
            auto contents = a::string(call, "contents");
            if (!contents) return reply.reject(contents.error());
            bytes.assign(contents->begin(), contents->end());
        }
        off_thread(call, std::move(reply), [ctx = scopes.paths, p = *p, bytes = std::move(bytes), mode] {
            return fsplugin::write_file(ctx, p, bytes, mode);
        });
    };
}

// mkdir and remove take a "recursive" flag beside the path.
PluginHandler recursive(std::expected<void, std::string> (*work)(const FsContext&, const std::string&, bool)) {
    return [work](const Invocation& call, Responder reply, const CallScopes& scopes) {
        auto p = a::string(call, "path");
        auto deep = a::flag(call, "recursive", false);
        if (!p) return reply.reject(p.error());
        if (!deep) return reply.reject(deep.error());
        off_thread(call, std::move(reply), [ctx = scopes.paths, p = *p, deep = *deep, work] { return work(ctx, p, deep); });
    };
}

// "noReplace" leaves an entry already at the new path alone and fails instead.
void rename_entry(const Invocation& call, Responder reply, const CallScopes& scopes) {
    auto from = a::string(call, "oldPath");
    auto to = a::string(call, "newPath");
    auto keep = a::flag(call, "noReplace", false);
    if (!from) return reply.reject(from.error());
    if (!to) return reply.reject(to.error());
    if (!keep) return reply.reject(keep.error());
    const auto existing = *keep ? fsplugin::OnExisting::Refuse : fsplugin::OnExisting::Replace;
    off_thread(call, std::move(reply), [ctx = scopes.paths, f = *from, t = *to, existing] {
        return fsplugin::rename(ctx, f, t, existing);
    });
}

// copy_file takes a source and a target.
PluginHandler two_paths(const char* from_name, const char* to_name,
                        std::expected<void, std::string> (*work)(const FsContext&, const std::string&,
                                                                 const std::string&)) {
    return [=](const Invocation& call, Responder reply, const CallScopes& scopes) {
        auto from = a::string(call, from_name);
        auto to = a::string(call, to_name);
        if (!from) return reply.reject(from.error());
        if (!to) return reply.reject(to.error());
        off_thread(call, std::move(reply), [ctx = scopes.paths, f = *from, t = *to, work] { return work(ctx, f, t); });
    };
}

// Text is decoded by the page (TextDecoder), so both reads answer the raw bytes. With a "length" only that range
// is read (a board file's head), from "offset" (default 0).
void read(const Invocation& call, Responder reply, const CallScopes& scopes) {
    auto p = a::string(call, "path");
    if (!p) return reply.reject(p.error());
    std::optional<std::pair<std::uint64_t, std::uint64_t>> range;
    if (a::find(call, "length")) {
        auto offset = a::number(call, "offset", 0);
        auto length = a::number(call, "length");
        if (!offset) return reply.reject(offset.error());
        if (!length) return reply.reject(length.error());
        range = std::pair{*offset, *length};
    }
    off_thread(call, std::move(reply), [ctx = scopes.paths, p = *p, range]() -> std::expected<RawBytes, std::string> {
        return range ? fsplugin::read_file_range(ctx, p, range->first, range->second) : fsplugin::read_file(ctx, p);
    });
}

std::expected<nlohmann::json, std::string> release_lock(const FsContext& ctx, const std::string& p) {
    auto released = fsplugin::release_lock(ctx, p);
    if (!released) return std::unexpected(released.error());
    switch (*released) {
        case fsplugin::LockRelease::Removed: return nlohmann::json("removed");
        case fsplugin::LockRelease::Kept: return nlohmann::json("kept");
        case fsplugin::LockRelease::Absent: return nlohmann::json("absent");
    }
    return nlohmann::json(nullptr);
}

}  // namespace

PluginCommands fs_commands() {
    return {
        {"read_file", read},
        {"read_text_file", read},
        // A board's lock file, removed unless a running process still owns it: "removed", "kept" or "absent".
        {"release_lock", on_path(release_lock)},
        {"write_file", write(false)},
        {"write_text_file", write(true)},
        {"exists", on_path([](const FsContext& ctx, const std::string& p) -> std::expected<nlohmann::json, std::string> {
             auto found = fsplugin::exists(ctx, p);
             if (!found) return std::unexpected(found.error());
             return nlohmann::json(*found);
         })},
        {"stat", on_path([](const FsContext& ctx, const std::string& p) { return fsplugin::stat(ctx, p); })},
        {"read_dir", on_path([](const FsContext& ctx, const std::string& p) { return fsplugin::read_dir(ctx, p); })},
        {"mkdir", recursive(fsplugin::mkdir)},
        {"remove", recursive(fsplugin::remove)},
        {"rename", rename_entry},
        {"copy_file", two_paths("fromPath", "toPath", fsplugin::copy_file)},
        {"watch", [](const Invocation& call, Responder reply, const CallScopes& scopes) {
             watch(call, std::move(reply), scopes.paths);
         }},
        {"unwatch", unscoped(unwatch)},
        // create, open, write, read_text_file_lines(_next): allowed, but nothing in the page uses them.
    };
}

}  // namespace nookpane::shell::plugin_commands
