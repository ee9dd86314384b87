#pragma once

#include "runtime/events/EventDispatcher.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {
class Application;
}

namespace halvane::cli {

using runtime::Application;
using runtime::Subscription;

// A script that cannot be read or understood; the message names the file and line.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Timed steps for headless tours, one a line ('#' starts a comment), in stage pixels and seconds:
//   wait S · tap X Y · press X Y · move X Y · release X Y · drag X1 Y1 X2 Y2 DURATION · hold X Y S
//   key back · key CODE · key NAME · type TEXT · fault PATTERN STATUS · fault clear · post CAPTION
//   activate · screenshot FILE · dump-tree FILE · stage W H
// Key names are return, backspace, delete, left, right, home, end, a letter or digit, after
// optional "ctrl+" and "shift+". type takes the rest of its line, '#' included, as typed text. fault
// makes the stand-in service answer requests whose path fully matches PATTERN with STATUS; post
// has the stand-in's signed-in user post a photo with the caption (the rest of the line).
// After `stage W H` the positions are those of a W × H stage, scaled to the app's stage, so one tour
// plays at every size; "{size}" in a file name becomes the app's stage size ("540x960").
// Each input step takes one frame (a tap two: press, then release; a drag one per frame of its
// duration and one more to release; a hold its time and one more to release); activate takes one;
// a key or a text one; waits take their time; screenshots, tree dumps, faults and posts none.
class ScriptPlayer {
public:
    enum class Action {
        Wait, Tap, Press, Move, Release, Drag, Hold, Key, Type, Fault, Post, Activate, Screenshot, DumpTree, Stage
    };
    struct Step {
        Action action;
        int line;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        double seconds = 0;  // a wait's, a drag's or a hold's length
        int keyCode = 0;
        unsigned modifiers = 0;  // KeyboardEvent's
        std::string text = {};   // typed text, a caption; a fault's path pattern (empty: clear the faults)
        int status = 0;          // a fault's
        std::filesystem::path file = {};
        // The stage size the positions are given for; 0: the app's own.
        double stageWidth = 0, stageHeight = 0;
    };

    // Throws ScriptError.
    static ScriptPlayer parse(std::string_view text, const std::string& name = "script");
    static ScriptPlayer load(const std::filesystem::path& path);

    const std::vector<Step>& steps() const { return steps_; }
    // The files the script writes.
    std::vector<std::filesystem::path> outputFiles() const;

    // Plays the script on the app from its next frame on, optionally quitting it at the end.
    void start(Application& app, bool quitWhenDone);
    bool finished() const { return next_ >= steps_.size(); }
    // Outputs that could not be written, one message each.
    const std::vector<std::string>& failures() const { return failures_; }

    // What the steps that reach the stand-in service do; each is false when there is no service to
    // tell (its host is not in this process).
    struct ServiceControl {
        // With a pattern, adds a fault answering `status`; with none, clears them.
        std::function<bool(const std::string& pattern, int status)> fault;
        std::function<bool(const std::string& caption)> post;
    };
    void setServiceControl(ServiceControl control) { serviceControl_ = std::move(control); }

    // The touch id the script's contacts use.
    static constexpr int TOUCH_ID = 1;

private:
    void advance(Application& app);
    // Runs the current step for this frame; true when it is done.
    bool perform(Application& app, const Step& step, double now);
    // The file name with "{size}" replaced.
    static std::filesystem::path outputPath(Application& app, const Step& step);

    std::string name_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    // Progress within the current step.
    bool stepStarted_ = false;
    double stepStart_ = 0;
    int stepFrame_ = 0;
    bool dragAtEnd_ = false;
    std::vector<std::string> failures_;
    ServiceControl serviceControl_;
    Subscription hook_;
};

}  // namespace halvane::cli
