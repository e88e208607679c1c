/*
 * Tests how board lock files are read and released: parsing the owner written in a lock, removing
 * a lock only when no live process or open flock holds it, and refusing paths outside the file
 * scope. Each release case writes its lock text, releases, checks the answer and whether the file
 * remains, then deletes it so the next case starts clean.
 */
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/owners.hpp"
#include "shell/plugins/board_lock.hpp"
#include "tests/temp_tree.hpp"

namespace nookpane::shell::fsplugin {
namespace {

namespace stdfs = std::filesystem;

TEST(BoardLock, OwnerFromLockText) {
    struct Case {
        std::string text;
        pid_t pid;
        std::string host;
    };
    // A pid of 0 marks text with no usable owner: empty, non-numeric, zero or negative, beyond pid
    // range, a JSON pid given as a string, or broken JSON.
    const std::vector<Case> cases = {
        {"1234", 1234, ""},
        {" 1234\n", 1234, ""},
        {"1234@box", 1234, "box"},
        {"1234\nbox\nmore", 1234, "box"},
        {R"({"pid": 77, "hostname": "box"})", 77, "box"},
        {R"({"pid": 77, "host": "h"})", 77, "h"},
        {"", 0, ""},
        {"owner: someone", 0, ""},
        {"-5", 0, ""},
        {"0", 0, ""},
        {"99999999999", 0, ""},
        {R"({"pid": "77"})", 0, ""},
        {"{broken", 0, ""},
    };
    for (const auto& c : cases) {
        auto owner = lock_owner_from_text(c.text);
        if (c.pid == 0) {
            EXPECT_FALSE(owner) << c.text;
        } else {
            ASSERT_TRUE(owner) << c.text;
            EXPECT_EQ(owner->pid, c.pid) << c.text;
            EXPECT_EQ(owner->host, c.host) << c.text;
        }
    }
}

class BoardLockRelease : public ::testing::Test {
protected:
    void SetUp() override {
        ctx.vars.home = tree.root.string();
        // The allowed pattern covers everything under the temporary home, so the lock in tree.root
        // is inside the scope.
        ctx.scope = {{"$HOME/**"}, {}};
        lock = (tree.root / "Plan.nook.lock").string();
    }
    void write_lock(const std::string& text) { std::ofstream(lock) << text; }

    TempTree tree;
    FsContext ctx;
    std::string lock;
};

// Forks a child that exits at once and reaps it, giving a pid that named a process which no longer
// runs.
pid_t finished_process() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST_F(BoardLockRelease, RemovesOnlyLocksNoRunningProcessOwns) {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    struct Case {
        std::string name, text;
        LockRelease expected;
    };
    // Our own pid frees the lock; getppid names the process that started the test and still runs,
    // so it keeps the lock; and another host keeps it even with our own pid.
    const std::vector<Case> cases = {
        {"no owner named", "", LockRelease::Removed},
        {"our own process", std::to_string(::getpid()), LockRelease::Removed},
        {"a process that has ended", std::to_string(finished_process()), LockRelease::Removed},
        {"a running process", std::to_string(::getppid()), LockRelease::Kept},
        {"a running process on this host", std::to_string(::getppid()) + "@" + host, LockRelease::Kept},
        {"a process on another host", std::to_string(::getpid()) + "@elsewhere.invalid", LockRelease::Kept},
    };
    for (const auto& c : cases) {
        write_lock(c.text);
        auto released = release_lock(ctx, lock);
        ASSERT_TRUE(released) << c.name << ": " << released.error();
        EXPECT_EQ(*released, c.expected) << c.name;
        EXPECT_EQ(stdfs::exists(lock), c.expected == LockRelease::Kept) << c.name;
        stdfs::remove(lock);
    }
    // After removal, a second release finds no file and answers Absent instead of an error.
    EXPECT_EQ(release_lock(ctx, lock).value(), LockRelease::Absent);
}

TEST_F(BoardLockRelease, KeepsALockFileAnotherOpenHolds) {
    write_lock("");
    UniqueFd holder(::open(lock.c_str(), O_RDONLY | O_CLOEXEC));
    // The lock text is empty, so only this exclusive flock on a separate descriptor keeps the
    // file; dropping it lets release remove it.
    ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
    EXPECT_EQ(release_lock(ctx, lock).value(), LockRelease::Kept);
    ::flock(holder.get(), LOCK_UN);
    EXPECT_EQ(release_lock(ctx, lock).value(), LockRelease::Removed);
}

TEST_F(BoardLockRelease, StaysInsideTheScope) {
    TempTree outside;
    std::string foreign = (outside.root / "x.nook.lock").string();
    std::ofstream(foreign) << "";
    // The path lies in a second temporary tree outside the home scope, so release fails and the
    // file stays.
    EXPECT_FALSE(release_lock(ctx, foreign));
    EXPECT_TRUE(stdfs::exists(foreign));
}

}  // namespace
}  // namespace nookpane::shell::fsplugin
