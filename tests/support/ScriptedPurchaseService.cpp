/*
 * Plays a store and the system's address handling from settings that a test can change. Each store
 * call is logged in the shared script, and the outcome is picked from the script at that moment.
 * The matching event is only posted to the task queue, so listeners hear of it when the queue is
 * next drained, not within the call.
 */
#include "support/ScriptedPurchaseService.h"

#include "runtime/core/TaskQueue.h"

#include <algorithm>

namespace halvane::test {

void ScriptedPurchaseService::report(std::string_view type, std::string message, std::vector<runtime::Purchase> purchases) {
    // The task may outlive the service. alive_ ends with the service, so the weak pointer then
    // fails to lock and the task returns before touching `this`. The type is copied because a
    // string_view would not keep its text until then.
    tasks_.post([this, alive = std::weak_ptr(alive_), type = std::string(type), message = std::move(message),
                 purchases = std::move(purchases)] {
        if (!alive.lock()) return;
        runtime::PurchaseEvent event(type, message, purchases);
        dispatchEvent(event);
    });
}

void ScriptedPurchaseService::chooseStore(Store store) {
    script_->calls.push_back(store == Store::GooglePlay ? "chooseStore GooglePlay"
                             : store == Store::AppleAppStore ? "chooseStore AppleAppStore"
                                                             : "chooseStore None");
}

void ScriptedPurchaseService::setUp(const std::string& storePublicKey) {
    script_->calls.push_back("setUp " + storePublicKey);
    if (script_->setUpSucceeds) {
        report(runtime::PurchaseEvent::SETUP_SUCCEEDED);
    } else {
        report(runtime::PurchaseEvent::SETUP_FAILED, "billing unavailable");
    }
}

void ScriptedPurchaseService::loadProducts(const std::vector<std::string>& productIds) {
    // Only the first ID is logged, however many are asked for.
    script_->calls.push_back("loadProducts " + (productIds.empty() ? std::string() : productIds.front()));
    using P = Script::Products;
    switch (script_->products) {
        case P::Loaded: return report(runtime::PurchaseEvent::PRODUCTS_LOADED, "products loaded");
        case P::Failed: return report(runtime::PurchaseEvent::PRODUCTS_FAILED, "no connection to the store");
        case P::Invalid: return report(runtime::PurchaseEvent::PRODUCT_INVALID, "unknown product");
    }
}

bool ScriptedPurchaseService::purchase(const std::string& productId, int quantity) {
    script_->calls.push_back("purchase " + productId + " " + std::to_string(quantity));
    // A purchase that does not start is logged all the same, but no event follows.
    if (!script_->purchaseStarts) return false;
    using P = Script::Purchase;
    switch (script_->purchase) {
        case P::Succeeds:
            // The quantity appears only in the log. Passing this purchase on to consume() logs
            // "consume order-1".
            report(runtime::PurchaseEvent::PURCHASE_SUCCEEDED, {}, {{productId, "order-1", "token-1"}});
            break;
        case P::Cancelled: report(runtime::PurchaseEvent::PURCHASE_CANCELLED); break;
        case P::Fails: report(runtime::PurchaseEvent::PURCHASE_FAILED, "card declined"); break;
    }
    return true;
}

void ScriptedPurchaseService::consume(const runtime::Purchase& purchase) {
    script_->calls.push_back("consume " + purchase.orderId);
    report(runtime::PurchaseEvent::CONSUME_SUCCEEDED);
}

void RecordingSystemUrls::canOpenURL(const std::string& url, std::function<void(bool)> answer) {
    asked.push_back(url);
    // Without a colon, find gives npos and the whole text counts as the scheme. "mailto:a" gives
    // "mailto", which the default list lacks, so the answer is false.
    const auto scheme = url.substr(0, url.find(':'));
    const bool can = std::find(handledSchemes.begin(), handledSchemes.end(), scheme) != handledSchemes.end();
    // The answer is settled before posting and the task does not use `this`, so it needs no check
    // like the one in report().
    tasks_.post([answer = std::move(answer), can] { answer(can); });
}

}  // namespace halvane::test
