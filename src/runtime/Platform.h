#pragma once

#include <string>

namespace halvane::runtime {

// What the app may ask about the device it runs on.
class Platform {
public:
    virtual ~Platform() = default;
    // The device manufacturer's text, from which the app tells Android, iOS and desktop apart.
    virtual std::string manufacturer() const = 0;
};

class DesktopPlatform final : public Platform {
public:
    std::string manufacturer() const override { return "Linux"; }
};

// A device that says what it is told to, for tests ("Android", "iOS").
class FixedPlatform final : public Platform {
public:
    explicit FixedPlatform(std::string manufacturer) : manufacturer_(std::move(manufacturer)) {}
    std::string manufacturer() const override { return manufacturer_; }

private:
    std::string manufacturer_;
};

}  // namespace halvane::runtime
