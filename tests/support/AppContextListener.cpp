#include "support/AppContextListener.h"

#include "controls/MessageBox.h"
#include "graphics/FTELabel.h"
#include "runtime/core/AppContext.h"
#include "runtime/display/Stage.h"

#include <string>

namespace halvane::test {

void AppContextListener::OnTestStart(const testing::TestInfo&) { runtime::AppContext::current().clear(); }

void AppContextListener::OnTestEnd(const testing::TestInfo&) {
    // Runs after the fixture is gone: a box still open, or a stage still alive with children, is
    // held by nothing the test owns any more.
    const auto& boxes = MessageBox::openMessageBoxes();
    if (!boxes.empty()) {
        std::string texts;
        for (const auto& box : boxes) texts += "\n  \"" + box->label()->getText().value_or("") + "\"";
        ADD_FAILURE() << boxes.size() << " message box(es) left open:" << texts;
    }
    if (auto stage = MessageBox::boxesStage(); stage && stage->numChildren() > 0) {
        ADD_FAILURE() << "the message boxes' stage outlived the test with " << stage->numChildren()
                      << " display object(s) on it";
    }
    MessageBox::closeOpenMessageBoxes();
    runtime::AppContext::current().clear();
}

}  // namespace halvane::test
