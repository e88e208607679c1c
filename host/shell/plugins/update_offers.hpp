#pragma once
// The update offers the page holds by number in the resource table. The page gives up on a check after its own
// time limit, yet the feed's answer may still come; an offer made from it would stay in the table with nobody to
// close it. So only the newest check's offer is kept: its answer drops the offers of earlier checks, and the
// answer of a check that is no longer the newest makes no offer. UI thread only, like the resource table.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "shell/plugins/resource_table.hpp"
#include "shell/plugins/update_feed.hpp"

namespace nookpane::shell::update {

class UpdateOffers {
public:
    using Ticket = std::uint64_t;

    // Called as a check starts; its answer is settled with the ticket.
    Ticket begin_check();

    // A check's answer, `release` null when there is no update: the new offer's number (none without an update),
    // or an error when a newer check has started since.
    std::expected<std::optional<ResourceId>, std::string> settle(Ticket ticket,
                                                                  std::shared_ptr<const UpdateRelease> release);

    // The offer with that number, unless it was closed or dropped.
    std::shared_ptr<const UpdateRelease> find(ResourceId id) const;

private:
    Ticket started_ = 0;
    std::map<ResourceId, std::weak_ptr<const UpdateRelease>> offers_;
};

}  // namespace nookpane::shell::update
