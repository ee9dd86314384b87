/*
 * Keeps the loader's clients and handlers in a State allocated on the heap.
 */
#include "service/InstagramURLLoader.h"

namespace halvane {

struct InstagramURLLoader::State {
    Instagram& client;
    runtime::HttpClient& httpClient;
    InstagramCompleteHandler onComplete;
    InstagramErrorHandler onError;
};

// Both clients are held by reference, so they must outlive the loader.
InstagramURLLoader::InstagramURLLoader(Instagram& client, runtime::HttpClient& httpClient)
    : state_(std::make_unique<State>(State{client, httpClient, {}, {}})) {}
// Defined here because unique_ptr can delete State only where its definition is complete.
InstagramURLLoader::~InstagramURLLoader() = default;

void InstagramURLLoader::setHandlers(InstagramCompleteHandler onComplete, InstagramErrorHandler onError) {
    state_->onComplete = std::move(onComplete);
    state_->onError = std::move(onError);
}

void InstagramURLLoader::load(Request) {}

}  // namespace halvane
