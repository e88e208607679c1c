#include "agents/agent_io.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/fd_io.hpp"
#include "shell/user_environment.hpp"

namespace nookpane::agents {
namespace {

using shell::UniqueFd;

constexpr auto kExitPoll = std::chrono::milliseconds(80);
constexpr std::size_t kReadBuffer = 8192;

struct Pipe {
    UniqueFd read;
    UniqueFd write;
};

std::expected<Pipe, int> make_pipe() {
    int fds[2];
    // Close-on-exec, so that no other child inherits an end and keeps an agent's output open after it exits.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
    return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The user's environment with the caller's pairs added. Names are compared exactly, as Linux does.
std::vector<std::string> child_environment(const std::optional<std::vector<std::pair<std::string, std::string>>>& env) {
    std::vector<std::string> out = shell::user_environment();
    if (!env) return out;
    std::size_t looked = 0;
    for (const auto& [key, value] : *env) {
        if (looked++ == kMaxAgentEnvPairs) break;
        // A name with "=" would be read back as another variable.
        if (key.empty() || key.find('\0') != std::string::npos || value.find('\0') != std::string::npos ||
            key.find('=') != std::string::npos)
            continue;
        const std::string prefix = key + "=";
        std::erase_if(out, [&](const std::string& entry) { return entry.starts_with(prefix); });
        out.push_back(prefix + value);
    }
    return out;
}

std::vector<char*> c_strings(std::vector<std::string>& items) {
    std::vector<char*> out;
    out.reserve(items.size() + 1);
    for (auto& item : items) out.push_back(item.data());
    out.push_back(nullptr);
    return out;
}

void send(const LineSink& sink, const std::string& id, const char* stream, std::string line) {
    try {
        sink(AgentLine{id, stream, std::move(line)});
    } catch (...) {
        // A page that dropped its channel does not stop the reader.
    }
}

// Sends one collected line; false when it is not UTF-8, which ends the stream's messages.
bool send_line(const LineSink& sink, const std::string& id, const char* stream, std::string& line) {
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!g_utf8_validate_len(line.data(), line.size(), nullptr)) return false;
    send(sink, id, stream, std::move(line));
    return true;
}

void output_reader(UniqueFd fd, std::string id, const char* stream, LineSink sink) {
    std::vector<char> buffer(kReadBuffer);
    std::string line;
    for (;;) {
        ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EPIPE) return;
        if (n <= 0) break;
        const char* start = buffer.data();
        const char* end = start + n;
        while (start < end) {
            const char* lf = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
            if (lf == nullptr) {
                line.append(start, end);
                break;
            }
            line.append(start, lf + 1);
            start = lf + 1;
            if (!send_line(sink, id, stream, line)) return;
            line.clear();
        }
    }
    if (!line.empty()) send_line(sink, id, stream, line);
}

// The code of an ended process as its "exit" line: the exit status, or 128 plus the signal that ended it.
std::string exit_text(int status) {
    if (WIFEXITED(status)) return std::to_string(static_cast<std::int32_t>(WEXITSTATUS(status)));
    if (WIFSIGNALED(status)) return std::to_string(128 + WTERMSIG(status));
    return "-1";
}

void exit_waiter(pid_t pid, std::shared_ptr<std::atomic<bool>> closed, std::string id, LineSink sink) {
    for (;;) {
        if (closed->load()) {
            // The agent runs in its own process group: helpers it started go with it.
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            send(sink, id, "exit", "killed");
            return;
        }
        int status = 0;
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            // Killing closes the input, which can end the process between the flag's test and this question: a
            // session killed by then is reported killed, whatever its process returned.
            send(sink, id, "exit", closed->load() ? std::string("killed") : exit_text(status));
            return;
        }
        if (r < 0 && errno != EINTR) return;
        std::this_thread::sleep_for(kExitPoll);
    }
}

class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttr {
public:
    SpawnAttr() { ::posix_spawnattr_init(&attr_); }
    ~SpawnAttr() { ::posix_spawnattr_destroy(&attr_); }
    posix_spawnattr_t* get() { return &attr_; }

private:
    posix_spawnattr_t attr_;
};

