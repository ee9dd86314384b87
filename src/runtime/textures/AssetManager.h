#pragma once

#include "runtime/textures/Texture.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::runtime {

class ImageDecoder;

// Turns the app's embedded pictures into textures by name. Files are queued first, then loaded
// together: each is read and decoded on the decoder's workers and uploaded on the event thread,
// and the progress is reported as a ratio of the queue done, ending with exactly one report of 1.
// A picture that cannot be read is logged and counts as done, without a texture.
class AssetManager {
public:
    using Progress = std::function<void(double ratio)>;

    explicit AssetManager(ImageDecoder& decoder);
    AssetManager(const AssetManager&) = delete;
    AssetManager& operator=(const AssetManager&) = delete;

    // Queues every PNG file of the folder (not its subfolders) under its file name without the
    // extension. A missing folder queues nothing and is logged.
    void enqueueDirectory(const std::filesystem::path& folder);
    // A later file of the same name replaces the earlier one.
    void enqueue(std::string name, std::filesystem::path file);
    std::size_t numQueuedAssets() const { return queue_.size(); }

    // Loads the queue, which is empty afterwards. onProgress runs on the event thread, never
    // inside this call; with an empty queue it reports 1 at the next drain of the task queue.
    void loadQueue(Progress onProgress);
    bool isLoading() const { return loading_ > 0; }

    // Null when no texture of that name was loaded.
    std::shared_ptr<Texture> getTexture(std::string_view name) const;
    std::vector<std::string> getTextureNames() const;

private:
    struct Batch;

    ImageDecoder& decoder_;
    std::vector<std::pair<std::string, std::filesystem::path>> queue_;
    std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
    int loading_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace halvane::runtime
