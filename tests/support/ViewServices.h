#pragma once

namespace halvane::runtime {
class HttpClient;
class Stage;
class TaskQueue;
}  // namespace halvane::runtime

namespace halvane::test {

// The app-wide services that lists and screens draw with, for a stage of the given size, when they
// are built without the app (benchmarks): the constants, analytics, the image repository with its
// film texture, the name labels and the users-and-tags cache. The app context is cleared when it
// goes, so it is declared after what it was given and the views are taken off the stage before.
class ViewServices {
public:
    ViewServices(runtime::HttpClient& http, runtime::TaskQueue& tasks, runtime::Stage& stage, int width, int height);
    ~ViewServices();
    ViewServices(const ViewServices&) = delete;
    ViewServices& operator=(const ViewServices&) = delete;
};

}  // namespace halvane::test
