/*
 * Checks how an address is reduced to its scheme and how the desktop says whether it can open one.
 * The scheme test calls a static function and needs no other state. The other test queues its
 * answers through a TaskQueue, so it has to run that queue before the answers can be read.
 */
#include "runtime/system/SystemUrls.h"

#include "runtime/core/TaskQueue.h"
#include "support/RunUntil.h"

#include <gtest/gtest.h>

#include <optional>

namespace halvane::runtime {
namespace {

TEST(SystemUrlsTest, SchemesAreReadOnlyFromWellFormedAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.facebook.com/page", "https"}, {"FB://page/1", "fb"}, {"x-app+v1.2://a", "x-app+v1.2"},
        {"no scheme", ""}, {":empty", ""}, {"1fb://a", ""}, {"f b://a", ""}, {"fb;rm -rf://a", ""},
    };
    for (auto [url, scheme] : cases) EXPECT_EQ(DesktopSystemUrls::schemeOf(url), scheme) << url;
}

TEST(SystemUrlsTest, TheDesktopAnswersOnTheEventThreadWhetherAnAppHandlesAnAddress) {
    TaskQueue tasks;
    DesktopSystemUrls urls(tasks);
    std::optional<bool> web, made, malformed;
    urls.canOpenURL("https://www.facebook.com/HalvaneApp", [&](bool can) { web = can; });
    urls.canOpenURL("halvane-no-such-scheme://page/1", [&](bool can) { made = can; });
    urls.canOpenURL("not an address", [&](bool can) { malformed = can; });
    EXPECT_FALSE(web || made || malformed) << "answers come later";
    // The wait tests that each optional holds an answer, so an answer of false ends it too.
    ASSERT_TRUE(test::runUntil(tasks, [&] { return web && made && malformed; }, 10));
    EXPECT_TRUE(*web);
    EXPECT_FALSE(*made);
    EXPECT_FALSE(*malformed);
}

}  // namespace
}  // namespace halvane::runtime
