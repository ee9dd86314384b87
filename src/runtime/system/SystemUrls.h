#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace halvane::runtime {

class TaskQueue;

// Opening an address with the system, and asking whether some installed app handles it.
class SystemUrls {
public:
    virtual ~SystemUrls() = default;
    virtual void openURL(const std::string& url) = 0;
    // The answer arrives later, on the event thread.
    virtual void canOpenURL(const std::string& url, std::function<void(bool)> answer) = 0;
};

// The desktop: the browser or the handler registered for the address's scheme (xdg-open through
// SDL), and the desktop's handlers of URL schemes (xdg-mime), asked on a worker thread.
class DesktopSystemUrls final : public SystemUrls {
public:
    explicit DesktopSystemUrls(TaskQueue& tasks) : tasks_(tasks) {}
    // Waits for the questions still being asked; their answers are dropped.
    ~DesktopSystemUrls() override;
    void openURL(const std::string& url) override;
    void canOpenURL(const std::string& url, std::function<void(bool)> answer) override;

    // The address's scheme in lower case, or empty when it has none that is well formed.
    static std::string schemeOf(std::string_view url);

private:
    TaskQueue& tasks_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    std::vector<std::thread> workers_;
};

}  // namespace halvane::runtime
