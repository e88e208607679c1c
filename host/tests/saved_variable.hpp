#pragma once
// Puts an environment variable back as a test found it; shared by the host tests.

#include <cstdlib>
#include <optional>
#include <string>

namespace nookpane {

struct SavedVariable {
    explicit SavedVariable(const char* variable) : name(variable) {
        if (const char* v = std::getenv(name)) value = v;
    }
    ~SavedVariable() {
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

    const char* name;
    std::optional<std::string> value;
};

}  // namespace nookpane
