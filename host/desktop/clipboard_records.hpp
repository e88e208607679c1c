#pragma once
// Records of the clipboard and drop side: the payload of the "nookpane-native-drop" event, emitted to every
// listener of the page. The clipboard commands themselves take and give plain texts, lists and bytes.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nookpane::desktop {

inline constexpr const char* kNativeDropEvent = "nookpane-native-drop";

struct NativeDrop {
    double x = 0;  // drop point in device pixels of the web view
    double y = 0;
    std::vector<std::string> paths;       // local files, in drop order
    std::vector<std::string> imagePaths;  // images written to the temporary folder from dropped image data
    std::vector<std::string> urls;        // web addresses
};

inline nlohmann::ordered_json to_json(const NativeDrop& d) {
    nlohmann::ordered_json j;
    j["x"] = d.x;
    j["y"] = d.y;
    j["paths"] = d.paths;
    j["imagePaths"] = d.imagePaths;
    j["urls"] = d.urls;
    return j;
}

}  // namespace nookpane::desktop
