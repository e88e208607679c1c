// The app-scheme side of local file addresses: plans the response, then hands WebKit a stream of the file or
// of the range read on a worker.

#include <fcntl.h>
#include <cerrno>
#include <unistd.h>

#include <memory>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include "config/capabilities.hpp"
#include "shell/plugins/local_file.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/bridge_transport.hpp"
#include "shell/owners.hpp"
#include "shell/shell.hpp"

namespace nookpane::shell {
namespace {

// Only the fs plug-in's global scope applies: a file address names no command with a scope of its own.
fsplugin::FsContext global_fs_context() {
    // Looks up the capabilities' global scopes under "fs"; when there is no such entry, an empty
    // ScopeRules goes to call_scopes, so the paths context is built from no rules at all.
    const auto& scopes = app_context().capabilities.global_scopes;
    auto it = scopes.find("fs");
    return plugin_commands::call_scopes(it == scopes.end() ? config::ScopeRules{} : it->second).paths;
}

// `stream` is the file's or the range's bytes; without one the plan's own body is sent.
void finish(WebKitURISchemeRequest* request, const LocalFileResponse& plan, GObjectPtr<GInputStream> stream,
            gint64 length) {
    // A null stream means a plan-only answer. Its body text is copied with g_memdup2 into a memory
    // stream that frees the copy with g_free, so the plan may go away before WebKit reads the
    // body.
    const bool streamed = stream != nullptr;
    GObjectPtr<GInputStream> body = streamed ? std::move(stream)
                                             : GObjectPtr<GInputStream>(g_memory_input_stream_new_from_data(
                                                   g_memdup2(plan.body.data(), plan.body.size()),
                                                   static_cast<gssize>(plan.body.size()), g_free));
    // WebKit is given the streamed length for a file or range, and the body's byte count
    // otherwise; for example, fail(request, 404, "x") gives a length of 1.
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(body.get(), streamed ? length : static_cast<gint64>(plan.body.size())));
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(plan.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), plan.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", plan.content_type.c_str());
    // Content-Length is added only for streams. The plan's own headers, such as Content-Range,
    // follow the type and length.
    if (streamed) soup_message_headers_append(headers, "Content-Length", std::to_string(length).c_str());
    for (const auto& [name, value] : plan.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Builds a plan with no file, so finish sends `text` as a UTF-8 plain-text body with the given
// status.
void fail(WebKitURISchemeRequest* request, int status, std::string text) {
    LocalFileResponse plan;
    plan.status = status;
    plan.body = std::move(text);
    plan.content_type = "text/plain; charset=utf-8";
    finish(request, plan, nullptr, 0);
}

}  // namespace

void serve_local_file_request(WebKitURISchemeRequest* request) {
    std::string_view path = webkit_uri_scheme_request_get_path(request);
    // The route is checked before the token, so a path outside the route gets 404 whatever its
    // query holds.
    if (!path.starts_with(kLocalFileRoute)) return fail(request, 404, "not a file address");
    path.remove_prefix(kLocalFileRoute.size());
    // The token is taken from the full URI, because the path returned above carries no query.
    if (!transport::token_matches(file_address_token(webkit_uri_scheme_request_get_uri(request)),
                                  transport::launch_token()))
        return fail(request, 403, "file address without a valid token");

    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    // A request with no headers, or with no Range header, passes nullopt, which asks the plan for
    // the whole file.
    const char* range = headers ? soup_message_headers_get_one(headers, "Range") : nullptr;
    LocalFileResponse plan =
        plan_local_file_response(path, range ? std::optional<std::string_view>(range) : std::nullopt, global_fs_context());
    // An empty file marks an answer planned without reading. Its status and body are sent as they
    // stand, and only the type is forced to plain text.
    if (plan.file.empty()) {
        plan.content_type = "text/plain; charset=utf-8";
        return finish(request, plan, nullptr, 0);
    }

    // Status 200 is the whole file: GIO opens it and WebKit reads the stream as it needs, with
    // plan.length as its size. Any other status with a file is taken as a range.
    if (plan.status == 200) {
        GObjectPtr<GFile> file(g_file_new_for_path(plan.file.c_str()));
        GErrorSlot error;
        GObjectPtr<GInputStream> stream(G_INPUT_STREAM(g_file_read(file.get(), nullptr, error.out())));
        if (!stream) return fail(request, 404, std::string("file not readable: ") + (error ? error.message() : "cannot open"));
        return finish(request, plan, std::move(stream), static_cast<gint64>(plan.length));
    }

    // A range: read on a worker, answer on the UI thread.
    g_object_ref(request);
    // The request got an extra reference just above, so it outlives this handler while the worker
    // reads. The plan moves into the closure because this function returns at once.
    run_blocking([request, plan = std::move(plan)]() mutable {
        // The buffer is shared so that the UI-thread closure, and later the GBytes, can hold it
        // without a copy.
        auto bytes = std::make_shared<std::vector<std::uint8_t>>(plan.length);
        std::string error;
        UniqueFd fd(::open(plan.file.c_str(), O_RDONLY | O_CLOEXEC));
        std::size_t done = 0;
        if (!fd) error = "file not readable";
        // pread reads at an absolute offset. The loop retries on EINTR and continues after a short
        // read, and it stops at end of file (0) or on an error, leaving `done` short.
        while (fd && done < bytes->size()) {
            ssize_t n = ::pread(fd.get(), bytes->data() + done, bytes->size() - done,
                                static_cast<off_t>(plan.offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // For example, if 1 MiB was planned but only 300 KiB remain past the offset, the buffer
        // shrinks to 300 KiB.
        bytes->resize(done);
        run_on_ui_thread([request, plan = std::move(plan), bytes, error]() mutable {
            // Released here, on the UI thread, where WebKit's objects live.
            GObjectPtr<WebKitURISchemeRequest> held(request);
            // An open failure reports its own text. An empty read means the file now ends at or
            // before the offset.
            if (!error.empty() || bytes->empty())
                return fail(request, 404, error.empty() ? "file changed while reading" : error);
            gint64 length = static_cast<gint64>(bytes->size());
            if (static_cast<std::uint64_t>(length) != plan.length) {
                // The file shrank since it was measured: describe what is sent.
                for (auto& [name, value] : plan.headers)
                    if (name == "Content-Range") {
                        // Keeps the slash and the total. For example, "bytes 100-199/1000" with 50
                        // bytes read becomes "bytes 100-149/1000".
                        std::string total = value.substr(value.find('/'));
                        value = "bytes " + std::to_string(plan.offset) + "-" +
                                std::to_string(plan.offset + bytes->size() - 1) + total;
                    }
            }
            // The stream keeps the bytes alive as long as WebKit reads from it.
            auto* kept = new std::shared_ptr<std::vector<std::uint8_t>>(bytes);
            // The GBytes points into the vector without copying. Its free function deletes the
            // heap shared_ptr `kept`, which drops that reference once the GBytes is released.
            GBytesPtr data(g_bytes_new_with_free_func(
                bytes->data(), bytes->size(),
                [](gpointer p) { delete static_cast<std::shared_ptr<std::vector<std::uint8_t>>*>(p); }, kept));
            // The length is the count actually read, which matches the rewritten Content-Range.
            finish(request, plan, GObjectPtr<GInputStream>(g_memory_input_stream_new_from_bytes(data.get())), length);
        });
    });
}

}  // namespace nookpane::shell
