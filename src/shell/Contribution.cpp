/*
 * Runs a contribution offer from the question to the purchase, driven by the reports of the
 * purchase service. Accepting the offer sets the service up unless that is done, then loads the
 * product, then buys it, each step started by the report of the one before. Refusal, cancellation,
 * failure and success each dispatch their own event and call close(), which drops the loading box.
 * The count of offers in AppData goes up when the box is shown and comes down again in fail().
 */
#include "shell/Contribution.h"

#include "app/Analytics.h"
#include "app/Constants.h"
#include "controls/LoadingBox.h"
#include "controls/MessageBox.h"
#include "runtime/core/AppContext.h"
#include "runtime/core/WhileAlive.h"
#include "runtime/display/Stage.h"
#include "runtime/system/PurchaseService.h"
#include "shell/AppData.h"

namespace halvane {

namespace {

struct ContributionEnvironment {
    Contribution::Environment environment;
};

}  // namespace

void Contribution::setEnvironment(Environment environment) {
    // Read when getInstance() makes the instance; a later change has no effect on one that exists.
    runtime::AppContext::current().get<ContributionEnvironment>().environment = std::move(environment);
}

Contribution& Contribution::getInstance() {
    auto& context = runtime::AppContext::current();
    if (auto* contribution = context.find<Contribution>()) return *contribution;
    return context.set(std::make_shared<Contribution>(context.get<ContributionEnvironment>().environment));
}

bool Contribution::hasInstance() { return runtime::AppContext::current().find<Contribution>() != nullptr; }

void Contribution::dispose() { runtime::AppContext::current().erase<Contribution>(); }

Contribution::Contribution(const Environment& environment)
    : service_(environment.makePurchaseService ? environment.makePurchaseService() : nullptr),
      stage_(environment.stage),
      settings_(environment.settings) {
    // Covers a missing factory and one that returns null, so the rest of the class uses service_
    // without a null test.
    if (!service_) service_ = std::make_shared<runtime::UnsupportedPurchaseService>();
    using E = runtime::PurchaseEvent;
    auto on = [this](std::string_view type, std::function<void(const E&)> handler) {
        reports_ += service_->addEventListener<E>(type, [handler = std::move(handler)](E& e) { handler(e); });
    };
    on(E::SETUP_SUCCEEDED, [this](const E&) { onSetupSucceeded(); });
    on(E::SETUP_FAILED, [this](const E& e) { fail(e.message()); });
    on(E::PRODUCTS_LOADED, [this](const E& e) { onProductsLoaded(e); });
    on(E::PRODUCTS_FAILED, [this](const E& e) { fail(e.message()); });
    on(E::PRODUCT_INVALID, [this](const E& e) { fail(e.message()); });
    on(E::PURCHASE_SUCCEEDED, [this](const E& e) { onPurchaseSucceeded(e); });
    on(E::PURCHASE_CANCELLED, [this](const E&) { onPurchaseCancelled(); });
    on(E::PURCHASE_FAILED, [this](const E& e) { fail(e.message()); });
    // The consumption's own reports are not waited for.
    using Store = runtime::PurchaseService::Store;
    if (Constants::isAndroid) {
        service_->chooseStore(Store::GooglePlay);
    } else if (Constants::isIOS) {
        service_->chooseStore(Store::AppleAppStore);
    }
}

Contribution::~Contribution() {
    // Ends the subscriptions before the release, so that a report sent during it can't reach a
    // handler of a half-destroyed object.
    reports_.clear();
    close();
    service_->release();
}

void Contribution::askForContribution() {
    if (!service_->isSupported()) return;
    auto& appData = AppData::instance();
    // Read before the count goes up below: with a maximum of 3, a stored 2 means this is the third
    // offer, which gets "No" in place of "Maybe later".
    const bool lastOffer = appData.askedToContributeCount >= Constants::MAX_TIMES_TO_ASK - 1;
    // The box may outlive this object (dispose); its handlers then do nothing.
    const std::weak_ptr<int> alive = alive_;
    MessageBox::showMessage(OFFER_MESSAGE, runtime::whileAlive(alive, [this] { onOK(); }),
                            runtime::whileAlive(alive, [this] { onCancel(); }), "OK", lastOffer ? "No" : "Maybe later");
    // Counted at once: an offer left unanswered still counts.
    appData.incrementAskedToContributeCount();
}

void Contribution::onOK() {
    Analytics::instance().logEvent("ContributionAccepted", {{"AskedCount", AppData::instance().askedToContributeCount}});
    // Once the service is set up, setUp is not called again, so the step its report would start is
    // called directly.
    if (!didSetup) {
        service_->setUp(settings_.storePublicKey);
    } else {
        onSetupSucceeded();
    }
}

void Contribution::onCancel() {
    Analytics::instance().logEvent("ContributionRefused", {{"AskedCount", AppData::instance().askedToContributeCount}});
    dispatchEventWith(CONTRIBUTION_REFUSED);
    close();
}

void Contribution::onSetupSucceeded() {
    didSetup = true;
    if (!loadingBox_) {
        // The stage is held weakly; once it is gone the purchase goes on without a loading box.
        if (auto stage = stage_.lock()) loadingBox_ = LoadingBox::create(*stage);
    }
    if (loadingBox_) loadingBox_->show();
    service_->loadProducts({settings_.contributionProductID});
}

void Contribution::onProductsLoaded(const runtime::PurchaseEvent& report) {
    if (!service_->purchase(settings_.contributionProductID, 1)) fail(report.message());
}

void Contribution::onPurchaseSucceeded(const runtime::PurchaseEvent& report) {
    // Saved first, so the contribution is on record before the message, the consumption and the
    // listeners run.
    AppData::instance().markUserContributed();
    Analytics::instance().logEvent("ContributionSuccessful");
    if (loadingBox_) loadingBox_->hide();
    MessageBox::showMessage(THANKS_MESSAGE, {}, {}, "OK", "");
    // Consumed, so that the product can be bought again.
    if (!report.purchases().empty()) service_->consume(report.purchases().front());
    dispatchEventWith(CONTRIBUTION_SUCCESSFUL);
    close();
}

void Contribution::onPurchaseCancelled() {
    Analytics::instance().logEvent("ContributionCancelled");
    dispatchEventWith(CONTRIBUTION_CANCELLED);
    close();
}

// Takes the failures of set-up, loading and purchase alike. An offer made at count 1 raised it to
// 2; failing brings it back to 1, while a refusal or a cancelled purchase leaves it at 2.
void Contribution::fail(const std::string& message) {
    // An offer that failed does not count against the offers.
    AppData::instance().decrementAskedToContributeCount();
    Analytics::instance().logEvent("ContributionFailed", {{"Error", message}});
    dispatchEventWith(CONTRIBUTION_FAILED);
    close();
    if (Constants::isIOS) MessageBox::showMessage(FAILURE_MESSAGE, {}, {}, "OK", "");
}

void Contribution::close() {
    if (!loadingBox_) return;
    // Moved out first, so loadingBox_ is already null if dispose() leads back here. The next
    // accepted offer makes a new box.
    auto box = std::move(loadingBox_);
    box->dispose();
}

}  // namespace halvane
