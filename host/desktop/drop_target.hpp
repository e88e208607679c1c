#pragma once

#include <expected>
#include <string>

#include <webkit2/webkit2.h>

namespace nookpane::desktop {

// Makes the web view the target of drops from other programs. Called once by the main window's setup hook; the
// error is reported there and never stops start-up.
std::expected<void, std::string> attach_drop_target(WebKitWebView* web_view);

}  // namespace nookpane::desktop
