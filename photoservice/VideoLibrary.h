#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace halvane::photoservice {

// Short generated MP4 files, one per frame size, made once with the ffmpeg command-line tool.
class VideoLibrary {
public:
    explicit VideoLibrary(std::filesystem::path directory) : directory_(std::move(directory)) {}
    ~VideoLibrary();

    // The file's bytes, or null when ffmpeg is missing or failed.
    std::shared_ptr<const std::string> video(int size);
    void cancel();  // stops a running ffmpeg; later calls find no video

private:
    bool runFfmpeg(const std::string& executable, int size, const std::filesystem::path& output, const char* codec);

    std::filesystem::path directory_;
    std::mutex mutex_;
    std::map<int, std::shared_ptr<const std::string>> videos_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> child_{0};
};

std::string findExecutable(const std::string& name);

}  // namespace halvane::photoservice
