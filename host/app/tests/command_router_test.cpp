#include <gtest/gtest.h>

#include "app/command_router.hpp"

using namespace nookpane;

namespace {

struct Routed {
    int answers = 0;
    std::string error;
    bool plugin_called = false;
    config::ScopeRules scopes;
};

Routed route(const app::CommandRouter& router, std::string key, std::string label = "main",
             std::string origin = "nookpane://localhost", bool plugin_knows = true) {
    Routed r;
    shell::Invocation call;
    call.key = std::move(key);
    call.window_label = std::move(label);
    call.origin = std::move(origin);
    app::route_command(
        router, std::move(call),
        [&r](app::Outcome o) {
            ++r.answers;
            if (!o) r.error = o.error();
        },
        [&r, plugin_knows](const shell::Invocation&, const config::ScopeRules& scopes) {
            r.plugin_called = true;
            r.scopes = scopes;
            return plugin_knows;
        });
    return r;
}

app::CommandRouter make_router() {
    app::CommandRouter router{config::build_capability_tables(), {}, {}};
    router.runtime.run_blocking = [](std::function<void()> job) { job(); };
    router.bodies.install_kind = [] { return std::string("portable"); };
    return router;
}

TEST(CommandRouter, CheckComesBeforeAnyHandler) {
    const auto router = make_router();
    struct Case {
        std::string key, label, origin, error;
        bool plugin_called;
    };
    const std::string local = "nookpane://localhost";
    const std::vector<Case> cases = {
        {"install_kind", "main", local, "", false},
        {"install_kind", "other", local, "Command install_kind not allowed by ACL", false},
        {"install_kind", "main", "https://x.example", "Command install_kind not allowed by ACL", false},
        {"board_zip_index", "main", local, "command board_zip_index missing required key path", false},
        {"plugin:window|maximize", "main", local, "Command plugin:window|maximize not allowed by ACL", false},
        {"plugin:fs|read_file", "other", local, "Command plugin:fs|read_file not allowed by ACL", false},
        {"plugin:window|minimize", "main", local, "", true},
        {"unknown_thing", "main", local, "Command unknown_thing not allowed by ACL", false},
    };
    for (const auto& c : cases) {
        auto r = route(router, c.key, c.label, c.origin);
        EXPECT_EQ(r.answers, c.plugin_called ? 0 : 1) << c.key;  // the fake plug-in answers nothing itself
        EXPECT_EQ(r.error, c.error) << c.key;
        EXPECT_EQ(r.plugin_called, c.plugin_called) << c.key;
    }
}

TEST(CommandRouter, PluginCommandsGetTheirScopesAndUnknownOnesAreNotFound) {
    const auto router = make_router();
    auto watch = route(router, "plugin:fs|watch");
    ASSERT_TRUE(watch.plugin_called);
    EXPECT_EQ(watch.scopes.allow.size(), 12u + 29u);
    EXPECT_EQ(watch.scopes.deny.size(), 1u);

    // Allowed by the tables, built by nobody: passes the check, then is not found.
    auto menu = route(router, "plugin:menu|new", "main", "nookpane://localhost", false);
    EXPECT_EQ(menu.answers, 1);
    EXPECT_EQ(menu.error, "Command plugin:menu|new not found");
}

}  // namespace
