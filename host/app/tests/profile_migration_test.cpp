/*
 * Tests the one-time copy of the old profile folder into the new one under a chosen root, and the
 * lower-level folder copy it uses. Each test gets a fresh mkdtemp folder, and run() calls the
 * migration and returns the diagnostic text it wrote, which is empty when there was nothing to do.
 * Completion is recorded by a marker in the new folder; while it is missing, the next launch tries
 * again.
 */
#include "app/profile_migration.hpp"

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using nookpane::profile::copy_profile_dir;
using nookpane::profile::migrate_profile_under;

namespace {

void write_file(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProfileMigration : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the array must be writable; every fixture path
        // hangs off this unique root.
        char tmpl[] = "/tmp/nookpane-migrate-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        old_dir = root / "app.vemlo.desktop";
        new_dir = root / "app.nookpane.desktop";
        marker = new_dir / ".profile-migrated";
    }
    void TearDown() override {
        // The error_code overload keeps cleanup from throwing when a test leaves entries that
        // cannot be removed.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string run() {
        std::ostringstream diag;
        migrate_profile_under(root, diag);
        return diag.str();
    }
    fs::path root, old_dir, new_dir, marker;
};

TEST_F(ProfileMigration, CopiesWholeTreeWritesMarkerAndLeavesOldFolderAlone) {
    write_file(old_dir / "EBWebView/Default/Local Storage/leveldb/000003.log", "storage");
    write_file(old_dir / "top.json", "{}");
    ::chmod((old_dir / "top.json").c_str(), 0600);
    fs::create_directories(old_dir / "empty");

    EXPECT_EQ(run(), "profile migrate: app.vemlo.desktop -> app.nookpane.desktop OK\n");
    EXPECT_EQ(read_file(new_dir / "EBWebView/Default/Local Storage/leveldb/000003.log"), "storage");
    EXPECT_EQ(read_file(new_dir / "top.json"), "{}");
    EXPECT_EQ(fs::status(new_dir / "top.json").permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(fs::is_directory(new_dir / "empty"));
    // The marker holds "1" and exists only in the new folder; the old folder keeps its files.
    EXPECT_EQ(read_file(marker), "1");
    EXPECT_EQ(read_file(old_dir / "top.json"), "{}");
    EXPECT_FALSE(fs::exists(old_dir / ".profile-migrated"));

    // Once the marker exists nothing more is copied.
    write_file(old_dir / "later.txt", "x");
    // With the marker present the migration writes no output and copies nothing, not even files
    // added to the old folder since.
    EXPECT_EQ(run(), "");
    EXPECT_FALSE(fs::exists(new_dir / "later.txt"));
}

TEST_F(ProfileMigration, EmptyOldFolderCreatesNewFolderAndMarker) {
    fs::create_directories(old_dir);
    EXPECT_NE(run().find(" OK\n"), std::string::npos);
    EXPECT_EQ(read_file(marker), "1");
}

// Files already in the new folder win: only names missing there are copied, and the run still
// reports OK.
TEST_F(ProfileMigration, ExistingTargetFilesKeepTheirContent) {
    write_file(old_dir / "a/settings.json", "old");
    write_file(old_dir / "a/only-old.json", "copied");
    write_file(new_dir / "a/settings.json", "new");

    EXPECT_NE(run().find(" OK\n"), std::string::npos);
    EXPECT_EQ(read_file(new_dir / "a/settings.json"), "new");
    EXPECT_EQ(read_file(new_dir / "a/only-old.json"), "copied");
}

// A file where a folder must go is a hard failure, not a partial copy: the marker stays absent, so
// each launch fails again with one message line, and the blocking file is left untouched.
TEST_F(ProfileMigration, OldFolderAgainstTargetFileFailsEveryLaunchWithoutMarker) {
    write_file(old_dir / "EBWebView/x", "x");
    write_file(new_dir / "EBWebView", "a file in the way");

    for (int launch = 0; launch < 2; ++launch) {
        const std::string diag = run();
        EXPECT_EQ(diag.rfind("profile migrate failed: ", 0), 0u) << diag;
        EXPECT_EQ(diag.back(), '\n');
        EXPECT_FALSE(fs::exists(marker));
    }
    EXPECT_EQ(read_file(new_dir / "EBWebView"), "a file in the way");
}

TEST_F(ProfileMigration, UncopyableFileGivesPartialThenCompletesOnNextLaunch) {
    write_file(old_dir / "good.txt", "good");
    // A FIFO stands in for a locked file: even root cannot copy it, and it must not block the start.
    ASSERT_EQ(::mkfifo((old_dir / "locked").c_str(), 0600), 0);

    // The uncopyable entry is named on its own line, its readable sibling is still copied, and the
    // run ends with a partial-copy line instead of OK.
    const std::string diag = run();
    EXPECT_EQ(diag, "profile migrate: " + (old_dir / "locked").string() + ": not a regular file\n"
                    "profile migrate: partial copy; will retry next launch\n");
    EXPECT_EQ(read_file(new_dir / "good.txt"), "good");
    EXPECT_FALSE(fs::exists(new_dir / "locked"));
    EXPECT_FALSE(fs::exists(marker));

    // Replacing the FIFO with a regular file lets the second launch finish the copy and write the
    // marker.
    fs::remove(old_dir / "locked");
    write_file(old_dir / "locked", "readable now");
    EXPECT_NE(run().find(" OK\n"), std::string::npos);
    EXPECT_EQ(read_file(new_dir / "locked"), "readable now");
    EXPECT_EQ(read_file(marker), "1");
}

TEST_F(ProfileMigration, UnreadableFileGivesPartialWhenNotRoot) {
    // Mode 0000 blocks reading only for a non-root user, hence the skip.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads mode-0000 files; the FIFO case covers this path";
    write_file(old_dir / "secret", "s");
    ::chmod((old_dir / "secret").c_str(), 0);
    EXPECT_NE(run().find("partial copy"), std::string::npos);
    EXPECT_FALSE(fs::exists(new_dir / "secret"));
}

TEST_F(ProfileMigration, LinksToFoldersAndLinkLoopsAreKeptAsLinksNotFollowed) {
    write_file(old_dir / "sub/file.txt", "f");
    fs::create_directory_symlink("..", old_dir / "sub/up");  // would recurse forever if followed
    fs::create_symlink("loop", old_dir / "loop");             // points at itself
    fs::create_symlink("missing", old_dir / "dangling");
    write_file(root / "outside.txt", "linked file");
    fs::create_symlink(root / "outside.txt", old_dir / "file-link");

    EXPECT_NE(run().find(" OK\n"), std::string::npos);
    EXPECT_EQ(read_file(new_dir / "sub/file.txt"), "f");
    EXPECT_TRUE(fs::is_symlink(new_dir / "sub/up"));
    // Links are recreated with their stored text, "..", not resolved to an absolute path.
    EXPECT_EQ(fs::read_symlink(new_dir / "sub/up"), "..");
    EXPECT_TRUE(fs::is_symlink(new_dir / "loop"));
    EXPECT_TRUE(fs::is_symlink(new_dir / "dangling"));
    // A link to a file is copied as the file's contents.
    EXPECT_FALSE(fs::is_symlink(new_dir / "file-link"));
    EXPECT_EQ(read_file(new_dir / "file-link"), "linked file");
}

TEST_F(ProfileMigration, NothingToDoIsSilent) {
    // A missing old folder, a file in its place, and an absent root (nullopt) all produce no
    // output and no new folder.
    EXPECT_EQ(run(), "");  // no old folder
    write_file(old_dir, "not a folder");
    EXPECT_EQ(run(), "");
    EXPECT_FALSE(fs::exists(new_dir));

    std::ostringstream diag;
    migrate_profile_under(std::nullopt, diag);
    EXPECT_EQ(diag.str(), "");
}

// Only the marker's existence is checked, not its type or content.
TEST_F(ProfileMigration, MarkerOfAnyKindMeansDone) {
    write_file(old_dir / "a.txt", "a");
    fs::create_directories(marker);  // a folder named like the marker still counts
    EXPECT_EQ(run(), "");
    EXPECT_FALSE(fs::exists(new_dir / "a.txt"));
}

TEST_F(ProfileMigration, SymlinkedOldProfileFolderIsMigrated) {
    write_file(root / "real-old/a.txt", "a");
    // Unlike links inside the profile, a symlink standing in for the old folder itself is followed
    // and its contents copied.
    fs::create_directory_symlink(root / "real-old", old_dir);
    EXPECT_NE(run().find(" OK\n"), std::string::npos);
    EXPECT_EQ(read_file(new_dir / "a.txt"), "a");
}

TEST(ProfileCopy, UnlistableSourceIsAnError) {
    std::ostringstream diag;
    // The error starts with the unlistable source path; the target path is removed afterwards in
    // case the call created it.
    auto r = copy_profile_dir("/nonexistent-nookpane-src", fs::temp_directory_path() / "nookpane-never-used", diag);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("list /nonexistent-nookpane-src: ", 0), 0u) << r.error();
    fs::remove(fs::temp_directory_path() / "nookpane-never-used");
}

}  // namespace
