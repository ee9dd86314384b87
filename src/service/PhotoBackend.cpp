/*
 * Registers the current back end through a plain, unowned pointer; the latest one constructed
 * wins.
 */
#include "service/PhotoBackend.h"

#include <stdexcept>

namespace halvane {

namespace {
PhotoBackend* current = nullptr;
}  // namespace

PhotoBackend& PhotoBackend::instance() {
    if (!current) throw std::logic_error("No photo service back end has been made");
    return *current;
}

bool PhotoBackend::hasInstance() { return current != nullptr; }

PhotoBackend::PhotoBackend() { current = this; }

PhotoBackend::~PhotoBackend() {
    // A newer back end may have taken over; its registration must stay.
    if (current == this) current = nullptr;
}

}  // namespace halvane
