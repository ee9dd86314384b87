/*
 * Decides after a refresh whether to ask for a share or a contribution, and carries out the answer
 * to the share prompt. Both tests read their counts and dates from AppData and are independent, so
 * one call can open both boxes. An accepted share goes on to ask the system whether it can open
 * the Facebook app's address, then opens the page there or on the web. The answers arrive through
 * callbacks, and those that use this object hold a weak reference to alive_, so they do nothing
 * once it is destroyed.
 */
#include "shell/Prompts.h"

#include "app/Analytics.h"
#include "app/Constants.h"
#include "controls/MessageBox.h"
#include "runtime/system/SystemUrls.h"
#include "shell/AppData.h"
#include "shell/Contribution.h"

namespace halvane {

Prompts::Prompts(runtime::SystemUrls& urls, PromptSettings settings) : urls_(urls), settings_(std::move(settings)) {}

Prompts::~Prompts() = default;

void Prompts::askUserForStuff() {
    if (!AppData::hasInstance()) return;
    auto& appData = AppData::instance();
    if (!appData.userLiked && appData.usedDaysCount >= Constants::NUMBER_OF_DAYS_BEFORE_ASKING_FOR_LIKE &&
        appData.askedToLikeCount < Constants::MAX_TIMES_TO_ASK && appData.isNewDay(appData.lastAskedToLikeDate))
        askUserToLike();
    // Opened second, so its box lies above the share prompt's.
    if (!appData.userContributed && appData.usedDaysCount >= Constants::NUMBER_OF_DAYS_BEFORE_ASKING_FOR_CONTRIBUTION &&
        appData.askedToContributeCount < Constants::MAX_TIMES_TO_ASK && appData.isNewDay(appData.lastAskedToContributDate))
        Contribution::getInstance().askForContribution();
}

void Prompts::askUserToLike() {
    auto& appData = AppData::instance();
    // Read before the increment below: with a limit of 3, a stored count of 2 makes this the third
    // and last prompt, so the refusal button stops offering "Maybe later".
    const bool lastTime = appData.askedToLikeCount >= Constants::MAX_TIMES_TO_ASK - 1;
    auto alive = std::weak_ptr(alive_);
    MessageBox::showMessage(
        SHARE_MESSAGE,
        [this, alive] {
            if (alive.lock()) onLikeAccepted();
        },
        [] {
            // Captures nothing of this object, so it needs no alive check.
            Analytics::instance().logEvent("RefusedFacebook", {{"AskedCount", AppData::instance().askedToLikeCount}});
        },
        "OK", lastTime ? "No" : "Maybe later");
    // Counted at once: a prompt left unanswered still counts.
    appData.incrementAskedToLikeCount();
}

void Prompts::onLikeAccepted() {
    // Accepted is accepted, whatever the check below answers.
    AppData::instance().markUserLiked();
    auto alive = std::weak_ptr(alive_);
    urls_.canOpenURL(settings_.facebookAppPageURL(), [this, alive](bool inFacebookApp) {
        if (!alive.lock()) return;
        const AnalyticsProperties properties{{"IsAndroid", Constants::isAndroid},
                                             {"IsIOS", Constants::isIOS},
                                             {"AskedCount", AppData::instance().askedToLikeCount}};
        if (inFacebookApp) {
            Analytics::instance().logEvent("SentUserToFacebookApp", properties);
            // The check above asks with the page form on both platforms; only the address opened
            // differs on iOS.
            urls_.openURL(Constants::isIOS ? settings_.facebookAppProfileURL() : settings_.facebookAppPageURL());
        } else {
            Analytics::instance().logEvent("SentUserToFacebookWebpage", properties);
            urls_.openURL(settings_.facebookPageURL);
        }
    });
}

}  // namespace halvane
