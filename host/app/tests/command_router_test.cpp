#include <gtest/gtest.h>

#include <stdexcept>

#include "app/command_router.hpp"

using namespace nookpane;

namespace {

struct Routed {
    int answers = 0;
    std::string error;
    bool plugin_called = false;
    config::ScopeRules scopes;
};

struct Router {
    // Built from the full capability tables, so ACL outcomes here match what the tables allow.
    app::CommandRouter router{config::build_capability_tables(), {}};
    Routed* current = nullptr;

    Router() {
        auto bodies = std::make_shared<app::CommandBodies>();
        bodies->install_kind = [] { return std::string("portable"); };
        app::DispatchRuntime runtime;
        // Runs the job on the calling thread, so an answer arrives before route returns.
        runtime.run_blocking = [](std::function<void()> job) { job(); };
        EXPECT_TRUE(app::add_app_commands(router.registry, bodies, runtime));
        // Stand-ins for the plug-ins: they record what reached them and answer nothing themselves.
        for (const char* key : {"plugin:window|minimize", "plugin:fs|watch", "plugin:fs|read_file"})
            EXPECT_TRUE(router.registry.add(key, [this](const shell::Invocation&, shell::Responder,
                                                       const config::ScopeRules& scopes) {
                // Writes through current, which points at the Routed of the call in progress.
                current->plugin_called = true;
                current->scopes = scopes;
            }));
        EXPECT_TRUE(router.registry.add("plugin:fs|stat", [](const shell::Invocation&, shell::Responder,
                                                              const config::ScopeRules&) {
            // Stands in for a handler that fails by throwing instead of answering.
            throw std::runtime_error("stat broke");
        }));
    }

    Routed route(std::string key, std::string label = "main", std::string origin = "nookpane://localhost") {
        Routed r;
        current = &r;
        shell::Invocation call;
        call.key = std::move(key);
        call.window_label = std::move(label);
        call.origin = std::move(origin);
        // Each answer increments the count, and an error answer records its text.
        app::route_command(router, std::move(call), shell::Responder::to([&r](shell::Responder::Outcome o) {
            ++r.answers;
            if (!o) r.error = o.error();
        }));
        return r;
    }
};

TEST(CommandRouter, CheckComesBeforeAnyHandler) {
    Router router;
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
        auto r = router.route(c.key, c.label, c.origin);
        EXPECT_EQ(r.answers, 1) << c.key;  // a stand-in that answers nothing is answered when it lets go
        EXPECT_EQ(r.error, c.plugin_called ? "command dropped without a reply" : c.error) << c.key;
        EXPECT_EQ(r.plugin_called, c.plugin_called) << c.key;
    }
}

TEST(CommandRouter, PluginCommandsGetTheirScopesAndUnknownOnesAreNotFound) {
    Router router;
    auto watch = router.route("plugin:fs|watch");
    ASSERT_TRUE(watch.plugin_called);
    // The counts are whatever the tables give plugin:fs|watch: 12 plus 29 allow rules and one deny
    // rule.
    EXPECT_EQ(watch.scopes.allow.size(), 12u + 29u);
    EXPECT_EQ(watch.scopes.deny.size(), 1u);

    // Allowed by the tables, built by nobody: passes the check, then is not found.
    auto menu = router.route("plugin:menu|new");
    EXPECT_EQ(menu.answers, 1);
    // Passing the ACL check without a registered handler yields "not found", not an ACL error.
    EXPECT_EQ(menu.error, "Command plugin:menu|new not found");
    EXPECT_FALSE(menu.plugin_called);
}

TEST(CommandRouter, AHandlerThatThrowsAnswersAnErrorAndTheRouterGoesOn) {
    Router router;
    auto broken = router.route("plugin:fs|stat");
    EXPECT_EQ(broken.answers, 1);
    // The exception's message follows the command key and "failed:".
    EXPECT_EQ(broken.error, "plugin:fs|stat failed: stat broke");
    // A later call on the same router still succeeds after the throw.
    EXPECT_EQ(router.route("install_kind").error, "");
}

}  // namespace
