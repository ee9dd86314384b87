/*
 * Keeps the registered navigator in the current AppContext rather than in a static, so it goes
 * away with the rest of the run's state.
 */
#include "lists/WindowNavigator.h"

#include "runtime/core/AppContext.h"

namespace halvane {
namespace {

struct CurrentNavigator {
    // Not owned: whoever registers it keeps it alive.
    WindowNavigator* navigator = nullptr;
};

}  // namespace

WindowNavigator* WindowNavigator::instance() {
    const auto* current = runtime::AppContext::current().find<CurrentNavigator>();
    return current ? current->navigator : nullptr;
}

void WindowNavigator::setInstance(WindowNavigator* navigator) {
    runtime::AppContext::current().get<CurrentNavigator>().navigator = navigator;
}

}  // namespace halvane
