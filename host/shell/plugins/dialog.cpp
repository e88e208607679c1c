// The dialog plug-in: native open and save choosers and message boxes, answered when the user is done (the
// UI thread keeps running meanwhile). Every picked file or folder widens the fs scope for the rest of the run.
//
// open {multiple?, directory?, filters? [{name, extensions}], defaultPath?, title?} → path | [paths] | null
// save {defaultPath?, filters?, title?} → path | null
// message {message, title?, kind? "info"|"warning"|"error", buttons? "ok"|"okCancel"|"yesNo"} → true for OK/Yes
// automation_answer {answer: path | null} → null: only under the end-to-end harness, the next open or save is
//   answered with this instead of showing a chooser (native choosers cannot be driven from WebDriver); the answer
//   takes the same road as the user's pick, scope included.

#include <gtk/gtk.h>

#include <deque>
#include <filesystem>

#include "shell/owners.hpp"
#include "shell/plugins/args.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/shell.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

namespace a = plugin_args;

// Carries the reply and the chosen mode from chooser to on_chooser_response. It lives on the heap
// and is deleted by the signal's destroy notify.
struct PendingChooser {
    Responder reply;
    bool multiple = false;
    bool directory = false;
    bool save = false;
};

// "png" → "*.[pP][nN][gG]": extensions match whatever their case, as users expect from file dialogs.
std::optional<std::string> extension_pattern(const std::string& extension) {
    // "*" alone stays a match-all. Any other wildcard, bracket or slash drops the extension, so a
    // name cannot change the pattern's meaning. For example, "tar.gz" gives
    // "*.[tT][aA][rR].[gG][zZ]".
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (char c : extension) {
        if (c == '*' || c == '?' || c == '[' || c == ']' || c == '/') return std::nullopt;
        if (g_ascii_isalpha(c)) {
            pattern += '[';
            pattern += g_ascii_tolower(c);
            pattern += g_ascii_toupper(c);
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern;
}

// A malformed list or record rejects the whole call. Extensions that are not strings are skipped,
// and a filter left with no patterns is still added.
std::expected<void, std::string> add_filters(GtkFileChooser* chooser, const Invocation& call) {
    const nlohmann::json* filters = a::find(call, "filters");
    if (!filters) return {};
    if (!filters->is_array()) return std::unexpected(a::invalid(call, "filters", "expected a list of filters"));
    for (const auto& item : *filters) {
        if (!item.is_object() || !item.value("name", nlohmann::json()).is_string() ||
            !item.value("extensions", nlohmann::json()).is_array())
            return std::unexpected(a::invalid(call, "filters", "expected {name, extensions} records"));
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, item["name"].get<std::string>().c_str());
        for (const auto& ext : item["extensions"]) {
            if (!ext.is_string()) continue;
            if (auto pattern = extension_pattern(ext.get<std::string>())) gtk_file_filter_add_pattern(filter, pattern->c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
    }
    return {};
}

// An existing directory becomes the starting folder. Otherwise the parent folder is used when it
// exists, and a save also prefills the name. For example, saving "/home/u/board.json" starts in
// "/home/u" with "board.json" filled in. Filesystem errors land in ec and just read as "not a
// directory".
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool save) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
        return;
    }
    std::filesystem::path p(path);
    if (p.has_parent_path() && std::filesystem::is_directory(p.parent_path(), ec))
        gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
    if (save && p.has_filename()) gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
}

