#include "app/profile_migration.hpp"

namespace nookpane {

void migrate_profile() {}

}  // namespace nookpane
