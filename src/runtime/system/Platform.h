#pragma once

#include <string>

namespace halvane::runtime {

// What the app may ask about the device it runs on. Tests pose as a phone with FixedPlatform.
class Platform {
public:
    virtual ~Platform() = default;
    // The device-manufacturer text the platform flags are read from ("Android ...", "iOS ...").
    virtual std::string deviceManufacturer() const = 0;
};

// This machine: the operating system's name, e.g. "Linux".
class DesktopPlatform final : public Platform {
public:
    std::string deviceManufacturer() const override;
};

class FixedPlatform final : public Platform {
public:
    explicit FixedPlatform(std::string deviceManufacturer) : deviceManufacturer_(std::move(deviceManufacturer)) {}
    std::string deviceManufacturer() const override { return deviceManufacturer_; }

private:
    std::string deviceManufacturer_;
};

}  // namespace halvane::runtime
