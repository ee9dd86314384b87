#pragma once

#include "runtime/events/Event.h"
#include "runtime/events/EventDispatcher.h"

#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {

// One purchase the store made.
struct Purchase {
    std::string productId;
    std::string orderId;
    std::string token;
};

// A report of the in-app purchase service; failures carry the store's message.
class PurchaseEvent : public Event {
public:
    static constexpr std::string_view SETUP_SUCCEEDED = "setupSucceeded";
    static constexpr std::string_view SETUP_FAILED = "setupFailed";
    static constexpr std::string_view PRODUCTS_LOADED = "productsLoaded";
    static constexpr std::string_view PRODUCTS_FAILED = "productsFailed";
    static constexpr std::string_view PRODUCT_INVALID = "productInvalid";
    static constexpr std::string_view PURCHASE_SUCCEEDED = "purchaseSucceeded";
    static constexpr std::string_view PURCHASE_CANCELLED = "purchaseCancelled";
    static constexpr std::string_view PURCHASE_FAILED = "purchaseFailed";
    static constexpr std::string_view CONSUME_SUCCEEDED = "consumeSucceeded";
    static constexpr std::string_view CONSUME_FAILED = "consumeFailed";

    explicit PurchaseEvent(std::string_view type, std::string message = {}, std::vector<Purchase> purchases = {})
        : Event(type), message_(std::move(message)), purchases_(std::move(purchases)) {}
    const std::string& message() const { return message_; }
    const std::vector<Purchase>& purchases() const { return purchases_; }

private:
    std::string message_;
    std::vector<Purchase> purchases_;
};

// The platform's in-app purchase service. Created means initialised; every report arrives later, on
// the event thread, as a PurchaseEvent.
class PurchaseService : public EventDispatcher {
public:
    enum class Store { None, GooglePlay, AppleAppStore };

    virtual bool isSupported() const = 0;
    virtual void chooseStore(Store store) = 0;
    // The store checks the signatures of purchases with its public key.
    virtual void setUp(const std::string& storePublicKey) = 0;
    virtual void loadProducts(const std::vector<std::string>& productIds) = 0;
    // False when the purchase could not be started (nothing is reported then).
    virtual bool purchase(const std::string& productId, int quantity) = 0;
    virtual void consume(const Purchase& purchase) = 0;
    virtual void release() = 0;
};

// The desktop has no store: purchases are not supported, and every request fails.
class UnsupportedPurchaseService final : public PurchaseService {
public:
    bool isSupported() const override { return false; }
    void chooseStore(Store) override {}
    void setUp(const std::string&) override {}
    void loadProducts(const std::vector<std::string>&) override {}
    bool purchase(const std::string&, int) override { return false; }
    void consume(const Purchase&) override {}
    void release() override {}
};

}  // namespace halvane::runtime
