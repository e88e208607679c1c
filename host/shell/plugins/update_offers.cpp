#include "shell/plugins/update_offers.hpp"

namespace nookpane::shell::update {

UpdateOffers::Ticket UpdateOffers::begin_check() { return ++started_; }

std::expected<std::optional<ResourceId>, std::string> UpdateOffers::settle(
    Ticket ticket, std::shared_ptr<const UpdateRelease> release) {
    // The page runs one check at a time and starts the next only once it has given up on the last.
    if (ticket != started_) return std::unexpected("check: a newer update check has started");
    for (const auto& [id, offer] : offers_)
        if (!offer.expired()) close_resource(id);
    offers_.clear();
    if (!release) return std::nullopt;
    const ResourceId id = add_resource(std::const_pointer_cast<UpdateRelease>(release));
    offers_.emplace(id, release);
    return id;
}

std::shared_ptr<const UpdateRelease> UpdateOffers::find(ResourceId id) const {
    auto it = offers_.find(id);
    return it == offers_.end() ? nullptr : it->second.lock();
}

}  // namespace nookpane::shell::update