// Starts the program with its three streams piped; the pipes' host ends go into `in`, `out` and `err`.
std::expected<pid_t, int> spawn_child(const AgentOpenArgs& a, UniqueFd& in, UniqueFd& out, UniqueFd& err) {
    auto p_in = make_pipe();
    if (!p_in) return std::unexpected(p_in.error());
    auto p_out = make_pipe();
    if (!p_out) return std::unexpected(p_out.error());
    auto p_err = make_pipe();
    if (!p_err) return std::unexpected(p_err.error());

    // A C string ends at the first NUL: such a name or argument would start something other than asked.
    if (a.program.find('\0') != std::string::npos) return std::unexpected(EINVAL);
    for (const auto& arg : a.args)
        if (arg.find('\0') != std::string::npos) return std::unexpected(EINVAL);
    if (a.cwd && a.cwd->find('\0') != std::string::npos && !is_blank(*a.cwd)) return std::unexpected(EINVAL);

    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.get(), p_in->read.get(), STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), p_out->write.get(), STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), p_err->write.get(), STDERR_FILENO);
    if (a.cwd && !is_blank(*a.cwd)) ::posix_spawn_file_actions_addchdir_np(actions.get(), a.cwd->c_str());

    SpawnAttr attr;
    sigset_t defaults;
    sigemptyset(&defaults);
    // The host ignores SIGPIPE; an ignored signal stays ignored across exec, so give the agent the default.
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    ::posix_spawnattr_setsigdefault(attr.get(), &defaults);
    ::posix_spawnattr_setsigmask(attr.get(), &no_mask);
    ::posix_spawnattr_setpgroup(attr.get(), 0);
    ::posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<std::string> argv_items;
    argv_items.reserve(a.args.size() + 1);
    argv_items.push_back(a.program);
    for (const auto& arg : a.args) argv_items.push_back(arg);
    std::vector<std::string> env_items = child_environment(a.env);
    auto argv = c_strings(argv_items);
    auto envp = c_strings(env_items);

    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, a.program.c_str(), actions.get(), attr.get(), argv.data(), envp.data());
    if (rc != 0) return std::unexpected(rc);
    in = std::move(p_in->write);
    out = std::move(p_out->read);
    err = std::move(p_err->read);
    return pid;
}

}  // namespace

bool is_blank(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        const char* next = g_utf8_find_next_char(p, end);
        gunichar c = g_utf8_get_char_validated(p, next == nullptr ? end - p : next - p);
        if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2) || !g_unichar_isspace(c)) return false;
        if (next == nullptr) break;
        p = next;
    }
    return true;
}

std::string os_error_text(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

std::string path_utf8(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    shell::GCharPtr valid(g_utf8_make_valid(raw.data(), static_cast<gssize>(raw.size())));
    return std::string(valid.get());
}

std::expected<void, std::string> agent_session_open(AgentState& state, const AgentOpenArgs& a, LineSink sink) {
    if (is_blank(a.id)) return std::unexpected("agent id is empty");
    if (is_blank(a.program)) return std::unexpected("agent program is empty");
    if (a.args.size() > kMaxAgentArgs) return std::unexpected("too many agent arguments");
    for (const auto& arg : a.args)
        if (arg.size() > kMaxAgentArgBytes) return std::unexpected("agent argument too long");
    {
        std::lock_guard lock(state.mutex);
        if (state.sessions.contains(a.id)) return std::unexpected("agent session already open: " + a.id);
    }

    UniqueFd in, out, err;
    auto pid = spawn_child(a, in, out, err);
    if (!pid) return std::unexpected("spawn agent failed: " + os_error_text(pid.error()));

    auto closed = std::make_shared<std::atomic<bool>>(false);
    std::thread(output_reader, std::move(out), a.id, "stdout", sink).detach();
    std::thread(output_reader, std::move(err), a.id, "stderr", sink).detach();
    std::thread(exit_waiter, *pid, closed, a.id, sink).detach();

    auto session = std::make_shared<AgentSession>();
    session->closed = std::move(closed);
    session->stdin_fd = std::move(in);
    std::lock_guard lock(state.mutex);
    state.sessions[a.id] = std::move(session);
    return {};
}

std::expected<void, std::string> agent_session_write(AgentState& state, const std::string& id, std::string_view data) {
    std::shared_ptr<AgentSession> session;
    {
        std::lock_guard lock(state.mutex);
        auto it = state.sessions.find(id);
        if (it == state.sessions.end()) return std::unexpected("agent session not open: " + id);
        session = it->second;
    }
    if (data.empty()) return {};
    std::lock_guard write_lock(session->write_mutex);
    if (!shell::write_all(session->stdin_fd.get(), data.data(), data.size())) {
        if (errno == EIO) return std::unexpected("write agent stdin failed: failed to write whole buffer");
        return std::unexpected("write agent stdin failed: " + os_error_text(errno));
    }
    return {};
}

void agent_session_kill(AgentState& state, const std::string& id) {
    std::shared_ptr<AgentSession> removed;
    {
        std::lock_guard lock(state.mutex);
        auto it = state.sessions.find(id);
        if (it == state.sessions.end()) return;
        removed = std::move(it->second);
        state.sessions.erase(it);
    }
    removed->closed->store(true);
    // Its input closes when the last holder lets go: a write still under way keeps it until it returns.
}

void close_all_agent_sessions(AgentState& state) {
    std::map<std::string, std::shared_ptr<AgentSession>> removed;
    {
        std::lock_guard lock(state.mutex);
        removed.swap(state.sessions);
    }
    for (auto& [id, session] : removed) session->closed->store(true);
}

AgentState::~AgentState() { close_all_agent_sessions(*this); }

}  // namespace nookpane::agents
