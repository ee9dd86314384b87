/*
 * Forks a child that becomes Xvfb, which picks a display number and writes it, ended by a newline,
 * into a pipe that the parent reads.
 */
#include "support/VirtualDisplay.h"

#include <csignal>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace halvane::test {

bool ensureDisplay() {
    // Runs once per process, on the first call; later calls get the same answer, a failure
    // included.
    static bool ready = [] {
        if (const char* display = std::getenv("DISPLAY"); display && *display) return true;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return false;
        pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server goes when the tests go
            close(pipeEnds[0]);
            int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            std::string fd = std::to_string(pipeEnds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        // With the parent's write end closed, a server that dies makes read() return 0 and ends
        // the loop, rather than using up the 10 seconds poll() allows for each byte.
        close(pipeEnds[1]);
        std::string number;
        pollfd wait{pipeEnds[0], POLLIN, 0};
        while (poll(&wait, 1, 10000) > 0) {
            char c;
            if (read(pipeEnds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(pipeEnds[0]);
        if (number.empty()) return false;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }();
    return ready;
}

}  // namespace halvane::test
