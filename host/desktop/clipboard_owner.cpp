#include "desktop/clipboard_owner.hpp"

namespace nookpane::desktop {

// The clipboard owner arrives with the clipboard commands; until then there is nothing to attach.
std::expected<void, std::string> attach_clipboard_owner(GtkWindow*) { return {}; }

}  // namespace nookpane::desktop
