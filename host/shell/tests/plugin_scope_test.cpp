/*
 * Checks how check_path decides whether a path falls inside a PathScope of granted and refused
 * patterns, after variables such as $HOME are expanded from PathVariables. ScopeTest builds a
 * temporary tree and points vars at it. The tree has a home folder, an app folder holding
 * EBWebView, an outside folder reached from home by a symlink, and a folder to pick from.
 * allowed() runs each path against fs_global_scope. Picked paths are kept by free functions
 * outside any fixture object, so SetUp and TearDown clear them and no test sees another's picks.
 * The pattern tests call expand_path_pattern, path_matches, url_matches and normalize_lexically
 * directly, without a tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/plugins/scope.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell {
namespace {

namespace fs = std::filesystem;

// The global fs scope as the capability tables grant it.
PathScope fs_global_scope() {
    // The first list grants and the second refuses; the EBWebView cases show the refusal wins. The
    // drive-letter patterns are expected to match mount folders such as /media, /run/media and
    // /mnt, as the table below requires.
    return {{"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG", "$APPCONFIG/**", "$APPDATA/**",
             "$APPLOCALDATA/**", "$APPCACHE/**", "$APPLOG/**", "$HOME/**", "$DOCUMENT/**", "$DESKTOP/**",
             "$DOWNLOAD/**", "$TEMP/**", "$RESOURCE/**", "C:/**", "D:/**", "E:/**", "F:/**", "G:/**", "H:/**"},
            {"$APPLOCALDATA/EBWebView/**"}};
}

class ScopeTest : public ::testing::Test {
protected:
    void SetUp() override {
        clear_picked_paths();
        fs::create_directories(tree.root / "home/.nookpane");
        fs::create_directories(tree.root / "home/.local/share/app.nookpane.desktop/EBWebView/Default");
        fs::create_directories(tree.root / "outside/etc");
        fs::create_directories(tree.root / "srv/picked");
        std::ofstream(tree.root / "outside/etc/passwd") << "secret";
        // home/link points at outside/etc, so a path through it leaves home even though its text
        // stays under home.
        fs::create_directory_symlink(tree.root / "outside/etc", tree.root / "home/link");
        vars.home = (tree.root / "home").string();
        // The table expects this app folder and files in it to be allowed, while EBWebView below
        // it is refused.
        vars.profile = (tree.root / "home/.local/share/app.nookpane.desktop").string();
        vars.temp = (tree.root / "tmp").string();
    }
    void TearDown() override { clear_picked_paths(); }

    // True when check_path yields a path. By default the last name is followed, so a final symlink
    // is judged by where it leads.
    bool allowed(const std::string& path, LastName last = LastName::Follow) {
        return check_path(fs_global_scope(), vars, path, last).has_value();
    }

    TempTree tree;
    PathVariables vars;
};

// The "./" and "//" case is still refused, so the path is normalised before the refusal list is
// matched. "/home/../srv/x" lands in srv, outside every granted folder. "/mediax/a" shows that the
// mount patterns match whole folder names, not text prefixes. Relative and empty paths are refused
// outright.
TEST_F(ScopeTest, GlobalFsScopeTable) {
    const std::string r = tree.root.string();
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {r + "/home/.nookpane/x", true},  // dot-names are matched by "**"
        {r + "/home/a/b/c.txt", true},
        {r + "/home", false},  // "$HOME/**" covers what is below home, not home itself
        {r + "/home/.local/share/app.nookpane.desktop", true},
        {r + "/home/.local/share/app.nookpane.desktop/settings.json", true},
        {r + "/home/.local/share/app.nookpane.desktop/EBWebView", false},
        {r + "/home/.local/share/app.nookpane.desktop/EBWebView/Default/Cookies", false},
        {r + "/home/./.local//share/app.nookpane.desktop/EBWebView/Default", false},
        {r + "/home/../srv/x", false},
        {r + "/srv/x", false},
        {"/srv/x", false},
        {"/etc/passwd", false},
        {"/media/usb/photo.png", true},
        {"/run/media/me/disk/a", true},
        {"/mnt/data/a", true},
        {"/mediax/a", false},
        {r + "/tmp/x", true},
        {"relative/path", false},
        {"", false},
    };
    // Each failing case prints its own path, so one bad row is easy to find in the table.
    for (const Case& c : cases) EXPECT_EQ(allowed(c.path), c.allowed) << c.path;
}

TEST_F(ScopeTest, SymlinkOutOfAllowedFolderIsRefused) {
    const std::string r = tree.root.string();
    EXPECT_FALSE(allowed(r + "/home/link/passwd"));
    EXPECT_FALSE(allowed(r + "/home/link"));
    // The kernel applies ".." after the link, so this names outside/x, not home/x.
    EXPECT_FALSE(allowed(r + "/home/link/../x"));
    // Removing or renaming the link itself acts on an entry inside home.
    auto link = check_path(fs_global_scope(), vars, r + "/home/link", LastName::NoFollow);
    // With NoFollow the last name stays the link itself, and the returned path is the link's own,
    // not its target.
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(*link, r + "/home/link");
    // resolve_command_path takes no scope and returns the fully resolved target.
    EXPECT_EQ(*resolve_command_path(r + "/home/link/passwd", LastName::Follow),
              r + "/outside/etc/passwd");
}

// Home is given through a symlink here. The check resolves the path to tree/home/..., which no
// longer starts with home-link as written, so the variable must be resolved too for this to match.
TEST_F(ScopeTest, LinkedHomeFolderStillMatches) {
    fs::create_directory_symlink(tree.root / "home", tree.root / "home-link");
    vars.home = (tree.root / "home-link").string();
    EXPECT_TRUE(allowed(tree.root.string() + "/home-link/.nookpane/x"));
}

// A pick with true grants the folder and everything below it; a pick with false grants that one
// path only. Neither reaches sibling names that merely share a prefix, such as pickedx or
// file.nook2.
TEST_F(ScopeTest, PicksWidenTheScopeButDenyStillWins) {
    const std::string r = tree.root.string();
    EXPECT_FALSE(allowed(r + "/srv/picked/a.png"));
    EXPECT_FALSE(allowed(r + "/srv/file.nook"));
    // The second argument says whether the pick also covers what lies below the path.
    allow_picked_path(tree.root / "srv/picked", true);
    allow_picked_path(tree.root / "srv/file.nook", false);
    EXPECT_TRUE(allowed(r + "/srv/picked"));
    EXPECT_TRUE(allowed(r + "/srv/picked/a.png"));
    EXPECT_TRUE(allowed(r + "/srv/picked/deep/er/a.png"));
    EXPECT_TRUE(allowed(r + "/srv/file.nook"));
    EXPECT_FALSE(allowed(r + "/srv/file.nook2"));
    EXPECT_FALSE(allowed(r + "/srv/pickedx/a.png"));
    EXPECT_FALSE(allowed(r + "/srv/other"));

    // A pick inside the refused EBWebView folder grants nothing, because the refusal list is
    // checked over picks as well.
    allow_picked_path(tree.root / "home/.local/share/app.nookpane.desktop/EBWebView", true);
    EXPECT_FALSE(allowed(r + "/home/.local/share/app.nookpane.desktop/EBWebView/Default"));
}

TEST(ScopePatterns, GlobAndUrlMatching) {
    PathVariables vars{.home = "/home/u"};
    struct Case {
        std::string pattern, path;
        bool matches;
    } cases[] = {
        {"$HOME/*.txt", "/home/u/a.txt", true},
        {"$HOME/*.txt", "/home/u/.txt", true},
        {"$HOME/*.txt", "/home/u/d/a.txt", false},
        {"$HOME/**/*.txt", "/home/u/d/e/a.txt", true},
        {"$HOME/**/*.txt", "/home/u/a.txt", true},
        {"$HOME/a*b*c", "/home/u/aXXbYYc", true},
        {"$HOME/a*b*c", "/home/u/aXXbYY", false},
        {"$HOME/[x]?", "/home/u/[x]?", true},
        {"$HOME/[x]?", "/home/u/xa", false},
        {"$HOME", "/home/u", true},
        {"$HOME", "/home/u/a", false},
        {"$HOME/**", "/home/uu/a", false},
        {"$NOPE/**", "/home/u/a", false},
        {"$DOCUMENT/**", "/home/u/a", false},  // no such folder here: matches nothing
        {"/srv/*/data", "/srv/x/data", true},
        {"/srv/*/data", "/srv/x/y/data", false},
        {"c:/**", "/media/a", true},
    };
    for (const Case& c : cases) {
        bool any = false;
        // A pattern can expand to several concrete patterns, so a path matches when any one of
        // them does.
        for (const ExpandedPattern& e : expand_path_pattern(c.pattern, vars)) any |= path_matches(e, c.path);
        EXPECT_EQ(any, c.matches) << c.pattern << " vs " << c.path;
    }

    EXPECT_TRUE(url_matches("https://*", "https://example.test/a?b"));
    EXPECT_TRUE(url_matches("mailto:*", "mailto:a@b.test"));
    EXPECT_FALSE(url_matches("https://*", "file:///etc/passwd"));
    EXPECT_FALSE(url_matches("http://*", "javascript:http://x"));
}

// Works on the text alone: '.', '..' and repeated slashes are resolved, '..' at the root stays at
// the root, and a trailing slash is dropped except for "/" itself.
TEST(ScopePatterns, LexicalNormalisation) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"/", "/"}, {"//", "/"}, {"/a/./b//c/../d", "/a/b/d"}, {"/..", "/"}, {"/a/../../b", "/b"}, {"/a/b/", "/a/b"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalize_lexically(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace nookpane::shell
