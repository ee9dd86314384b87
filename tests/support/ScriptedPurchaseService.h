#pragma once

#include "runtime/system/PurchaseService.h"
#include "runtime/system/SystemUrls.h"

#include <memory>
#include <string>
#include <vector>

namespace halvane::runtime {
class TaskQueue;
}

namespace halvane::test {

// A store whose every step succeeds, is cancelled or fails as its script says; its reports arrive
// on a later turn of the event thread, as a real store's do.
class ScriptedPurchaseService : public runtime::PurchaseService {
public:
    struct Script {
        bool supported = true;
        bool setUpSucceeds = true;
        enum class Products { Loaded, Failed, Invalid } products = Products::Loaded;
        bool purchaseStarts = true;
        enum class Purchase { Succeeds, Cancelled, Fails } purchase = Purchase::Succeeds;
        // Every call, in order ("setUp KEY", "loadProducts ID", "purchase ID 1", "consume ORDER", ...).
        std::vector<std::string> calls;
    };

    ScriptedPurchaseService(runtime::TaskQueue& tasks, std::shared_ptr<Script> script)
        : tasks_(tasks), script_(std::move(script)) {}

    bool isSupported() const override { return script_->supported; }
    void chooseStore(Store store) override;
    void setUp(const std::string& storePublicKey) override;
    void loadProducts(const std::vector<std::string>& productIds) override;
    bool purchase(const std::string& productId, int quantity) override;
    void consume(const runtime::Purchase& purchase) override;
    void release() override { script_->calls.push_back("release"); }

private:
    void report(std::string_view type, std::string message = {}, std::vector<runtime::Purchase> purchases = {});

    runtime::TaskQueue& tasks_;
    std::shared_ptr<Script> script_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The system's addresses as a test wants them: records what is opened, and answers whether an app
// handles an address (by its scheme) on a later turn.
class RecordingSystemUrls : public runtime::SystemUrls {
public:
    explicit RecordingSystemUrls(runtime::TaskQueue& tasks) : tasks_(tasks) {}
    void openURL(const std::string& url) override { opened.push_back(url); }
    void canOpenURL(const std::string& url, std::function<void(bool)> answer) override;

    std::vector<std::string> handledSchemes = {"http", "https"};
    std::vector<std::string> opened;
    std::vector<std::string> asked;

private:
    runtime::TaskQueue& tasks_;
};

}  // namespace halvane::test
