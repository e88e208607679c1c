// Process entry. The command line is not interpreted: no file named there is opened.
#include <cstdio>

#include "app/run_app.hpp"

int main() {
    auto started = nookpane::run_app();
    if (started) return 0;
    return nookpane::report_startup_failure(started.error(), stderr);
}
