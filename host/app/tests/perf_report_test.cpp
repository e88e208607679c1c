/*
 * Tests saving a performance report under a data root: the name filter, where files land, how
 * refusals and folder errors read, and that the public call takes its root from LOCALAPPDATA. Each
 * test builds its own TempTree, so no two tests share files.
 */
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "tests/temp_tree.hpp"

#include "app/perf_report.hpp"

namespace fs = std::filesystem;

namespace {


// Reads the whole file as bytes; a missing file gives an empty string, so a content check also
// fails when nothing was written.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PerfSaveReport, NameFilterKeepsReportsInsideTheFolder) {
    struct Case {
        std::string name;
        std::string stored;  // empty: refused
    };
    // The expected names show the filter at work: spaces, slashes, backslashes and non-ASCII
    // letters are dropped, so "a b.json" becomes "ab.json" and "/abs/x.json" becomes "absx.json".
    // A name must end in lowercase ".json" with something before it, which is why "中文.json",
    // reduced to ".json", is refused.
    const std::vector<Case> cases = {
        {"run-1_a.json", "run-1_a.json"},
        {"..\\..\\a.json", "....a.json"},
        {"../../etc/x.json", "....etcx.json"},
        {"/abs/x.json", "absx.json"},
        {"a b.json", "ab.json"},
        {"报告a.json", "a.json"},
        {"a.json", "a.json"},
        {".json", ""},
        {"A.JSON", ""},
        {"a.json.txt", ""},
        {"中文.json", ""},
        {"", ""},
    };
    nookpane::TempTree base;
    const fs::path folder = base.root / "Nookpane" / "perf";
    for (const auto& c : cases) {
        auto r = nookpane::perf_save_report_under(base.root, c.name, "{\"fps\":60}");
        if (c.stored.empty()) {
            ASSERT_FALSE(r) << c.name;
            EXPECT_EQ(r.error(), "invalid perf report name");
            continue;
        }
        ASSERT_TRUE(r) << c.name << ": " << r.error();
        EXPECT_EQ(*r, (folder / c.stored).string());
        EXPECT_EQ(read_file(folder / c.stored), "{\"fps\":60}");
    }
    // Nothing was written anywhere but the report folder.
    for (const auto& entry : fs::recursive_directory_iterator(base.root)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.path().parent_path(), folder) << entry.path();
        }
    }
}

TEST(PerfSaveReport, RefusedNameCreatesNothingAndRewriteReplaces) {
    nookpane::TempTree base;
    EXPECT_FALSE(nookpane::perf_save_report_under(base.root, "A.JSON", "x"));
    // A refused name must fail before the Nookpane folder is even created.
    EXPECT_FALSE(fs::exists(base.root / "Nookpane"));

    ASSERT_TRUE(nookpane::perf_save_report_under(base.root, "r.json", "a much longer first report"));
    ASSERT_TRUE(nookpane::perf_save_report_under(base.root, "r.json", "short"));
    // The shorter second write must replace the file whole; writing in place would leave the tail
    // of the first report behind.
    EXPECT_EQ(read_file(base.root / "Nookpane/perf/r.json"), "short");
}

TEST(PerfSaveReport, FolderErrorsNameTheStep) {
    nookpane::TempTree base;
    // A plain file at the Nookpane path makes folder creation fail, and the error text must start
    // with the name of that step.
    std::ofstream(base.root / "Nookpane") << "a file where the folder goes";
    auto r = nookpane::perf_save_report_under(base.root, "r.json", "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("create perf dir: ", 0), 0u) << r.error();

    nookpane::TempTree base2;
    fs::create_directories(base2.root / "Nookpane/perf/r.json");  // a folder where the file goes
    r = nookpane::perf_save_report_under(base2.root, "r.json", "x");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("write perf report: ", 0), 0u) << r.error();
}

TEST(PerfSaveReport, WritesUnderTheLocalDataRoot) {
    nookpane::TempTree root;
    // LOCALAPPDATA is saved and restored by hand before any assertion can return early, so later
    // tests see the environment as it was.
    const char* saved = std::getenv("LOCALAPPDATA");
    const std::string saved_value = saved ? saved : "";
    ::setenv("LOCALAPPDATA", root.root.c_str(), 1);
    auto r = nookpane::perf_save_report("x.json", "{}");
    if (saved) ::setenv("LOCALAPPDATA", saved_value.c_str(), 1); else ::unsetenv("LOCALAPPDATA");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (root.root / "Nookpane/perf/x.json").string());
}

}  // namespace
