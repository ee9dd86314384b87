// halvane-service: the stand-in photo service on a loopback port.
#include "photoservice/PhotoService.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include <signal.h>

using halvane::photoservice::Options;
using halvane::photoservice::PhotoService;

namespace {
void usage() {
    std::cout << "usage: halvane-service [--port N] [--data-dir DIR] [--seed N] [--auto-approve]\n"
                 "                       [--latency-ms N] [--admin-key KEY] [--client ID=REDIRECT]...\n"
                 "                       [--dialect v1|mastodon|pixelfed] [--rate-limit N] [--rate-window S]\n"
                 "                       [--feed-rebuild-ms N] [--cold-feed] [--token-lifetime S]\n"
                 "  --port 0 (the default) picks a free port; the service listens on 127.0.0.1 only.\n"
                 "  Without --data-dir the data lives in memory and is seeded anew.\n"
                 "  --dialect mastodon (or pixelfed) serves the Mastodon-compatible client API instead of v1.\n";
}

// Accepts the text only if stoll used all of it: "80" passes, "80x" stops after two characters and
// fails. Text without digits and numbers out of range make stoll throw, which also ends as false.
// After a false result value may still have changed, to 80 in the second case.
bool parseNumber(const std::string& text, long long& value) {
    try {
        std::size_t used = 0;
        value = std::stoll(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Moves i on by reference, so the loop does not take the value for an option. It runs only
        // after an option's name has matched, because && stops at the first false part.
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << "halvane-service: " << arg << " needs a value\n";
                std::exit(2);
            }
            return argv[++i];
        };
        // A value that fails its test falls through the remaining names to the last branch. With
        // "--port 70000" the value is already consumed, and the message names "--port", not the
        // number.
        long long number = 0;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--port" && parseNumber(next(), number) && number >= 0 && number < 65536) {
            options.port = static_cast<int>(number);
        } else if (arg == "--data-dir") {
            options.dataDir = next();
        } else if (arg == "--seed" && parseNumber(next(), number)) {
            // A negative seed is accepted and wraps modulo 2^64, so -1 becomes
            // 18446744073709551615.
            options.seed = static_cast<std::uint64_t>(number);
        } else if (arg == "--auto-approve") {
            options.autoApprove = true;
        } else if (arg == "--latency-ms" && parseNumber(next(), number) && number >= 0) {
            options.latencyMs = static_cast<int>(number);
        } else if (arg == "--admin-key") {
            options.adminKey = next();
        } else if (arg == "--dialect") {
            auto name = next();
            if (name == "v1") options.dialect = halvane::photoservice::Dialect::V1;
            else if (name == "mastodon") options.dialect = halvane::photoservice::Dialect::Mastodon;
            else if (name == "pixelfed") options.dialect = halvane::photoservice::Dialect::Pixelfed;
            else {
                std::cerr << "halvane-service: --dialect wants v1, mastodon or pixelfed\n";
                return 2;
            }
        } else if (arg == "--rate-limit" && parseNumber(next(), number) && number > 0 && number < 1000000000) {
            // The upper bound keeps the number within an int, so the cast cannot change it.
            options.mastodon.rateLimit = static_cast<int>(number);
        } else if (arg == "--rate-window" && parseNumber(next(), number) && number > 0 && number < 1000000000) {
            options.mastodon.rateWindowSeconds = static_cast<int>(number);
        } else if (arg == "--feed-rebuild-ms" && parseNumber(next(), number) && number >= 0 && number < 1000000000) {
            options.mastodon.homeFeedRebuildMs = static_cast<int>(number);
        } else if (arg == "--cold-feed") {
            options.mastodon.coldHomeFeed = true;
        } else if (arg == "--token-lifetime" && parseNumber(next(), number) && number > 0 && number < 1000000000) {
            options.mastodon.tokenLifetimeSeconds = static_cast<int>(number);
        } else if (arg == "--client") {
            auto value = next();
            auto eq = value.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == value.size()) {
                std::cerr << "halvane-service: --client wants ID=REDIRECT\n";
                return 2;
            }
            options.clients.push_back({value.substr(0, eq), value.substr(eq + 1)});
        } else {
            std::cerr << "halvane-service: bad argument " << arg << "\n";
            usage();
            return 2;
        }
    }

    // Threads inherit the signal mask of the thread that creates them, and spawned programs
    // inherit it too. In an ffmpeg child a blocked SIGTERM would merely stay pending, whereas the
    // SIGKILL used by VideoLibrary cannot be blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the server's threads start, so only sigwait below sees them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    PhotoService service;
    try {
        // Failures to start end with exit code 1, bad arguments with 2, so a calling script can
        // tell them apart.
        service.start(options);
    } catch (const std::exception& error) {
        std::cerr << "halvane-service: " << error.what() << "\n";
        return 1;
    }
    auto info = service.seedInfo();
    const char* dialect = options.dialect == halvane::photoservice::Dialect::Mastodon   ? "Mastodon-compatible API"
                          : options.dialect == halvane::photoservice::Dialect::Pixelfed ? "Pixelfed-flavoured API"
                                                                                        : "Photo service";
    // With port 0 the base URL printed here is how the caller learns the chosen port. The admin
    // key is shown only if none was given on the command line. The flush matters when the output
    // is a pipe: the process waits next, and buffered lines would stay unseen until it ends.
    std::cout << dialect << " at " << service.baseUrl() << "\n"
              << "Demo account: " << service.demoUserName() << " / " << service.demoPassword()
              << " (user id " << service.demoUserId() << ")\n"
              << "Seeded: " << info.followedCount << " followed accounts, " << info.postCount << " posts\n"
              << (options.adminKey.empty() ? "Admin key: " + service.adminKey() + "\n" : std::string())
              << (options.autoApprove ? "Auto-approve is on.\n" : "")
              << std::flush;

    int received = 0;
    // Blocks the main thread until SIGINT or SIGTERM arrives. Since sigwait returns normally,
    // stop() runs as ordinary code and not inside a signal handler, where locking a mutex or
    // joining a thread is not allowed.
    sigwait(&signals, &received);
    service.stop();
    return 0;
}
