#pragma once

#include "shell/PromptSettings.h"

#include <memory>

namespace halvane::runtime {
class SystemUrls;
}

namespace halvane {

// The two favours the app asks after a refresh, each at most once a day of the month and three
// times in all: a visit to its Facebook page (the share prompt) and a contribution.
class Prompts {
public:
    Prompts(runtime::SystemUrls& urls, PromptSettings settings);
    ~Prompts();

    static constexpr std::string_view SHARE_MESSAGE = "Share this app with your friends on the Halvane app Facebook page";

    // The prompt test, after every refresh that reached the list.
    void askUserForStuff();
    void askUserToLike();

private:
    void onLikeAccepted();

    runtime::SystemUrls& urls_;
    PromptSettings settings_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace halvane
