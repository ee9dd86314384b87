// The halvane binary: command line → application loop.
#include "runtime/Application.h"
#include "runtime/CommandLine.h"
#include "runtime/Log.h"
#include "runtime/Renderer.h"
#include "runtime/ScriptPlayer.h"
#include "runtime/Stage.h"
#include "shell/AppHost.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

using namespace halvane::runtime;

namespace {

constexpr int EXIT_BAD_INPUT = 2;

int badInput(const std::string& message) {
    std::fprintf(stderr, "halvane: %s\n", message.c_str());
    return EXIT_BAD_INPUT;
}

// Where a file can be written: an existing, writable folder, and not a folder itself.
std::optional<std::string> whyNotWritable(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (!std::filesystem::is_directory(folder, error)) return "folder " + folder.string() + " does not exist";
    if (std::filesystem::is_directory(file, error)) return file.string() + " is a folder";
    if (access(folder.c_str(), W_OK) != 0) return "folder " + folder.string() + " is not writable";
    if (std::filesystem::exists(file, error) && access(file.c_str(), W_OK) != 0)
        return file.string() + " is not writable";
    return std::nullopt;
}

bool writeTree(Application& app, const std::filesystem::path& path) {
    std::ofstream out(path);
    out << app.dumpTree().dump(2) << '\n';
    return bool(out);
}

int run(const AppSettings& settings, std::optional<ScriptPlayer>& script) {
    ApplicationOptions options;
    options.width = settings.width;
    options.height = settings.height;
    options.headless = settings.headless;
    Application app(std::move(options));
    app.setUncaughtErrorHandler(
        [](std::exception_ptr error) { log::error("uncaught error: " + Application::describe(error)); });
    // The app takes over the uncaught errors once it runs.
    halvane::AppHost host(app, settings);

    bool limited = settings.frames || settings.seconds;
    if (script) script->start(app, !limited);
    // The end of the run deactivates the app, which stops the GPU layer; the closing screenshot
    // shows what was on screen before that.
    bool drawing = false;
    auto watchRenderer = app.addFrameHook([&](double) { drawing = app.renderer().isRunning(); });
    app.run({.frames = settings.frames, .seconds = settings.seconds});

    int status = 0;
    if (settings.screenshot) {
        if (drawing) app.renderer().start();
        if (!app.saveScreenshot(*settings.screenshot))
            status = badInput("cannot write screenshot " + settings.screenshot->string());
        if (drawing) app.renderer().stop();
    }
    if (settings.dumpTree && !writeTree(app, *settings.dumpTree))
        status = badInput("cannot write tree " + settings.dumpTree->string());
    if (script && !script->failures().empty()) status = EXIT_BAD_INPUT;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    AppSettings settings;
    try {
        settings = CommandLine::parse(argc, argv);
    } catch (const CommandLineError& error) {
        return badInput(error.what());
    }
    if (settings.showHelp) {
        std::fputs(CommandLine::usage().c_str(), stdout);
        return 0;
    }

    std::optional<ScriptPlayer> script;
    try {
        if (settings.script) script = ScriptPlayer::load(*settings.script);
    } catch (const ScriptError& error) {
        return badInput(error.what());
    }
    std::vector<std::filesystem::path> outputs = script ? script->outputFiles() : std::vector<std::filesystem::path>{};
    if (settings.screenshot) outputs.push_back(*settings.screenshot);
    if (settings.dumpTree) outputs.push_back(*settings.dumpTree);
    for (auto& file : outputs) {
        if (auto why = whyNotWritable(file)) return badInput("cannot write " + file.string() + ": " + *why);
    }

    try {
        // Before a window opens.
        if (!halvane::AppHost::usesStandIn(settings)) halvane::AppHost::instagramSettings(settings, std::nullopt);
        halvane::AppHost::dataDirectory(settings);
    } catch (const halvane::AppSettingsError& error) {
        return badInput(error.what());
    }

    try {
        return run(settings, script);
    } catch (const halvane::AppSettingsError& error) {
        return badInput(error.what());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "halvane: %s%s\n", error.what(), settings.headless ? "" : " (try --headless)");
        return 1;
    }
}
