/*
 * Keeps objects alive in one process-wide table under numbers counted up from 1. add_resource
 * stores an object and returns its number, find_resource hands out shared ownership, and
 * close_resource drops the table's hold.
 */
#include "shell/plugins/resource_table.hpp"

#include <map>

namespace nookpane::shell {
namespace {

struct Table {
    ResourceId next = 1;
    std::map<ResourceId, std::shared_ptr<void>> entries;
};

Table& table() {
    static Table t;
    return t;
}

}  // namespace

ResourceId add_resource(std::shared_ptr<void> resource) {
    Table& t = table();
    ResourceId id = t.next++;
    t.entries.emplace(id, std::move(resource));
    return id;
}

std::shared_ptr<void> find_resource(ResourceId id) {
    auto it = table().entries.find(id);
    // An unknown number gives null. A found object stays alive for its holder even if it is closed
    // meanwhile.
    return it == table().entries.end() ? nullptr : it->second;
}

bool close_resource(ResourceId id) {
    Table& t = table();
    auto it = t.entries.find(id);
    if (it == t.entries.end()) return false;
    auto keep = std::move(it->second);  // destroyed after the entry is gone, in case it closes others
    t.entries.erase(it);
    return true;
}

}  // namespace nookpane::shell
