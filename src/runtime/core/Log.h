#pragma once

#include <string_view>

namespace halvane::runtime::log {

// The debug log: diagnostic lines for developers, on standard error. Never give it a secret.
enum class Level { Debug, Warning, Error };

void write(Level level, std::string_view message);
inline void debug(std::string_view message) { write(Level::Debug, message); }
inline void warning(std::string_view message) { write(Level::Warning, message); }
inline void error(std::string_view message) { write(Level::Error, message); }

// Tests silence or capture the log; nullptr restores standard error.
using Sink = void (*)(Level, std::string_view, void* context);
void setSink(Sink sink, void* context);
// Debug lines are dropped unless enabled (HALVANE_DEBUG=1 or this call).
void setDebugEnabled(bool enabled);

}  // namespace halvane::runtime::log
