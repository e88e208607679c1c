/*
 * Owns the GTK clipboard for the app. Text, file lists and finished PNGs go there in full through
 * HeldData. A claimed image is only announced as PNG and BMP targets, and is rendered on request
 * by blocking in ClipboardClaim::wait while pumping the main loop until the page submits. Reads
 * hop from worker threads to the UI thread through ask_ui_thread and a promise. Owner tracks the
 * window, whether a render is waiting, a pending clear, and which claim the clipboard still
 * announces. attach_clipboard_owner must run before any claim, and window destruction or a page
 * reload abandons an open claim.
 */
#include "desktop/clipboard_owner.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>

#include "desktop/clipboard_claim.hpp"
#include "desktop/clipboard_files.hpp"
#include "desktop/dib_png.hpp"
#include "imaging/png_codec.hpp"
#include "shell/bridge.hpp"

namespace nookpane::desktop {

namespace {

using namespace std::chrono_literals;

// A paste waits in steps this long, serving up to this many of the window's own events between steps.
constexpr auto kRenderStep = 20ms;
// At most 32 events per step, so one pump cannot run on indefinitely while the loop stays busy.
constexpr int kPumpBatch = 32;
// Longest a paste waits for the page's picture before the claim is given up.
constexpr auto kRenderDeadline = 60s;

// Text is cut after this many UTF-16 units, so one paste can never hand the page an unbounded string.
constexpr std::size_t kMaxTextUnits = 10'000'001;

constexpr const char* kPngTarget = "image/png";
constexpr const char* kBmpTarget = "image/bmp";
constexpr const char* kGnomeFilesTarget = "x-special/gnome-copied-files";
constexpr const char* kUriListTarget = "text/uri-list";
constexpr const char* kUtf8Target = "UTF8_STRING";

// GTK hands these back in the get callbacks to pick which form to serve; numbering starts at 1.
enum TargetInfo : guint { kInfoPng = 1, kInfoBmp, kInfoGnomeFiles, kInfoUriList, kInfoText };

// window, rendering and clear_pending are atomics, so they may be read outside the UI thread;
// installed is not.
struct Owner {
    std::atomic<GtkWindow*> window{nullptr};
    std::atomic<bool> rendering{false};
    std::atomic<bool> clear_pending{false};
    // The claim whose announcement the clipboard holds; 0 once anything else replaced it. UI thread only.
    std::uint64_t installed = 0;
};

Owner& owner() {
    static Owner o;
    return o;
}

ClipboardClaim& claim() {
    static ClipboardClaim c;
    return c;
}

GtkClipboard* board_clipboard() {
    GdkDisplay* display = gdk_display_get_default();
    return display ? gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD) : nullptr;
}

// The generation rides in GTK's user-data pointer as an integer, with no allocation; generation_of
// reverses the cast.
gpointer generation_data(std::uint64_t generation) { return reinterpret_cast<gpointer>(static_cast<std::uintptr_t>(generation)); }
std::uint64_t generation_of(gpointer data) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data)); }

void set_bytes(GtkSelectionData* data, std::span<const std::uint8_t> bytes) {
    // Format 8 means byte-sized units, stored under the target that was requested.
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, bytes.data(), static_cast<gint>(bytes.size()));
}

void serve_picture(GtkSelectionData* data, guint info, const ClaimedPicture& picture) {
    // PNG requests get the stored bytes; BMP requests wrap the stored DIB as a BMP file each time.
    // Any other info serves nothing.
    if (info == kInfoPng) set_bytes(data, picture.png);
    else if (info == kInfoBmp) set_bytes(data, dib_to_bmp_file(picture.dib));
}

// Empties the clipboard when it still holds a claim's announcement; never someone else's data, nor text or
// files this window copied after the claim.
void clear_owned_clipboard() {
    // installed is 0 once on_claim_clear has run for the announced claim, so data installed since
    // is never cleared here.
    if (owner().installed == 0) return;
    if (GtkClipboard* clipboard = board_clipboard()) gtk_clipboard_clear(clipboard);
}

