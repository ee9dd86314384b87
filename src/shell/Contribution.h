#pragma once

#include "runtime/events/EventDispatcher.h"
#include "shell/PromptSettings.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace halvane::runtime {
class PurchaseEvent;
class PurchaseService;
class Stage;
}  // namespace halvane::runtime

namespace halvane {

class LoadingBox;

// The offer of a one-time contribution and its purchase through the device's app store, as a
// consumable product. A purchase only marks the user as a contributor; an offer that fails is given
// back. Where the device has no store (the desktop), the offer never shows.
class Contribution : public runtime::EventDispatcher {
public:
    static constexpr std::string_view CONTRIBUTION_SUCCESSFUL = "contributionSuccessful";
    static constexpr std::string_view CONTRIBUTION_FAILED = "contributionFailed";
    static constexpr std::string_view CONTRIBUTION_REFUSED = "contributionRefused";
    static constexpr std::string_view CONTRIBUTION_CANCELLED = "contributionCancelled";
    static constexpr std::string_view OFFER_MESSAGE =
        "If you love using the Halvane app you can show it by making a one time $0.99 contribution!";
    static constexpr std::string_view THANKS_MESSAGE = "Thank you for your contribution";
    static constexpr std::string_view FAILURE_MESSAGE =
        "There was a problem processing the contribution, please try again later.";

    // What the instance is made with, given by the main window's start-up (or a test).
    struct Environment {
        // Null: the desktop's, which supports no purchases.
        std::function<std::shared_ptr<runtime::PurchaseService>()> makePurchaseService;
        // Where the loading box opens.
        std::weak_ptr<runtime::Stage> stage;
        PromptSettings settings;
    };
    static void setEnvironment(Environment environment);

    // Creates the instance on the first call, which initialises the purchase service.
    static Contribution& getInstance();
    static bool hasInstance();
    // Releases the purchase service and forgets the instance.
    static void dispose();

    explicit Contribution(const Environment& environment);
    ~Contribution() override;

    void askForContribution();

    // The store's public key and the product (settings).
    const std::string& GOOGLE_PLAY_INAPP_BILLING_KEY() const { return settings_.storePublicKey; }
    const std::string& ONE_DOLLAR_CONTRIBUTION() const { return settings_.contributionProductID; }

    // The purchase service was set up in this run.
    bool didSetup = false;
    // Shown from the end of the set-up to the end of the purchase; null otherwise.
    const std::shared_ptr<LoadingBox>& loadingBox() const { return loadingBox_; }

private:
    void onOK();
    void onCancel();
    void onSetupSucceeded();
    void onProductsLoaded(const runtime::PurchaseEvent& report);
    void onPurchaseSucceeded(const runtime::PurchaseEvent& report);
    void onPurchaseCancelled();
    void fail(const std::string& message);
    void close();

    std::shared_ptr<runtime::PurchaseService> service_;
    std::weak_ptr<runtime::Stage> stage_;
    PromptSettings settings_;
    std::shared_ptr<LoadingBox> loadingBox_;
    runtime::SubscriptionBag reports_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace halvane