// Takes ownership of a GLib-allocated string: it is copied, then freed by GCharPtr. A null string
// gives "".
std::string take_string(char* raw) {
    GCharPtr owned(raw);
    std::string out = raw ? raw : "";
    return out;
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    GObjectPtr<GtkNativeDialog> owned(dialog);  // the reference kept while the dialog was shown
    auto* pending = static_cast<PendingChooser*>(data);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // Cancel, closing the window and every other non-accept response all answer null.
    if (response != GTK_RESPONSE_ACCEPT) {
        pending->reply.resolve(nlohmann::json(nullptr));
    } else if (pending->multiple) {
        nlohmann::json paths = nlohmann::json::array();
        // The caller owns both the list and each string: take_string frees the strings and
        // g_slist_free frees the list.
        GSList* files = gtk_file_chooser_get_filenames(chooser);
        for (GSList* it = files; it; it = it->next) {
            std::string path = take_string(static_cast<char*>(it->data));
            // The scope is widened before the reply, so the page can use the path as soon as it
            // gets it.
            allow_picked_path(path, pending->directory);
            paths.push_back(path);
        }
        g_slist_free(files);
        pending->reply.resolve(paths);
    } else {
        std::string path = take_string(gtk_file_chooser_get_filename(chooser));
        // An accepted chooser with no filename answers null, as Cancel does.
        if (path.empty()) {
            pending->reply.resolve(nlohmann::json(nullptr));
        } else {
            allow_picked_path(path, pending->directory);
            pending->reply.resolve(nlohmann::json(path));
        }
    }
}

// Answers queued by the harness, oldest first. UI thread only.
std::deque<nlohmann::json>& automation_answers() {
    static std::deque<nlohmann::json> answers;
    return answers;
}

void queue_automation_answer(const Invocation& call, Responder reply) {
    if (!under_automation()) return reply.reject("dialog automation answers are only taken under automation");
    // A null or absent answer is the user pressing Cancel.
    const nlohmann::json* answer = a::find(call, "answer");
    // Only a non-empty string or null is queued, which is what lets answer_from_automation call
    // get<std::string> without a type check.
    if (answer && !(answer->is_string() && !answer->get<std::string>().empty()))
        return reply.reject(a::invalid(call, "answer", "expected a path or null"));
    automation_answers().push_back(answer ? *answer : nlohmann::json(nullptr));
    reply.resolve(nlohmann::json(nullptr));
}

// The harness's queued answer in place of the chooser, given as the user's pick would be; false when none waits.
bool answer_from_automation(const Responder& reply, bool multiple, bool directory) {
    // Outside automation the queue is never consulted. Inside it, each queued answer serves
    // exactly one open or save, in order.
    if (!under_automation() || automation_answers().empty()) return false;
    nlohmann::json answer = automation_answers().front();
    automation_answers().pop_front();
    if (answer.is_null()) {
        reply.resolve(nlohmann::json(nullptr));
        return true;
    }
    std::string path = answer.get<std::string>();
    allow_picked_path(path, directory);
    // With multiple, the single path is wrapped in a one-element array, the same shape a real
    // chooser gives.
    reply.resolve(multiple ? nlohmann::json::array({path}) : nlohmann::json(path));
    return true;
}

