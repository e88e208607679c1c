#pragma once
// A throwaway folder for one test, removed with everything in it afterwards; shared by the host tests.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace nookpane {

struct TempTree {
    TempTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "nookpane-test-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
    }
    ~TempTree() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    std::filesystem::path root;
};

}  // namespace nookpane