void post_clear() {
    g_idle_add(
        [](gpointer) -> gboolean {
            // exchange resets the flag, so several posts clear only once. A render that began in
            // the meantime keeps the clipboard, and it posts its own clear if it fails.
            if (owner().clear_pending.exchange(false) && !owner().rendering) clear_owned_clipboard();
            return G_SOURCE_REMOVE;
        },
        nullptr);
}

void pump_own_events() {
    // With FALSE the iteration never blocks, and it returns FALSE when nothing was dispatched,
    // which ends the batch early.
    for (int i = 0; i < kPumpBatch && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// The delayed render: a program asks for the announced image while the page may still be drawing it.
void on_claim_get(GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
    Owner& o = owner();
    // A request that arrives while a render waits (through the pump) is refused rather than nested.
    if (o.rendering.exchange(true)) return;
    if (auto picture = claim().wait(pump_own_events, kRenderStep, kRenderDeadline)) serve_picture(data, info, *picture);
    else o.clear_pending = true;
    o.rendering = false;
    if (o.clear_pending) post_clear();
}

void on_claim_clear(GtkClipboard*, gpointer data) {
    // GTK calls this when the announcement is replaced or cleared. Only the generation still
    // installed resets installed, so a stale clear of an older claim leaves a newer claim
    // recorded.
    const std::uint64_t generation = generation_of(data);
    claim().lost(generation);
    if (owner().installed == generation) owner().installed = 0;
}

// Data the window put on the clipboard in full (files, an image), kept until the clipboard lets go of it.
struct HeldData {
    CopiedFilesPayloads files;
    ClaimedPicture picture;
};

void on_held_get(GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
    // user is the HeldData given to gtk_clipboard_set_with_data; it lives until on_held_clear.
    const auto* held = static_cast<const HeldData*>(user);
    auto text = [&](const std::string& s) {
        set_bytes(data, std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    };
    switch (info) {
        case kInfoPng:
        case kInfoBmp: serve_picture(data, info, held->picture); break;
        case kInfoGnomeFiles: text(held->files.gnome_copied_files); break;
        case kInfoUriList: text(held->files.uri_list); break;
        // Text targets go through gtk_selection_data_set_text, so GTK converts to whichever text
        // target was asked for.
        case kInfoText: gtk_selection_data_set_text(data, held->files.text.c_str(), static_cast<gint>(held->files.text.size())); break;
        default: break;
    }
}

// Frees the HeldData that hold() handed over, once GTK lets go of it.
void on_held_clear(GtkClipboard*, gpointer user) { delete static_cast<HeldData*>(user); }

std::expected<void, std::string> hold(std::span<const GtkTargetEntry> targets, std::unique_ptr<HeldData> data) {
    GtkClipboard* clipboard = board_clipboard();
    if (!clipboard) return std::unexpected("no display for the clipboard");
    // On failure the unique_ptr still owns the data and frees it on return.
    if (!gtk_clipboard_set_with_data(clipboard, targets.data(), static_cast<guint>(targets.size()), on_held_get,
                                     on_held_clear, data.get())) {
        return std::unexpected("setting the clipboard failed");
    }
    data.release();  // the clipboard's now; on_held_clear frees it
    return {};
}

// The cast only matches GtkTargetEntry's non-const field; flags are 0.
GtkTargetEntry target(const char* name, guint info) { return GtkTargetEntry{const_cast<gchar*>(name), 0, info}; }

// Runs `start` on the UI thread and waits on this (worker) thread for the answer it gives through `done`.
template <class T>
T ask_ui_thread(std::function<void(std::function<void(T)>)> start) {
    // The promise is shared so that the copies of done held by GTK callbacks keep it alive.
    auto promise = std::make_shared<std::promise<T>>();
    auto answer = promise->get_future();
    shell::run_on_ui_thread([start = std::move(start), promise] {
        // once makes a second call of done a no-op, since a second set_value would throw.
        auto once = std::make_shared<std::atomic<bool>>(false);
        start([promise, once](T value) {
            if (!once->exchange(true)) promise->set_value(std::move(value));
        });
    });
    return answer.get();
}

using Done = std::function<void(std::vector<std::uint8_t>)>;

// The clipboard's data for `target_name`; empty when it offers none.
std::vector<std::uint8_t> read_target(const char* target_name) {
    return ask_ui_thread<std::vector<std::uint8_t>>([target_name](Done done) {
        GtkClipboard* clipboard = board_clipboard();
        // Without a display the answer is empty at once.
        if (!clipboard) return done({});
        gtk_clipboard_request_contents(
            clipboard, gdk_atom_intern_static_string(target_name),
            [](GtkClipboard*, GtkSelectionData* data, gpointer user) {
                // Takes back the heap-allocated Done created below, so it is freed after this one
                // call.
                std::unique_ptr<Done> done(static_cast<Done*>(user));
                std::vector<std::uint8_t> bytes;
                // A null reply or a non-positive length (target not offered) yields empty bytes.
                const gint length = data ? gtk_selection_data_get_length(data) : -1;
                if (length > 0) {
                    const guchar* raw = gtk_selection_data_get_data(data);
                    bytes.assign(raw, raw + length);
                }
                (*done)(std::move(bytes));
            },
            new Done(std::move(done)));
    });
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::expected<void, std::string> attach_clipboard_owner(GtkWindow* window, WebKitWebView* web_view) {
    if (!window) return std::unexpected("no main window");
    owner().window = window;
    // Clearing the window makes later claims fail; abandon releases a claim still waiting for its
    // picture.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
        owner().window = nullptr;
        claim().abandon();
    }), nullptr);
    if (web_view) {
        g_signal_connect(web_view, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer) { claim().abandon(); }),
                         nullptr);
        g_signal_connect(web_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
            // A new load means the page that would submit is gone; a Delivered claim keeps its
            // picture, because abandon only releases Claimed ones.
            if (event == WEBKIT_LOAD_STARTED) claim().abandon();
        }), nullptr);
    }
    return {};
}

