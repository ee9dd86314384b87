// Tour scripts given on the command line.
#include "FuzzInput.h"

#include "cli/ScriptPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto script = halvane::cli::ScriptPlayer::parse(halvane::fuzz::text(data, size));
        (void)script.outputFiles();
    } catch (const halvane::cli::ScriptError&) {
    }
    return 0;
}
