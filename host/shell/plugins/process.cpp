// The process plug-in: leave the event loop with a code, or start the program again and leave.

#include <glib.h>

#include <fstream>
#include <iterator>

#include "app/paths.hpp"
#include "shell/plugins/args.hpp"
#include "shell/owners.hpp"
#include "shell/plugins/plugin_commands.hpp"
#include "shell/shell.hpp"
#include "shell/user_environment.hpp"

namespace nookpane::shell::plugin_commands {
namespace {

// The arguments this process was started with (the command line is not interpreted, only handed on).
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        out.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

void exit_with_code(const Invocation& call, Responder reply) {
    auto code = plugin_args::number(call, "code", 0);
    if (!code) return reply.reject(code.error());
    reply.resolve(nlohmann::json(nullptr));
    request_exit(static_cast<int>(*code & 0xff));
}

void restart(const Invocation&, Responder reply) {
    // Not "/proc/self/exe": after an update that names the replaced file, and the restart must run the new one.
    auto program = paths::program_path();
    if (!program) return reply.reject("restart: " + program.error());
    std::string program_text = program->string();
    std::vector<std::string> args = own_arguments();
    std::vector<char*> argv;
    argv.push_back(program_text.data());
    for (std::size_t i = 1; i < args.size(); ++i) argv.push_back(args[i].data());
    argv.push_back(nullptr);
    std::vector<std::string> env = user_environment();
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    GErrorSlot error;
    // The executable is started directly, never through a shell.
    if (!g_spawn_async(nullptr, argv.data(), envp.data(), G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, error.out()))
        return reply.reject(std::string("restart: ") + (error ? error.message() : "cannot start the program"));
    reply.resolve(nlohmann::json(nullptr));
    request_exit(0);
}

}  // namespace

PluginCommands process_commands() { return {{"exit", unscoped(exit_with_code)}, {"restart", unscoped(restart)}}; }

}  // namespace nookpane::shell::plugin_commands
