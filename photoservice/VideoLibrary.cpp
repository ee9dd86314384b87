/*
 * Makes short test-pattern videos by running ffmpeg as a child process and hands out their bytes.
 * A request looks in the in-memory map first, then for a finished file in the directory, and runs
 * ffmpeg only when both miss. The mutex is held for the whole of video(), so two callers never
 * generate at once, and one size waits for another. cancel() does not take that mutex, which would
 * make it wait for the very run it wants to end; it works through the atomics cancelled_ and
 * child_ instead.
 */
#include "photoservice/VideoLibrary.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace halvane::photoservice {

std::string findExecutable(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // A PATH such as "/usr/bin::/bin" yields an empty middle entry, which is skipped and not
        // read as the current directory.
        if (dir.empty()) continue;
        auto candidate = std::filesystem::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

VideoLibrary::~VideoLibrary() { cancel(); }

void VideoLibrary::cancel() {
    // The flag is set before the pid is read, while runFfmpeg stores the pid before it reads the
    // flag. However the two interleave, at least one side sees the other and kills the child.
    cancelled_ = true;
    if (int pid = child_.load(); pid > 0) ::kill(pid, SIGKILL);
}

bool VideoLibrary::runFfmpeg(const std::string& executable, int size, const std::filesystem::path& output,
                             const char* codec) {
    std::string source = "testsrc2=size=" + std::to_string(size) + "x" + std::to_string(size) + ":rate=24:duration=3";
    // Arguments go straight to the program, never through a shell.
    std::vector<std::string> args = {executable, "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "lavfi", "-i", source, "-c:v", codec, "-pix_fmt", "yuv420p",
                                     "-movflags", "+faststart", "-f", "mp4", output.string()};
    // These pointers lead into the strings of args, so args must not change before the spawn. The
    // null entry marks the end of the list.
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    child_ = pid;
    if (cancelled_) ::kill(pid, SIGKILL);

    // Passing the deadline does not leave the loop: the child is killed and polling goes on until
    // waitpid has collected it, so no zombie process remains.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) {
            child_ = 0;
            return false;
        }
        if (std::chrono::steady_clock::now() > deadline) ::kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    child_ = 0;
    // A child ended by a signal has no exit status, so a run that was cancelled or timed out
    // counts as failed.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::shared_ptr<const std::string> VideoLibrary::video(int size) {
    std::lock_guard guard(mutex_);
    // The entry found may be null: a remembered failure, which keeps ffmpeg from being run again
    // for that size. Sizes already loaded are still served after cancel(), as the flag is tested
    // later.
    if (auto found = videos_.find(size); found != videos_.end()) return found->second;
    if (cancelled_) return nullptr;
    auto file = directory_ / ("video-" + std::to_string(size) + ".mp4");
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        auto executable = findExecutable("ffmpeg");
        if (executable.empty()) return videos_[size] = nullptr;
        // The videos sit in a data folder kept to its owner, whatever the umask of the process.
        std::filesystem::create_directories(directory_, error);
        std::filesystem::permissions(directory_, std::filesystem::perms::owner_all, error);
        // Written under another name and renamed at the end, so a half-written file is never taken
        // for a finished one by the exists() test above. The ".part" ending says nothing about the
        // format, hence "-f mp4" in the arguments.
        auto partial = directory_ / ("video-" + std::to_string(size) + ".part");
        bool made = runFfmpeg(executable, size, partial, "libx264") || runFfmpeg(executable, size, partial, "mpeg4");
        if (!made) {
            std::filesystem::remove(partial, error);
            // A cancelled run is not remembered as a failure of ffmpeg.
            return cancelled_ ? nullptr : videos_[size] = nullptr;
        }
        std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     error);
        std::filesystem::rename(partial, file, error);
        if (error) return nullptr;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto content = std::make_shared<const std::string>(bytes.str());
    // Not stored in the map, so the next call reads the file again.
    if (content->empty()) return nullptr;
    return videos_[size] = content;
}

}  // namespace halvane::photoservice
