/*
 * Tests the session log reader and the launch defaults against real files in a temp tree. frame
 * and cat build Zstandard data, write_file places it with a fixed modification time, and EnvVar
 * saves and restores environment variables around tests that change them. The decoding tests feed
 * damaged, truncated, empty and non-UTF-8 frames. The listing tests check the two-level layout,
 * the field rules and the order, and the reading tests check root containment and the extension
 * rule.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <zstd.h>

#include "agents/agent_launch.hpp"
#include "agents/agent_sessions.hpp"
#include "tests/temp_tree.hpp"

namespace {

namespace fs = std::filesystem;
using namespace nookpane::agents;
using Bytes = std::vector<std::uint8_t>;

// One complete frame at compression level 3, in a buffer sized by ZSTD_compressBound and cut to
// the length written.
Bytes frame(const std::string& text) {
    Bytes out(ZSTD_compressBound(text.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), text.data(), text.size(), 3));
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Creates the parent folders and writes the bytes, then sets access and modification times to
// mtime_s so that the listing order is fixed.
void write_file(const fs::path& p, const Bytes& bytes, std::int64_t mtime_s = 1'700'000'000) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    struct timespec times[2] = {{mtime_s, 0}, {mtime_s, 0}};
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

// Restores an environment variable when the test ends.
struct EnvVar {
    explicit EnvVar(const char* name) : name(name) {
        if (const char* v = std::getenv(name)) old = v;
    }
    // Puts back the value seen at construction, or unsets the variable if it had none.
    ~EnvVar() { old ? ::setenv(name, old->c_str(), 1) : ::unsetenv(name); }
    void set(const char* v) const { v ? ::setenv(name, v, 1) : ::unsetenv(name); }
    const char* name;
    std::optional<std::string> old;
};

std::string decode(const Bytes& b) { return decode_session_log(b); }

TEST(SessionLogDecode, DamagedAndPartialFramesCostOnlyTheirOwnLines) {
    Bytes damaged = frame("second line that will not survive, long enough to damage in its middle\n");
    // Two bytes flipped near the middle of the damaged frame; the frame after it still decodes,
    // and three gains a line feed.
    damaged[damaged.size() / 2 + 3] ^= 0xFF;
    damaged[damaged.size() / 2 + 4] ^= 0xFF;
    EXPECT_EQ(decode(cat({frame("one\n"), damaged, frame("three")})), "one\nthree\n");

    Bytes tail = frame("cut short\n");
    tail.resize(tail.size() - 3);  // a frame the agent is still writing
    // Junk before the first frame is skipped, and a truncated last frame adds nothing.
    EXPECT_EQ(decode(cat({Bytes{'j', 'u', 'n', 'k'}, frame("a\n"), tail})), "a\n");
    // An empty frame yields an empty line.
    EXPECT_EQ(decode(cat({frame("x\n"), frame(""), frame("y")})), "x\n\ny\n");
    // Three of the four magic bytes do not make a frame.
    EXPECT_EQ(decode(Bytes{0x28, 0xB5, 0x2F}), "");
    EXPECT_EQ(decode(Bytes{'n', 'o', 't', ' ', 'z', 's', 't', 'd'}), "");
    // One bad byte drops its whole frame.
    EXPECT_EQ(decode(cat({frame("bad \xff utf8\n"), frame("ok\n")})), "ok\n");
}

TEST(SessionLogDecode, AFrameWhoseBytesHoldTheMagicNumberIsKept) {
    // This line's checksum, which ends its frame, is the four bytes of the frame magic number.
    const std::string text = "{\"n\":\"e41fe13d\"}\n";
    // Four bytes beyond the bound leave room for the checksum the context adds.
    Bytes checked(ZSTD_compressBound(text.size()) + 4);
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    checked.resize(ZSTD_compress2(cctx, checked.data(), checked.size(), text.data(), text.size()));
    ZSTD_freeCCtx(cctx);
    ASSERT_EQ(Bytes(checked.end() - 4, checked.end()), (Bytes{0x28, 0xB5, 0x2F, 0xFD}));
    // The checked frame must come back once, with b after it, so decoding resumes after the whole
    // frame rather than at the magic inside it.
    EXPECT_EQ(decode(cat({frame("a\n"), checked, frame("b\n")})), "a\n" + text + "b\n");
}

TEST(SessionLogList, FindsLogsTwoFoldersDownNewestFirst) {
    nookpane::TempTree home;
    const fs::path root = home.root / ".dsh" / "sessions";
    // Listing a root that does not exist succeeds with no entries.
    EXPECT_EQ(list_session_logs(root)->size(), 0u);  // no root: nothing to list

    // Each log's first line is the given JSON, followed by a second line the listing ignores.
    auto first_line = [](const std::string& line) { return frame(line + "\n{\"type\":\"x\"}\n"); };
    write_file(root / "p1" / "s1" / "session.v4.jsonl.zstd", first_line(R"({"id":"A","cwd":"/w/a","createdAt":-5})"), 1'700'000'100);
    write_file(root / "p1" / "s2" / "session.v4.jsonl.zstd", first_line(R"({"id":"B","cwd":"/w/b","createdAt":1.5})"), 1'700'000'300);
    write_file(root / "p2" / "s3" / "session.v4.jsonl.zstd",
               first_line(R"({"id":"C","cwd":"C:\\w","createdAt":9223372036854775808})"), 1'700'000'200);
    write_file(root / "p2" / "s4" / "session.v4.jsonl.zstd", first_line(R"({"id":"D"})"));              // no cwd
    write_file(root / "p2" / "s5" / "session.v4.jsonl.zstd", first_line(R"({"id":5,"cwd":"/x"})"));      // id a number
    write_file(root / "p2" / "session.v4.jsonl.zstd", first_line(R"({"id":"E","cwd":"/x"})"));           // too shallow
    write_file(root / "p3" / "s6" / "other.zstd", first_line(R"({"id":"F","cwd":"/x"})"));             // other name
    // A first frame longer than the bytes the listing reads.
    std::string big = R"({"id":"G","cwd":"/g"})" "\n";
    // Varied numbers keep the frame large once compressed, past the 8,192 bytes the listing reads.
    for (int i = 0; big.size() < 200'000; ++i) big += std::to_string(i * 7919 % 100003) + ",";
    write_file(root / "p3" / "s7" / "session.v4.jsonl.zstd", frame(big));

    auto listed = list_session_logs(root);
    ASSERT_TRUE(listed);
    // Only B, C and A remain; the missing cwd, the numeric id, the wrong depth, the other file
    // name and the oversized first frame all drop out.
    ASSERT_EQ(listed->size(), 3u);
    // Newest modification time first: B at ...300, C at ...200, A at ...100.
    EXPECT_EQ((*listed)[0].sessionId, "B");
    // createdAt 1.5 is not an integer, so 0; C's 2^63 is above the int64 maximum, so 0; A's -5 is
    // kept.
    EXPECT_EQ((*listed)[0].createdAt, 0);
    EXPECT_EQ((*listed)[0].modifiedAt, 1'700'000'300'000);
    EXPECT_EQ((*listed)[1].sessionId, "C");
    EXPECT_EQ((*listed)[1].createdAt, 0);
    EXPECT_EQ((*listed)[1].cwd, "C:\\w");
    EXPECT_EQ((*listed)[2].sessionId, "A");
    EXPECT_EQ((*listed)[2].createdAt, -5);
    // path is the path as built from the root, and size is the file's byte count.
    EXPECT_EQ((*listed)[2].path, (root / "p1" / "s1" / "session.v4.jsonl.zstd").string());
    EXPECT_EQ((*listed)[2].size, fs::file_size(root / "p1" / "s1" / "session.v4.jsonl.zstd"));

    // The long log is not listed but reads whole.
    auto text = read_session_log(root, (root / "p3" / "s7" / "session.v4.jsonl.zstd").string());
    ASSERT_TRUE(text);
    // A line feed is added because big ends in a comma.
    EXPECT_EQ(*text, big + "\n");
}

TEST(SessionLogRead, OnlyZstdFilesUnderTheRoot) {
    nookpane::TempTree home;
    const fs::path root = home.root / ".dsh" / "sessions";
    const std::string log = (root / "p" / "s" / "session.v4.jsonl.zstd").string();

    auto missing = read_session_log(root, log);
    ASSERT_FALSE(missing);
    // With no root yet, resolving the root fails before the log is looked at.
    EXPECT_EQ(missing.error(), "sessions root: No such file or directory (os error 2)");

    write_file(root / "p" / "s" / "session.v4.jsonl.zstd", frame("line\n"));
    write_file(home.root / "outside.zstd", frame("secret\n"));
    write_file(root / "p" / "s" / "UPPER.ZSTD", frame("x\n"));
    // A link inside the root to a file outside it.
    fs::create_symlink(home.root / "outside.zstd", root / "p" / "s" / "link.zstd");

    struct Case {
        std::string path, result;
        bool ok;
    };
    // Paths are resolved before the checks. A .. that stays inside is accepted, the link is judged
    // by its target, the extension test is case-sensitive, a missing file fails with its OS error,
    // and a folder fails the extension test.
    const std::vector<Case> cases = {
        {log, "line\n", true},
        {(root / "p" / "s" / ".." / "s" / "session.v4.jsonl.zstd").string(), "line\n", true},
        {(root / ".." / ".." / "outside.zstd").string(), "session log is outside the DSH session root", false},
        {(root / "p" / "s" / "link.zstd").string(), "session log is outside the DSH session root", false},
        {(root / "p" / "s" / "UPPER.ZSTD").string(), "session log must be a .zstd file", false},
        {(root / "p" / "s" / "nothing.zstd").string(), "session log: No such file or directory (os error 2)", false},
        {(root / "p").string(), "session log must be a .zstd file", false},
    };
    for (const auto& c : cases) {
        auto got = read_session_log(root, c.path);
        EXPECT_EQ(static_cast<bool>(got), c.ok) << c.path;
        EXPECT_EQ(got ? *got : got.error(), c.result) << c.path;
    }
}

TEST(SessionsRoot, HomeFromUserProfileThenHome) {
    EnvVar profile("USERPROFILE"), home("HOME");
    profile.set(nullptr);
    home.set(nullptr);
    // Neither variable set: no root.
    EXPECT_FALSE(sessions_root());
    home.set("/h");
    EXPECT_EQ(*sessions_root(), fs::path("/h/.dsh/sessions"));
    profile.set("/p");
    // USERPROFILE wins over HOME when both are set.
    EXPECT_EQ(*sessions_root(), fs::path("/p/.dsh/sessions"));
}

TEST(LaunchDefaults, ChoosesTheProgramFromTheEnvironment) {
    nookpane::TempTree dir;
    EnvVar profile("USERPROFILE"), home("HOME"), node("DSH_NODE_EXECUTABLE"), install("DSH_INSTALL_DIR"),
        local("LOCALAPPDATA");
    for (auto* v : {&profile, &home, &node, &install, &local}) v->set(nullptr);

    // With nothing set: the plain program name, the profile arguments, one environment pair and no
    // working folder.
    auto d = agent_launch_defaults();
    EXPECT_EQ(d.program, "dsh");
    EXPECT_EQ(d.args, (std::vector<std::string>{"--profile", "acp"}));
    EXPECT_EQ(d.env, (std::vector<std::pair<std::string, std::string>>{{"ELECTRON_RUN_AS_NODE", "1"}}));
    EXPECT_FALSE(d.cwd);

    home.set("/home/u");
    // HOME becomes the default working folder.
    EXPECT_EQ(agent_launch_defaults().cwd, "/home/u");
    profile.set("  ");
    EXPECT_FALSE(agent_launch_defaults().cwd);  // a blank profile does not fall back to HOME

    node.set(" /opt/node ");
    install.set(" ");
    // The node program is used only with a non-blank install folder as well.
    EXPECT_EQ(agent_launch_defaults().program, "dsh");
    install.set("/opt/dsh");
    d = agent_launch_defaults();
    // The program value keeps its spaces, while the script path joins the install folder with
    // lib/bin.js.
    EXPECT_EQ(d.program, " /opt/node ");
    EXPECT_EQ(d.args, (std::vector<std::string>{"/opt/dsh/lib/bin.js", "--profile", "acp"}));

    install.set(nullptr);
    local.set(dir.root.c_str());
    const fs::path app = dir.root / "Programs" / "DeepSeek Harness";
    // Under LOCALAPPDATA, the app's executable is chosen only once the file exists.
    EXPECT_EQ(agent_launch_defaults().program, "dsh");
    write_file(app / "DeepSeek Harness.exe", {});
    d = agent_launch_defaults();
    EXPECT_EQ(d.program, (app / "DeepSeek Harness.exe").string());
    // The script path then points into the app's bundled resources.
    EXPECT_EQ(d.args[0], (app / "resources/app.asar/dsh/node_modules/@deepseek-ai/dsh/lib/bin.js").string());
}

}  // namespace
