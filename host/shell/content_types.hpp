#pragma once
// The one table of content types by file extension, for the page's embedded files and for local files served
// to the page.

#include <optional>
#include <string_view>

namespace nookpane::shell {

// The type of the last name's extension in `path` (case ignored), or nothing for a name without one or an
// extension not in the table.
std::optional<std::string_view> content_type_by_extension(std::string_view path);

// True for media the page may only display (images other than SVG, audio, video, PDF): never markup, styles,
// scripts or code that would run with the program's origin.
bool is_passive_media_type(std::string_view type);

}  // namespace nookpane::shell
