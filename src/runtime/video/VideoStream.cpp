/*
 * Turns stream statuses into fixed lower-case phrases and decides from the text of an address
 * alone, without any parsing or network access, whether a stream may play it.
 */
#include "runtime/video/VideoStream.h"

#include <algorithm>
#include <cctype>

namespace halvane::runtime {

// The views point at string literals, so they stay valid for the whole run. With no default case,
// compilers can warn when a new status lacks a phrase.
std::string_view describe(VideoStreamStatus status) {
    switch (status) {
        case VideoStreamStatus::ConnectionSucceeded: return "connection succeeded";
        case VideoStreamStatus::PlayStart: return "playback started";
        case VideoStreamStatus::Paused: return "paused";
        case VideoStreamStatus::Resumed: return "resumed";
        case VideoStreamStatus::SeekDone: return "seek done";
        case VideoStreamStatus::SeekFailed: return "seek failed";
        case VideoStreamStatus::BufferEmpty: return "buffer empty";
        case VideoStreamStatus::BufferFull: return "buffer full";
        case VideoStreamStatus::BufferFlush: return "buffer flush";
        case VideoStreamStatus::VideoSizeChanged: return "video size changed";
        case VideoStreamStatus::PlayStop: return "playback stopped";
        case VideoStreamStatus::ConnectionClosed: return "connection closed";
        case VideoStreamStatus::StreamNotFound: return "stream not found";
        case VideoStreamStatus::PlayFailed: return "play failed";
        case VideoStreamStatus::InvalidFile: return "invalid file structure";
        case VideoStreamStatus::NoSupportedTrack: return "no supported track found";
        case VideoStreamStatus::StreamFailed: return "stream failed";
        case VideoStreamStatus::ConnectionFailed: return "connection failed";
        case VideoStreamStatus::ConnectionRefused: return "connection refused";
        case VideoStreamStatus::ConnectionTimedOut: return "connection timed out";
        case VideoStreamStatus::ConnectionShutDown: return "connection shut down";
    }
    // Reached only by a value outside the cases, such as a cast integer.
    return "unknown";
}

bool isPlayableVideoURL(std::string_view url) {
    auto startsWith = [url](std::string_view prefix) {
        return url.size() > prefix.size() &&
               std::equal(prefix.begin(), prefix.end(), url.begin(),
                          [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    };
    // Control characters would let an address smuggle in more than one.
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    // An empty address passes the character test but fails both prefixes; a leading space fails
    // them too.
    return clean && (startsWith("http://") || startsWith("https://"));
}

}  // namespace halvane::runtime
