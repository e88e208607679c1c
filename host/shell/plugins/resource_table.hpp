#pragma once
// Objects the page holds by number (fs watches, the updater's download): kept alive here until the page
// closes them (plugin:resources|close, or the plug-in's own command such as unwatch). UI thread only, since
// some of them own GObjects.

#include <cstdint>
#include <memory>

namespace nookpane::shell {

using ResourceId = std::uint32_t;

ResourceId add_resource(std::shared_ptr<void> resource);
std::shared_ptr<void> find_resource(ResourceId id);
// False when no resource has that number.
bool close_resource(ResourceId id);

}  // namespace nookpane::shell
