#include "desktop/drop_target.hpp"

namespace nookpane::desktop {

// The drop target arrives with the drop handling; until then there is nothing to attach.
std::expected<void, std::string> attach_drop_target(WebKitWebView*) { return {}; }

}  // namespace nookpane::desktop
