/*
 * Collects named picture files in a queue and turns the queue into textures through the decoder's
 * asynchronous jobs. Each call that loads the queue makes its own batch, whose counters are shared
 * by the callbacks of its files, so batches may overlap without mixing their progress. Textures
 * from all batches land in one map by name.
 */
#include "runtime/textures/AssetManager.h"

#include "runtime/core/Log.h"
#include "runtime/pixels/ImageDecoder.h"

#include <algorithm>
#include <system_error>

namespace halvane::runtime {

struct AssetManager::Batch {
    std::size_t total = 0;
    std::size_t done = 0;
    Progress onProgress;
};

AssetManager::AssetManager(ImageDecoder& decoder) : decoder_(decoder) {}

void AssetManager::enqueueDirectory(const std::filesystem::path& folder) {
    // With an error code, a folder that cannot be opened gives an empty range instead of an
    // exception.
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") files.push_back(entry.path());
    }
    if (error) {
        log::warning("no pictures in " + folder.string() + ": " + error.message());
        return;
    }
    // Directory order is unspecified; sorting makes the queue's order repeatable.
    std::sort(files.begin(), files.end());
    for (auto& file : files) enqueue(file.stem().string(), file);
}

void AssetManager::enqueue(std::string name, std::filesystem::path file) {
    auto same = std::find_if(queue_.begin(), queue_.end(), [&](const auto& item) { return item.first == name; });
    // A replaced entry keeps its place in the queue, so a name is loaded once per batch.
    if (same != queue_.end()) {
        same->second = std::move(file);
    } else {
        queue_.emplace_back(std::move(name), std::move(file));
    }
}

void AssetManager::loadQueue(Progress onProgress) {
    auto batch = std::make_shared<Batch>();
    batch->total = queue_.size();
    batch->onProgress = std::move(onProgress);
    std::weak_ptr<const void> owner = alive_;
    ++loading_;

    // The loading count drops before the last report, so a listener that gets 1 already sees this
    // batch as finished. Four files report 0.25, 0.5, 0.75 and 1.
    auto finishOne = [this, batch] {
        ++batch->done;
        if (batch->done == batch->total) --loading_;
        if (batch->onProgress) batch->onProgress(batch->total == 0 ? 1.0 : double(batch->done) / double(batch->total));
    };
    if (queue_.empty()) {
        // Still asynchronous, so callers see the same order of events either way.
        decoder_.submit([] { return Bitmap(); }, owner, {}, [this, batch] {
            --loading_;
            if (batch->onProgress) batch->onProgress(1.0);
        });
        return;
    }
    for (auto& [name, file] : queue_) {
        decoder_.submit([path = file.string()] { return ImageDecoder::decodeFile(path); }, owner,
                        [this, name = name, finishOne](Bitmap bitmap) {
                            // Stored before the progress report, so the listener can fetch it.
                            // Holders of an earlier texture of this name keep theirs.
                            textures_[name] = Texture::fromBitmap(bitmap);
                            finishOne();
                        },
                        [name = name, path = file.string(), finishOne] {
                            log::warning("cannot load the picture " + name + " from " + path);
                            finishOne();
                        });
    }
    queue_.clear();
}

std::shared_ptr<Texture> AssetManager::getTexture(std::string_view name) const {
    auto found = textures_.find(name);
    return found == textures_.end() ? nullptr : found->second;
}

std::vector<std::string> AssetManager::getTextureNames() const {
    std::vector<std::string> names;
    for (const auto& [name, texture] : textures_) names.push_back(name);
    return names;
}

}  // namespace halvane::runtime