void chooser(const Invocation& call, Responder reply, bool save) {
    auto multiple = a::flag(call, "multiple", false);
    auto directory = a::flag(call, "directory", false);
    auto title = a::optional_string(call, "title");
    auto default_path = a::optional_string(call, "defaultPath");
    // All four arguments are read before any is used. The first failure, in this order, is the one
    // rejected. multiple and directory are read for save as well but ignored there.
    for (const std::string* error : {multiple ? nullptr : &multiple.error(), directory ? nullptr : &directory.error(),
                                     title ? nullptr : &title.error(), default_path ? nullptr : &default_path.error()})
        if (error) return reply.reject(*error);

    // A queued answer comes after argument checks but before filters are read or any dialog is
    // built.
    if (answer_from_automation(reply, !save && *multiple, !save && *directory)) return;

    // save takes precedence over directory.
    GtkFileChooserAction action = save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : *directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                               : GTK_FILE_CHOOSER_ACTION_OPEN;
    // A call without a window label is parented to "main".
    GtkWindow* parent = window_by_label(call.window_label.empty() ? "main" : call.window_label);
    GObjectPtr<GtkFileChooserNative> owned(
        gtk_file_chooser_native_new(title->value_or("").c_str(), parent, action, nullptr, nullptr));
    GtkFileChooserNative* dialog = owned.get();
    GtkFileChooser* file_chooser = GTK_FILE_CHOOSER(dialog);
    // Local-only makes every pick a filename rather than a URI.
    gtk_file_chooser_set_local_only(file_chooser, TRUE);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(file_chooser, TRUE);
    if (!save) gtk_file_chooser_set_select_multiple(file_chooser, *multiple);
    // A bad filter list rejects here, and owned then drops the only reference, so no dialog is
    // ever shown.
    if (auto added = add_filters(file_chooser, call); !added) return reply.reject(added.error());
    if (*default_path && !(*default_path)->empty()) apply_default_path(file_chooser, **default_path, save);

    auto* pending = new PendingChooser{std::move(reply), !save && *multiple, !save && *directory, save};
    // The destroy notify deletes pending, and the Responder moved into it, once the handler is
    // disconnected, at the latest when the dialog is finalized.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_chooser_response), pending,
                          [](gpointer data, GClosure*) { delete static_cast<PendingChooser*>(data); },
                          GConnectFlags(0));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    // The reference passes to on_chooser_response, which adopts it. Without release, the dialog
    // would be unreferenced on return while still showing.
    owned.release();  // given back by on_chooser_response
}

// OK and Yes give true; Cancel, No and closing the box give false. Destroying the widget later
// lets the destroy notify free the Responder.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* reply = static_cast<Responder*>(data);
    reply->resolve(nlohmann::json(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES));
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void message(const Invocation& call, Responder reply) {
    auto text = a::string(call, "message");
    auto title = a::optional_string(call, "title");
    auto kind = a::optional_string(call, "kind");
    auto buttons = a::optional_string(call, "buttons");
    for (const std::string* error : {text ? nullptr : &text.error(), title ? nullptr : &title.error(),
                                     kind ? nullptr : &kind.error(), buttons ? nullptr : &buttons.error()})
        if (error) return reply.reject(*error);

    std::string k = kind->value_or("info"), b = buttons->value_or("ok");
    // The type is picked before kind is validated, but an unknown kind is rejected before the type
    // is used.
    GtkMessageType type = k == "warning" ? GTK_MESSAGE_WARNING : k == "error" ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
    if (k != "info" && k != "warning" && k != "error")
        return reply.reject(a::invalid(call, "kind", "expected \"info\", \"warning\" or \"error\""));
    GtkButtonsType button_set = b == "okCancel" ? GTK_BUTTONS_OK_CANCEL : b == "yesNo" ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK;
    if (b != "ok" && b != "okCancel" && b != "yesNo")
        return reply.reject(a::invalid(call, "buttons", "expected \"ok\", \"okCancel\" or \"yesNo\""));

    GtkWindow* parent = window_by_label(call.window_label.empty() ? "main" : call.window_label);
    // The "%s" format shows the message literally, even if it contains percent signs.
    GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), type,
                                               button_set, "%s", text->c_str());
    if (*title) gtk_window_set_title(GTK_WINDOW(dialog), (*title)->c_str());
    // The heap Responder belongs to the signal closure and is deleted with it.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response), new Responder(std::move(reply)),
                          [](gpointer data, GClosure*) { delete static_cast<Responder*>(data); }, GConnectFlags(0));
    gtk_widget_show(dialog);
}

}  // namespace

// Every command is registered through unscoped.
PluginCommands dialog_commands() {
    return {
        {"open", unscoped([](const Invocation& call, Responder reply) { chooser(call, std::move(reply), false); })},
        {"save", unscoped([](const Invocation& call, Responder reply) { chooser(call, std::move(reply), true); })},
        {"message", unscoped(message)},
        {"automation_answer", unscoped(queue_automation_answer)},
    };
}

}  // namespace nookpane::shell::plugin_commands
