#pragma once

#include "cli/AppSettings.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvane::cli {

// A command line the app cannot run with; the message is one line for the user.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `--flag value` and `--flag=value` arguments into AppSettings.
class CommandLine {
public:
    // The arguments after the program name. Throws CommandLineError.
    static AppSettings parse(const std::vector<std::string>& arguments);
    static AppSettings parse(int argc, const char* const* argv);
    static std::string usage();

    // "WxH" with positive integers and a portrait shape (height above width); nullopt otherwise.
    static std::optional<std::pair<int, int>> parseSize(std::string_view text);
};

}  // namespace halvane::cli
