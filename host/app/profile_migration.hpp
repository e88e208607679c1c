#pragma once

namespace nookpane {

// Carries the former application's profile folder over into this one, once, before the web view exists.
// Never stops start-up; reports on stderr only.
void migrate_profile();

}  // namespace nookpane
