/*
 * Turns the text of a tour into a list of steps and plays them on the application from a frame
 * hook. load reads the file and passes its text to parse, which throws on the first bad line,
 * before anything plays. start installs the hook; each call has advance run the step at next_
 * through perform, which queues input, writes a file or tells the service. The step index, start
 * time and frame count live in the player between frames, so a step can span several of them. A
 * failed output or service call is recorded in failures_ and playback goes on.
 */
#include "cli/ScriptPlayer.h"

#include "runtime/Application.h"
#include "runtime/core/Log.h"
#include "runtime/display/Stage.h"
#include "runtime/events/KeyboardEvent.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <tuple>
#include <sstream>

namespace halvane::cli {

using namespace runtime;
namespace {

// What follows a step's name.
enum class Arguments { Numbers, KeyCode, RestOfLine, Fault };

// How one step's line is read: the action it becomes and what must follow its name. numbers stays
// 0 for the kinds that don't take a fixed count of numbers.
struct Grammar {
    ScriptPlayer::Action action;
    Arguments arguments = Arguments::Numbers;
    int numbers = 0;  // how many, for Numbers
};

// The steps recognised by their first word. "type" and "post" are absent because parse handles
// them earlier, on the untrimmed line.
const std::map<std::string, Grammar, std::less<>>& commands() {
    using A = ScriptPlayer::Action;
    using enum Arguments;
    // The transparent std::less<> allows lookups by string_view without building a string.
    static const std::map<std::string, Grammar, std::less<>> table = {
        {"wait", {A::Wait, Numbers, 1}},
        {"tap", {A::Tap, Numbers, 2}},
        {"press", {A::Press, Numbers, 2}},
        {"move", {A::Move, Numbers, 2}},
        {"release", {A::Release, Numbers, 2}},
        {"drag", {A::Drag, Numbers, 5}},
        {"hold", {A::Hold, Numbers, 3}},
        {"key", {A::Key, KeyCode}},
        {"fault", {A::Fault, Fault}},
        {"activate", {A::Activate, Numbers, 0}},
        {"screenshot", {A::Screenshot, RestOfLine}},
        {"dump-tree", {A::DumpTree, RestOfLine}},
        {"stage", {A::Stage, Numbers, 2}},
    };
    return table;
}

// Strips '\r' as well as blanks, so lines of a CRLF file parse like others. Text that is all
// blanks gives an empty string.
std::string trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// The whole word must be a finite number: "12px" stops from_chars early and is refused, as are
// "inf" and "nan".
std::optional<double> number(const std::string& word) {
    double value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "ctrl+shift+left" and the like; none for an unknown name.
std::optional<std::pair<int, unsigned>> namedKey(std::string_view name) {
    unsigned modifiers = KeyboardEvent::NONE;
    // Repeats until a pass strips nothing, so the prefixes may come in either order. For
    // "shift+ctrl+left" the first pass takes "shift+", the second "ctrl+", and the third ends the
    // loop. A prefix with nothing after it is left in place and then matches no key.
    for (bool more = true; more;) {
        more = false;
        for (auto [prefix, modifier] : {std::pair{"ctrl+", KeyboardEvent::CTRL}, std::pair{"shift+", KeyboardEvent::SHIFT}}) {
            if (name.starts_with(prefix) && name.size() > std::string_view(prefix).size()) {
                modifiers |= modifier;
                name.remove_prefix(std::string_view(prefix).size());
                more = true;
            }
        }
    }
    static const std::map<std::string, int, std::less<>> keys = {
        {"back", KeyboardEvent::BACK},   {"return", KeyboardEvent::RETURN}, {"backspace", KeyboardEvent::BACKSPACE},
        {"delete", KeyboardEvent::DELETE}, {"left", KeyboardEvent::LEFT},   {"right", KeyboardEvent::RIGHT},
        {"home", KeyboardEvent::HOME},   {"end", KeyboardEvent::END}};
    if (auto found = keys.find(name); found != keys.end()) return std::pair{found->second, modifiers};
    // Letters and digits report SDL's codes: their lower-case characters.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return std::pair{int(std::tolower(static_cast<unsigned char>(name[0]))), modifiers};
    return std::nullopt;
}

}  // namespace

// Reads one step a line and keeps its line number for later failure messages. Text steps are
// recognised first, then comments are cut and the table decides how the remaining words are
// checked.
ScriptPlayer ScriptPlayer::parse(std::string_view text, const std::string& name) {
    ScriptPlayer player;
    player.name_ = name;
    std::istringstream lines{std::string(text)};
    std::string raw;
    // The size given by the latest stage line; 0 until there is one. Later steps from the table
    // copy it, so a script can switch sizes midway.
    double stageWidth = 0, stageHeight = 0;
    for (int lineNumber = 1; std::getline(lines, raw); ++lineNumber) {
        // Always throws, so the code after a failed check can rely on what was checked, such as
        // found being a valid entry.
        auto fail = [&](const std::string& message) {
            throw ScriptError(name + ":" + std::to_string(lineNumber) + ": " + message);
        };
        // Typed text and captions may hold '#' (tags) and end in spaces: the whole rest of the line,
        // as it stands, is the text. Only a CRLF file's carriage return is not part of it.
        std::string_view whole = raw;
        if (whole.ends_with('\r')) whole.remove_suffix(1);
        // On a blank line find_first_not_of gives npos, and the min turns that into removing
        // everything.
        whole.remove_prefix(std::min(whole.size(), whole.find_first_not_of(" \t")));
        bool isText = false;
        // Must come before the cut at '#', which would shorten a caption such as "post sunset
        // #sea".
        for (auto [word, action] : {std::pair{std::string("type"), Action::Type}, std::pair{std::string("post"), Action::Post}}) {
            // The word must stand alone or be followed by a blank, so "typed" is not taken for
            // "type".
            if (trim(whole) != word && !whole.starts_with(word + " ") && !whole.starts_with(word + "\t")) continue;
            if (whole.size() <= word.size() + 1) fail(word + " needs a text");
            Step step{action, lineNumber};
            // Drops just the one separator after the word; further blanks belong to the text.
            // "type  a" types a space and then "a".
            step.text = std::string(whole.substr(word.size() + 1));
            player.steps_.push_back(std::move(step));
            isText = true;
        }
        if (isText) continue;
        // Everything from '#' on is a comment, so file names and path patterns cannot contain one.
        // Without a '#', find gives npos and substr keeps the full line.
        std::string line = trim(std::string_view(raw).substr(0, raw.find('#')));
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string command;
        words >> command;
        auto found = commands().find(command);
        if (found == commands().end()) fail("unknown step '" + command + "'");
        const Grammar& grammar = found->second;
        Step step{grammar.action, lineNumber};
        step.stageWidth = stageWidth;
        step.stageHeight = stageHeight;

        if (grammar.arguments == Arguments::RestOfLine) {
            // Takes the rest of the line rather than one word, so a file name may contain spaces.
            std::string rest = trim(line.substr(command.size()));
            if (rest.empty()) fail(command + " needs a file name");
            step.file = rest;
            player.steps_.push_back(std::move(step));
            continue;
        }
        std::vector<std::string> arguments;
        for (std::string word; words >> word;) arguments.push_back(word);
        if (grammar.arguments == Arguments::KeyCode) {
            if (arguments.size() != 1) fail("key needs a key name or a key code");
            // Parsed up front but used just when the name lookup fails. A single digit is
            // therefore a key name: "key 5" sends the character code 53, while "key 13" sends code
            // 13. The numeric branch takes whole values from 0 to 2147483647, so the cast to int
            // cannot overflow.
            auto code = number(arguments[0]);
            if (auto named = namedKey(arguments[0])) {
                std::tie(step.keyCode, step.modifiers) = *named;
            } else if (code && *code == std::floor(*code) && *code >= 0 && *code < 2147483648.0) {
                step.keyCode = int(*code);
            } else {
                fail("key needs a key name or a key code, not '" + arguments[0] + "'");
            }
            player.steps_.push_back(std::move(step));
            continue;
        }
        if (grammar.arguments == Arguments::Fault) {
            // Stored with an empty text and a status of 0, which is how a clearing step differs
            // from one that adds a fault.
            if (arguments.size() == 1 && arguments[0] == "clear") {
                player.steps_.push_back(std::move(step));
                continue;
            }
            // With a wrong count of arguments the status stays empty and falls into the same error
            // as a bad one. A fraction such as 404.5 is refused too.
            auto status = arguments.size() == 2 ? number(arguments[1]) : std::nullopt;
            if (!status || *status < 100 || *status > 599 || *status != std::floor(*status))
                fail("fault needs a path pattern and an HTTP status, or 'clear'");
            // Compiled here just to test it, so a malformed pattern is reported with its line
            // instead of failing during play. The step keeps the text.
            try {
                std::regex check(arguments[0]);
            } catch (const std::regex_error&) {
                fail("'" + arguments[0] + "' is not a path pattern");
            }
            step.text = arguments[0];
            step.status = int(*status);
            player.steps_.push_back(std::move(step));
            continue;
        }
        // The remaining steps take a fixed count of numbers. Checking the count here is what makes
        // the fixed indexes into values below valid.
        int wanted = grammar.numbers;
        if (wanted == 0 && !arguments.empty()) fail(command + " takes nothing after it");
        if (int(arguments.size()) != wanted)
            fail(command + " needs " + std::to_string(wanted) + (wanted == 1 ? " number" : " numbers"));
        std::vector<double> values;
        for (auto& word : arguments) {
            auto value = number(word);
            if (!value) fail("'" + word + "' is not a number");
            values.push_back(*value);
        }
        switch (step.action) {
            // Leaves no step behind: the continue goes on to the next line of the script, and the
            // size reaches later steps through stageWidth and stageHeight. Both must be above 0
            // because perform divides by them.
            case Action::Stage:
                if (!(values[0] > 0 && values[1] > 0)) fail("stage needs a width and a height above 0");
                stageWidth = values[0];
                stageHeight = values[1];
                continue;
            case Action::Wait:
                if (values[0] < 0) fail("wait needs a time of 0 or more seconds");
                step.seconds = values[0];
                break;
            case Action::Hold:
                if (values[2] < 0) fail("hold needs a time of 0 or more seconds");
                step.x1 = values[0], step.y1 = values[1];
                step.seconds = values[2];
                break;
            case Action::Drag:
                if (values[4] < 0) fail("drag needs a duration of 0 or more seconds");
                step.x1 = values[0], step.y1 = values[1], step.x2 = values[2], step.y2 = values[3];
                step.seconds = values[4];
                break;
            case Action::Tap:
            case Action::Press:
            case Action::Move:
            case Action::Release:
                step.x1 = values[0], step.y1 = values[1];
                break;
            default:
                break;
        }
        player.steps_.push_back(std::move(step));
    }
    return player;
}

// Opened as binary so the text reaches parse unchanged; parse deals with carriage returns itself.
// An empty file gives a player with no steps, which is finished from the start.
ScriptPlayer ScriptPlayer::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    // Opening a directory as a stream can succeed on some platforms, so it is ruled out
    // explicitly. The error_code overload keeps a failed query from throwing a filesystem
    // exception.
    if (!in || std::filesystem::is_directory(path, error)) throw ScriptError("cannot read script " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ScriptError("cannot read script " + path.string());
    return parse(text.str(), path.string());
}

// Gives the names as written in the script, with "{size}" not yet replaced, in script order and
// with repeats kept.
std::vector<std::filesystem::path> ScriptPlayer::outputFiles() const {
    std::vector<std::filesystem::path> files;
    for (auto& step : steps_)
        if (!step.file.empty()) files.push_back(step.file);
    return files;
}

// Begins at the first step again. The hook captures this and the application by reference, so the
// player must neither move nor go away while hook_ is active.
void ScriptPlayer::start(Application& app, bool quitWhenDone) {
    next_ = 0;
    stepStarted_ = false;
    // The tour's steps are the only input while it plays: a real pointer resting over the window
    // would otherwise hover as touch 0, ahead of the tour's finger.
    app.input().setDevicesIgnored(true);
    hook_ = app.addFrameHook([this, &app, quitWhenDone](double) {
        advance(app);
        // Runs after advance, so real devices come back in the same frame that completes the last
        // step. The test of devicesIgnored makes this happen once, though the hook goes on being
        // called.
        if (finished() && app.input().devicesIgnored()) app.input().setDevicesIgnored(false);
        // Steps are timed by frames, which must keep coming while the app rests.
        if (!finished()) app.requestFrame();
        if (finished() && quitWhenDone) app.quit();
    });
}

// Runs as many steps as fit in this frame. After "wait 1", a screenshot and a tap's press can all
// happen in one call, while a screenshot after a tap waits for the frame following the release.
void ScriptPlayer::advance(Application& app) {
    const double now = app.clock().now();
    while (!finished()) {
        const Step& step = steps_[next_];
        // Start time and frame count are set when a step first runs, not when the one before it
        // ended. An unfinished step keeps both across frames.
        if (!stepStarted_) {
            stepStarted_ = true;
            stepStart_ = now;
            stepFrame_ = 0;
        }
        bool done = perform(app, step, now);
        // Counted after perform, which therefore sees 0 on a step's first frame.
        ++stepFrame_;
        // Steps that queue no input let the next one begin at once. The others end the frame, so
        // two input steps never share one.
        bool tookFrame = step.action != Action::Screenshot && step.action != Action::DumpTree &&
                         step.action != Action::Wait && step.action != Action::Fault && step.action != Action::Post;
        if (!done) return;
        ++next_;
        stepStarted_ = false;
        if (tookFrame) return;  // the next step starts with the next frame
    }
}

std::filesystem::path ScriptPlayer::outputPath(Application& app, const Step& step) {
    std::string name = step.file.string();
    const std::string size = std::to_string(int(app.stage().stageWidth())) + "x" +
                             std::to_string(int(app.stage().stageHeight()));
    // The search resumes after the inserted size, so replaced text is not scanned again. Fractions
    // of the stage size are cut off: 540.6 by 960 gives "540x960".
    for (auto at = name.find("{size}"); at != std::string::npos; at = name.find("{size}", at + size.size())) {
        name.replace(at, 6, size);
    }
    return name;
}

bool ScriptPlayer::perform(Application& app, const Step& original, double now) {
    SdlInput& input = app.input();
    // A copy, because the scaling below must start from the script's values on each frame. Scaling
    // the stored step would multiply a drag's positions again every frame.
    Step step = original;
    // Each axis scales by itself. With "stage 540 960" on a 1080 by 1440 stage, the point 100,200
    // becomes 200,300. A width of 0 means no stage line came before the step, and positions are
    // used as they are.
    if (step.stageWidth > 0) {
        const double sx = app.stage().stageWidth() / step.stageWidth;
        const double sy = app.stage().stageHeight() / step.stageHeight;
        step.x1 *= sx, step.x2 *= sx;
        step.y1 *= sy, step.y2 *= sy;
    }
    if (!step.file.empty()) step.file = outputPath(app, step);
    switch (step.action) {
        case Action::Wait:
            // Frames fall at 1/60 s steps that do not add up exactly; a hair early counts.
            return now - stepStart_ >= step.seconds - 1e-6;
        case Action::Press:
            input.enqueueTouch(TOUCH_ID, TouchPhase::Began, step.x1, step.y1);
            return true;
        case Action::Move:
            input.enqueueTouch(TOUCH_ID, TouchPhase::Moved, step.x1, step.y1);
            return true;
        case Action::Release:
            input.enqueueTouch(TOUCH_ID, TouchPhase::Ended, step.x1, step.y1);
            return true;
        case Action::Tap:
            // Press and release go in separate frames: the first call queues Began and reports not
            // done, the second queues Ended.
            input.enqueueTouch(TOUCH_ID, stepFrame_ == 0 ? TouchPhase::Began : TouchPhase::Ended, step.x1, step.y1);
            return stepFrame_ > 0;
        case Action::Drag: {
            // On the tour's own frame clock: each frame of the drag is 1/FRAME_RATE later, however
            // long the app took to draw it, so a tour moves and throws the same on any machine.
            const double frameTime = 1.0 / Application::FRAME_RATE;
            // Touches carry this computed time instead of now, so the time between two drag
            // samples is the same on a slow frame as on a fast one.
            const double at = stepStart_ + stepFrame_ * frameTime;
            if (stepFrame_ == 0) {
                input.enqueueTouch(TOUCH_ID, TouchPhase::Began, step.x1, step.y1, at);
                dragAtEnd_ = false;
                return false;
            }
            // Set by the frame that moved to the end point. The release follows one frame later at
            // the same point.
            if (dragAtEnd_) {
                input.enqueueTouch(TOUCH_ID, TouchPhase::Ended, step.x2, step.y2, at);
                return true;
            }
            // The share of the path covered so far. At a FRAME_RATE of 60, a drag of 0.05 s
            // presses on frame 0, moves to 1/3, 2/3 and the end on frames 1 to 3, and releases on
            // frame 4. A duration of 0 skips the division and moves straight to the end on frame
            // 1.
            double f = step.seconds > 0 ? std::min(1.0, stepFrame_ * frameTime / step.seconds) : 1.0;
            // Rounding can leave the share a hair below 1, which would cost an extra frame;
            // snapping makes the last move land exactly on the end point.
            if (f >= 1.0 - 1e-6) {
                f = 1.0;
                dragAtEnd_ = true;
            }
            input.enqueueTouch(TOUCH_ID, TouchPhase::Moved, step.x1 + (step.x2 - step.x1) * f,
                               step.y1 + (step.y2 - step.y1) * f, at);
            return false;
        }
        case Action::Hold:
            // Returning here keeps press and release in different frames even for a hold of 0
            // seconds.
            if (stepFrame_ == 0) {
                input.enqueueTouch(TOUCH_ID, TouchPhase::Began, step.x1, step.y1);
                return false;
            }
            if (now - stepStart_ < step.seconds - 1e-6) return false;
            input.enqueueTouch(TOUCH_ID, TouchPhase::Ended, step.x1, step.y1);
            return true;
        case Action::Activate:
            app.bringToForeground();
            return true;
        case Action::Stage:
            return true;
        case Action::Key:
            // Down and up are queued together in one frame, so a key step cannot hold a key.
            input.enqueueKey(KeyboardEvent::KEY_DOWN, step.keyCode, step.modifiers);
            input.enqueueKey(KeyboardEvent::KEY_UP, step.keyCode, step.modifiers);
            return true;
        case Action::Type:
            input.enqueueText(step.text);
            return true;
        case Action::Fault:
        case Action::Post: {
            // A handler that was never set counts the same as one that returns false: the failure
            // is recorded and the tour continues.
            const bool done = step.action == Action::Fault
                                  ? serviceControl_.fault && serviceControl_.fault(step.text, step.status)
                                  : serviceControl_.post && serviceControl_.post(step.text);
            if (!done) {
                failures_.push_back(name_ + ":" + std::to_string(step.line) +
                                    ": no stand-in service in this process to tell");
                log::error(failures_.back());
            }
            return true;
        }
        case Action::Screenshot:
            if (!app.saveScreenshot(step.file)) {
                failures_.push_back(name_ + ":" + std::to_string(step.line) + ": cannot write screenshot " +
                                    step.file.string());
                log::error(failures_.back());
            }
            return true;
        case Action::DumpTree: {
            // A file that cannot be opened leaves the stream in a failed state, so the test after
            // writing catches it.
            std::ofstream out(step.file);
            out << app.dumpTree().dump(2) << '\n';
            if (!out) {
                failures_.push_back(name_ + ":" + std::to_string(step.line) + ": cannot write tree " +
                                    step.file.string());
                log::error(failures_.back());
            }
            return true;
        }
    }
    return true;
}

}  // namespace halvane::cli
