/*
 * Opens addresses through SDL and finds out whether an address has a handler. Both requests first
 * pass through schemeOf(). Web addresses are answered at once, other schemes by running xdg-mime
 * on a worker thread, and either way the answer is posted to the task queue rather than called
 * directly. The alive_ token ties queued answers to the life of the object.
 */
#include "runtime/system/SystemUrls.h"

#include "runtime/core/Log.h"
#include "runtime/core/TaskQueue.h"

#include <SDL.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <thread>
#include <vector>

extern char** environ;

namespace halvane::runtime {

namespace {

// The handler xdg-mime names for the scheme, or empty. The scheme goes to the program as one
// argument, never through a shell.
std::string defaultHandlerFor(const std::string& scheme) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The child's standard output becomes the pipe's write end, from which the handler's name is
    // read below.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string type = "x-scheme-handler/" + scheme;
    std::vector<char*> argv = {const_cast<char*>("xdg-mime"), const_cast<char*>("query"),
                               const_cast<char*>("default"), type.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "xdg-mime", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own write end, or read() would never see the end of the output.
    close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[256];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0 && output.size() < 4096) output.append(buffer, std::size_t(n));
        int status = 0;
        // Collects the child's exit status, which also keeps it from staying behind as a zombie.
        // Output from a failed run is dropped and counts as no handler.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) output.clear();
    }
    close(pipeFds[0]);
    while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back()))) output.pop_back();
    return output;
}

}  // namespace

std::string DesktopSystemUrls::schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    if (colon == 0 || colon == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string scheme;
    for (char c : url.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
        scheme += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return scheme;
}

void DesktopSystemUrls::openURL(const std::string& url) {
    if (schemeOf(url).empty()) return log::warning("not an address to open: " + url);
    if (SDL_OpenURL(url.c_str()) != 0) log::warning(std::string("cannot open ") + url + ": " + SDL_GetError());
}

void DesktopSystemUrls::canOpenURL(const std::string& url, std::function<void(bool)> answer) {
    const std::string scheme = schemeOf(url);
    // The worker may use tasks_ through this because the destructor joins it first. The posted
    // task captures only the weak pointer, as it may run after the object is gone.
    auto reply = [this, alive = std::weak_ptr(alive_), answer = std::move(answer)](bool can) mutable {
        tasks_.post([alive, answer = std::move(answer), can] {
            if (alive.lock()) answer(can);
        });
    };
    if (scheme.empty()) return reply(false);
    if (scheme == "http" || scheme == "https") return reply(true);
    // xdg-mime reads the desktop's configuration; that takes too long for the event thread.
    workers_.emplace_back([scheme, reply = std::move(reply)]() mutable { reply(!defaultHandlerFor(scheme).empty()); });
}

DesktopSystemUrls::~DesktopSystemUrls() {
    // Dropped before joining, so answers already queued, and those posted while the joins wait,
    // find the token expired and are not delivered.
    alive_.reset();
    for (auto& worker : workers_) worker.join();
}

}  // namespace halvane::runtime
