#pragma once
// File lists on the clipboard as file managers exchange them: "x-special/gnome-copied-files" ("copy" and one
// file URI a line), "text/uri-list" (CRLF-ended URIs, "#" comments) and the bare paths as text. Plain functions;
// no display needed.

#include <string>
#include <string_view>
#include <vector>

namespace nookpane::desktop {

struct CopiedFilesPayloads {
    std::string gnome_copied_files;
    std::string uri_list;
    std::string text;
};

// The three forms of `paths`; a path that is not absolute is left out of the URI forms (it names no file URI).
CopiedFilesPayloads copied_files_payloads(const std::vector<std::string>& paths);

// The local paths of a gnome-copied-files or uri-list text, in order; a leading "copy"/"cut" line, comments,
// blank lines and URIs that name no local file are skipped.
std::vector<std::string> local_paths_from_uri_text(std::string_view text);

// The first `max_units` UTF-16 units' worth of valid UTF-8 `text` (a character never split).
std::string cut_to_utf16_units(std::string_view text, std::size_t max_units);

}  // namespace nookpane::desktop
