/*
 * Turns the argument list into an AppSettings, or throws a CommandLineError at the first thing it
 * cannot accept. Each argument is split into a flag and an optional inline value; switches are
 * handled on the spot, and other flags are looked up in a table of handlers that check the value
 * and write it straight into the settings. Rules about options that exclude each other are checked
 * after the loop, so the order of the flags does not matter to them.
 */
#include "cli/CommandLine.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace halvane::cli {
namespace {

constexpr int MAX_SIDE = 16384;
// `--server ask`: no server yet, the sign-in's server box asks for one.
constexpr std::string_view ASK_SERVER = "ask";

// Accepts a number only if it fills the whole text: "12" passes, while "12px", " 12", "+12" and an
// empty text give nullopt. So does a value too large for T, and a minus sign when T is unsigned.
template <class T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Being noreturn and always throwing, it lets the handlers dereference their optionals right after
// the check.
[[noreturn]] void fail(const std::string& message) { throw CommandLineError(message); }

}  // namespace

std::optional<std::pair<int, int>> CommandLine::parseSize(std::string_view text) {
    // Splits at the first 'x', so in "540x960x2" the height text is "960x2", which parseNumber
    // refuses.
    auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto width = parseNumber<int>(text.substr(0, x));
    auto height = parseNumber<int>(text.substr(x + 1));
    if (!width || !height || *width <= 0 || *height <= 0 || *width > MAX_SIDE || *height > MAX_SIDE)
        return std::nullopt;
    // Square sizes are refused as well: 540x960 passes, 960x540 and 500x500 do not.
    if (*height <= *width) return std::nullopt;
    return std::pair{*width, *height};
}

std::string CommandLine::usage() {
    // The defaults are written out by hand here: keep 540x960 and 256 in step with the constants
    // in AppSettings, and the option list in step with the table in parse.
    return "usage: halvane [options]\n"
           "  --size WxH            stage size in pixels, portrait (default 540x960)\n"
           "  --headless            no window: draw in memory\n"
           "  --frames N            stop after N frames\n"
           "  --seconds S           stop after S seconds\n"
           "  --screenshot FILE     write a PNG of the last frame\n"
           "  --dump-tree FILE      write the display tree as JSON at the end\n"
           "  --script FILE         play timed taps, drags, keys and screenshots\n"
           "  --data-dir DIR        where the app keeps its data\n"
           "  --api-host URL        photo service API host\n"
           "  --web-host URL        photo service web host\n"
           "  --client-id ID        OAuth client id\n"
           "  --redirect-url URL    OAuth redirect address\n"
           "  --service-seed N      seed of the built-in stand-in service\n"
           "  --server URL          a Mastodon or Pixelfed server to use instead (https; http on loopback);\n"
           "                        --server ask: the sign-in asks for it (with --stand-in: the stand-in's)\n"
           "  --stand-in DIALECT    the built-in stand-in speaking mastodon or pixelfed\n"
           "  --image-cache-mb N    pictures kept on disk, in megabytes (default 256; 0: none)\n"
           "  --help                this text\n";
}

AppSettings CommandLine::parse(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return parse(arguments);
}