std::expected<std::uint64_t, std::string> claim_clipboard_image() {
    if (!owner().window) return std::unexpected("clipboard owner not attached");
    GtkClipboard* clipboard = board_clipboard();
    if (!clipboard) return std::unexpected("clipboard owner not attached");
    // begin runs before the announcement so that it carries the new generation.
    const std::uint64_t generation = claim().begin();
    // Replacing earlier data calls its clear function: for an earlier claim that names an older generation and
    // changes nothing, so a new claim is never released by its own announcement.
    const GtkTargetEntry targets[] = {target(kPngTarget, kInfoPng), target(kBmpTarget, kInfoBmp)};
    if (!gtk_clipboard_set_with_data(clipboard, targets, 2, on_claim_get, on_claim_clear, generation_data(generation))) {
        // Releases the claim so it does not stay Claimed with no announcement behind it.
        claim().fail(generation);
        return std::unexpected("announcing the clipboard image failed");
    }
    // Recorded only after success, so clear_owned_clipboard acts only on a live announcement.
    owner().installed = generation;
    return generation;
}

std::expected<void, std::string> deliver_clipboard_png(std::uint64_t generation, std::span<const std::uint8_t> png) {
    if (png.empty()) return std::unexpected("empty png");
    // Checked before the PNG-to-DIB conversion so a stale submit costs no decode; deliver checks
    // again under the lock, since the claim can change in between.
    if (!claim().awaiting(generation)) return std::unexpected(kClaimNotActive);
    auto dib = png_to_dib(png);
    if (!dib) return std::unexpected(dib.error());
    return claim().deliver(generation, ClaimedPicture{std::vector<std::uint8_t>(png.begin(), png.end()), std::move(*dib)});
}

