/*
 * Gives a test its own folder under the system's temporary directory and removes it, contents
 * included, on destruction.
 */
#include "support/TestPaths.h"

#include <atomic>
#include <random>
#include <unistd.h>

namespace halvane::test {

TempDir::TempDir() {
    std::random_device random;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("halvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        // False means the name already exists, so another number is drawn; other failures throw.
        if (std::filesystem::create_directory(path_)) break;
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path testsDir() { return HALVANE_TESTS_DIR; }

}  // namespace halvane::test