AppSettings CommandLine::parse(const std::vector<std::string>& arguments) {
    AppSettings settings;
    using Apply = std::function<void(const std::string& flag, const std::string& value)>;
    // Makes a handler that stores a non-empty text in the given field. The handler keeps a
    // reference to that field of settings, so the table must not be used beyond this call.
    auto text = [](std::optional<std::string>& field) {
        return Apply([&field](const std::string& flag, const std::string& value) {
            if (value.empty()) fail(flag + " needs a value");
            field = value;
        });
    };
    auto path = [](std::optional<std::filesystem::path>& field) {
        return Apply([&field](const std::string& flag, const std::string& value) {
            if (value.empty()) fail(flag + " needs a file name");
            field = value;
        });
    };
    const std::map<std::string, Apply, std::less<>> valued = {
        {"--size",
         [&](const std::string&, const std::string& value) {
             auto size = parseSize(value);
             if (!size)
                 fail("invalid --size '" + value + "': expected WxH with a height greater than the width, e.g. 540x960");
             std::tie(settings.width, settings.height) = *size;
         }},
        {"--frames",
         [&](const std::string&, const std::string& value) {
             auto frames = parseNumber<long long>(value);
             if (!frames || *frames <= 0) fail("invalid --frames '" + value + "': expected a whole number above 0");
             settings.frames = *frames;
         }},
        {"--seconds",
         [&](const std::string&, const std::string& value) {
             auto seconds = parseNumber<double>(value);
             // from_chars also reads "inf" and "nan" as doubles, and infinity would pass a plain
             // test for above 0, hence the isfinite check.
             if (!seconds || !std::isfinite(*seconds) || *seconds <= 0)
                 fail("invalid --seconds '" + value + "': expected a number above 0");
             settings.seconds = *seconds;
         }},
        {"--service-seed",
         [&](const std::string&, const std::string& value) {
             auto seed = parseNumber<std::uint64_t>(value);
             if (!seed) fail("invalid --service-seed '" + value + "': expected a whole number");
             settings.serviceSeed = *seed;
         }},
        {"--image-cache-mb",
         [&](const std::string&, const std::string& value) {
             auto megabytes = parseNumber<std::uint64_t>(value);
             // 0 is let through on purpose, as it means that no pictures are kept; the upper limit
             // is 1048576.
             if (!megabytes || *megabytes > AppSettings::MAX_IMAGE_CACHE_MB)
                 fail("invalid --image-cache-mb '" + value + "': expected a whole number from 0 to " +
                      std::to_string(AppSettings::MAX_IMAGE_CACHE_MB));
             settings.imageCacheMegabytes = *megabytes;
         }},
        {"--screenshot", path(settings.screenshot)},
        {"--dump-tree", path(settings.dumpTree)},
        {"--script", path(settings.script)},
        {"--data-dir", path(settings.dataDir)},
        {"--api-host", text(settings.apiHost)},
        {"--web-host", text(settings.webHost)},
        {"--client-id", text(settings.clientId)},
        {"--redirect-url", text(settings.redirectUrl)},
        {"--server",
         [&](const std::string& flag, const std::string& value) {
             if (value.empty()) fail(flag + " needs a value");
             // Each branch clears what the other sets, so server and askServer never hold together
             // and the last --server wins: "--server ask" after an address drops that address.
             if (value == ASK_SERVER) {
                 settings.askServer = true;
                 settings.server.reset();
             } else {
                 settings.server = value;
                 settings.askServer = false;
             }
         }},
        {"--stand-in",
         [&](const std::string&, const std::string& value) {
             if (value != "mastodon" && value != "pixelfed")
                 fail("invalid --stand-in '" + value + "': expected mastodon or pixelfed");
             settings.standInDialect = value;
         }},
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string flag = arguments[i];
        std::optional<std::string> inlineValue;
        // Only the first '=' splits, so "--client-id=a=b" gives the value "a=b". Short flags are
        // not split: "-h=1" is looked up whole and reported as unknown.
        if (auto equals = flag.find('='); flag.starts_with("--") && equals != std::string::npos) {
            inlineValue = flag.substr(equals + 1);
            flag.resize(equals);
        }
        if (flag == "--headless" || flag == "--help" || flag == "-h") {
            if (inlineValue) fail(flag + " takes no value");
            (flag == "--headless" ? settings.headless : settings.showHelp) = true;
            continue;
        }
        auto found = valued.find(flag);
        if (found == valued.end()) {
            fail(flag.starts_with("-") ? "unknown option " + flag + " (see --help)"
                                       : "unexpected argument '" + flag + "' (see --help)");
        }
        // Without an inline value the next argument is taken whatever it looks like, and ++i keeps
        // it from being read as a flag: "--frames --headless" fails as an invalid frame count.
        // "--frames=" does have an inline value, an empty one, which the handler refuses.
        if (!inlineValue) {
            if (i + 1 >= arguments.size()) fail(flag + " needs a value");
            inlineValue = arguments[++i];
        }
        found->second(flag, *inlineValue);
    }
    // The fields are tested rather than the flags, so what counts is the state left after any
    // repeated --server.
    if ((settings.server || settings.askServer) && (settings.apiHost || settings.webHost || settings.clientId))
        fail("--server takes no --api-host, --web-host or --client-id: it registers with the server itself");
    if (settings.standInDialect && (settings.server || settings.apiHost || settings.webHost))
        fail("--stand-in starts the built-in stand-in: it takes no --server, --api-host or --web-host");
    return settings;
}

}  // namespace halvane::cli