std::expected<void, std::string> cancel_clipboard_image(std::uint64_t generation) {
    if (auto cancelled = claim().cancel(generation); !cancelled) return cancelled;
    // The render's wait wakes on the cancel and posts the clear itself once the get callback is
    // done.
    if (owner().rendering) {
        owner().clear_pending = true;  // the waiting render ends and posts the clear
    } else {
        clear_owned_clipboard();
    }
    return {};
}

std::expected<void, std::string> set_clipboard_text(const std::string& text) {
    GtkClipboard* clipboard = board_clipboard();
    if (!clipboard) return std::unexpected("no display for the clipboard");
    // Installing text replaces any claim or held data, firing that data's clear callback.
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
    return {};
}

std::expected<void, std::string> set_clipboard_files(const std::vector<std::string>& paths) {
    // An empty list is refused rather than clearing the clipboard.
    if (paths.empty()) return std::unexpected("no paths");
    auto data = std::make_unique<HeldData>();
    data->files = copied_files_payloads(paths);
    const GtkTargetEntry targets[] = {target(kGnomeFilesTarget, kInfoGnomeFiles), target(kUriListTarget, kInfoUriList),
                                      target(kUtf8Target, kInfoText), target("text/plain;charset=utf-8", kInfoText)};
    return hold(targets, std::move(data));
}

std::expected<void, std::string> set_clipboard_png(std::span<const std::uint8_t> png) {
    if (png.empty()) return std::unexpected("empty png");
    auto dib = png_to_dib(png);
    if (!dib) return std::unexpected(dib.error());
    auto data = std::make_unique<HeldData>();
    data->picture = ClaimedPicture{std::vector<std::uint8_t>(png.begin(), png.end()), std::move(*dib)};
    const GtkTargetEntry targets[] = {target(kPngTarget, kInfoPng), target(kBmpTarget, kInfoBmp)};
    return hold(targets, std::move(data));
}

std::expected<std::string, std::string> get_clipboard_text() {
    using TextDone = std::function<void(std::string)>;
    std::string text = ask_ui_thread<std::string>([](TextDone done) {
        GtkClipboard* clipboard = board_clipboard();
        if (!clipboard) return done({});
        gtk_clipboard_request_text(
            clipboard,
            [](GtkClipboard*, const gchar* text, gpointer user) {
                std::unique_ptr<TextDone> done(static_cast<TextDone*>(user));
                (*done)(text ? std::string(text) : std::string());
            },
            new TextDone(std::move(done)));
    });
    // Invalid UTF-8 is replaced first, because cut_to_utf16_units assumes valid input.
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    std::string out = cut_to_utf16_units(valid, kMaxTextUnits);
    g_free(valid);
    return out;
}

std::expected<std::vector<std::string>, std::string> get_clipboard_files() {
    // gnome-copied-files first; uri-list is read only when that gave no local paths.
    auto paths = local_paths_from_uri_text(as_text(read_target(kGnomeFilesTarget)));
    if (paths.empty()) paths = local_paths_from_uri_text(as_text(read_target(kUriListTarget)));
    return paths;
}

std::expected<std::vector<std::uint8_t>, std::string> read_clipboard_png() {
    auto png = read_target(kPngTarget);
    // The PNG target counts only when it has more than 8 bytes and a PNG signature; otherwise the
    // BMP target is tried.
    if (png.size() > 8 && imaging::is_png(png)) return png;
    const auto bmp = read_target(kBmpTarget);
    const auto dib = bmp_file_dib(bmp);
    if (dib.size() > 40) {
        if (auto converted = dib_to_png(dib)) return std::move(*converted);
    }
    // No usable image is an empty vector, not an error.
    return std::vector<std::uint8_t>{};
}

}  // namespace nookpane::desktop
