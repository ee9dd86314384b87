/*
 * Checks the pictures and videos that the service hosts: their sizes and headers, what a deleted
 * or unknown one answers, answers replaced by a test, and video files with ranges. The addresses
 * come from the API's feed and are fetched through the fixture's client, so feed and media host
 * have to agree. Images are decoded with SDL to compare the real size with the declared one. The
 * checks on video files need ffmpeg; without it the test expects a 404 and skips the rest.
 */
#include "photoservice/MediaHost.h"
#include "photoservice/Store.h"
#include "photoservice/VideoLibrary.h"
#include "tests/photoservice/ServiceTestSupport.h"

#include <SDL.h>
#include <SDL_image.h>

#include <regex>

namespace halvane::photoservice::test {
namespace {

using nlohmann::json;

// Width and height of decoded image bytes; {0, 0} when they do not decode.
std::pair<int, int> decodedSize(const std::string& bytes) {
    // The stream reads the caller's bytes in place, so they must stay alive until decoding is
    // done. For an empty body SDL gives no stream, which ends as {0, 0}.
    SDL_RWops* in = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands the stream over: SDL_image closes it whether or not the image loads, so nothing
    // is left to free on the early return.
    SDL_Surface* surface = in ? IMG_Load_RW(in, 1) : nullptr;
    if (!surface) return {0, 0};
    std::pair<int, int> size{surface->w, surface->h};
    SDL_FreeSurface(surface);
    return size;
}

class MediaHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        service.start(smallServiceOptions());
        token = service.issueToken();
    }

    httplib::Result fetch(const std::string& url) { return client.raw().Get(pathOf(url, service)); }

    // Walks the feed page by page and returns the first video, or the first post of another type
    // when video is false. It gives a null JSON value when there is none.
    json feedItem(bool video) {
        std::string maxId;
        // A limit on the walk: 50 pages of 33 make at most 1650 posts, so a feed whose paging
        // never ended could not hang the test.
        for (int page = 0; page < 50; ++page) {
            auto answer = client.get("/v1/users/self/feed?count=33&access_token=" + token + maxId);
            for (const auto& item : answer.body["data"])
                if ((item["type"] == "video") == video) return item;
            // The last page has no next_max_id. Before that, the value is placed in the next
            // request, while the first request is sent without one.
            if (!answer.body["pagination"].contains("next_max_id")) break;
            maxId = "&max_id=" + answer.body["pagination"]["next_max_id"].get<std::string>();
        }
        return nullptr;
    }

    PhotoService service;
    ServiceClient client{service};
    std::string token;
};

TEST_F(MediaHostTest, EveryRenditionDecodesToItsDeclaredSizeWithALength) {
    auto items = client.get("/v1/users/self/feed?count=3&access_token=" + token).body["data"];
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) {
        for (const auto& [name, image] : item["images"].items()) {
            auto result = fetch(image["url"]);
            ASSERT_TRUE(result) << name;
            EXPECT_EQ(result->status, 200);
            EXPECT_EQ(result->get_header_value("Content-Type"), "image/jpeg");
            // Compares the header with the bytes received, so clients can rely on the length to
            // notice a cut transfer.
            EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(result->body.size()));
            EXPECT_EQ(decodedSize(result->body), std::make_pair(image["width"].get<int>(), image["height"].get<int>()))
                << name;
            // Generated once, then served from the cache: the same bytes again.
            EXPECT_EQ(fetch(image["url"])->body, result->body);
        }
        auto picture = fetch(item["user"]["profile_picture"]);
        ASSERT_TRUE(picture);
        // Profile pictures declare no size in the feed, so the expected 150 by 150 is fixed here.
        EXPECT_EQ(decodedSize(picture->body), std::make_pair(150, 150));
    }
    // Different posts get different pictures.
    EXPECT_NE(fetch(items[0]["images"]["thumbnail"]["url"])->body, fetch(items[1]["images"]["thumbnail"]["url"])->body);
}

TEST_F(MediaHostTest, ADeletedImageAnswersAccessDenied) {
    auto item = client.get("/v1/users/self/feed?access_token=" + token).body["data"][0];
    ASSERT_EQ(fetch(item["images"]["thumbnail"]["url"])->status, 200);  // cached before the delete
    // From here on the feed no longer lists the post, but the test still has the item and with it
    // the old addresses.
    EXPECT_TRUE(service.deleteMedia(item["id"]));
    for (const char* name : {"thumbnail", "low_resolution", "standard_resolution"}) {
        auto result = fetch(item["images"][name]["url"]);
        ASSERT_TRUE(result);
        // The thumbnail was fetched before the delete and must be refused as well, so the deletion
        // has to win over the cache.
        EXPECT_EQ(result->status, 403);
        // Two adjacent literals form one pattern. The two ids vary between answers, so only their
        // alphabet is fixed: upper-case hex for the request and lower-case for the host. Being
        // static, it is built once for the whole loop.
        static const std::regex body(
            R"(<\?xml version="1\.0" encoding="UTF-8"\?>\s*<Error><Code>AccessDenied</Code><Message>Access Denied</Message>)"
            R"(<RequestId>[0-9A-F]+</RequestId><HostId>[0-9a-f]+</HostId></Error>)");
        EXPECT_TRUE(std::regex_match(result->body, body)) << result->body;
    }
    // The post is gone from the API as well.
    auto details = client.get("/v1/media/" + item["id"].get<std::string>() + "/?access_token=" + token);
    EXPECT_EQ(details.body["meta"]["error_type"], "APINotFoundError");
    // Unknown images are a plain miss, not a deletion.
    EXPECT_EQ(client.raw().Get("/media/1797971231000000001_5/thumbnail.jpg")->status, 404);
    // A path without the usual id and file name is a miss too, just like the well-formed but
    // unknown id above.
    EXPECT_EQ(client.raw().Get("/media/nothing")->status, 404);
}

TEST_F(MediaHostTest, OverridesServeTheBytesATestAsksFor) {
    const std::string path = "/media/test/override.jpg";
    // One answer to serve and the size it should decode to, where {0, 0} stands for bytes that are
    // no image.
    struct Case {
        const char* name;
        ImageOverride answer;
        std::pair<int, int> decoded;
    };
    const Case cases[] = {
        {"256 wide", {200, "image/jpeg", PhotoService::jpegImage(256, 256)}, {256, 256}},
        {"257 wide", {200, "image/jpeg", PhotoService::jpegImage(257, 257)}, {257, 257}},
        {"200 wide", {200, "image/jpeg", PhotoService::jpegImage(200, 120)}, {200, 120}},
        {"empty error body", {403, "application/xml", ""}, {0, 0}},
        {"200 without a body", {200, "image/jpeg", ""}, {0, 0}},
        {"not an image", {200, "image/jpeg", "this is not a picture"}, {0, 0}},
    };
    for (const auto& c : cases) {
        // The same path is used for each case, so every new override must replace the last one,
        // even if that was already served.
        service.setImageOverride(path, c.answer);
        auto result = client.raw().Get(path);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->status, c.answer.status) << c.name;
        EXPECT_EQ(result->body, c.answer.body) << c.name;
        // An empty body must still announce a length of 0.
        EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(c.answer.body.size())) << c.name;
        EXPECT_EQ(decodedSize(result->body), c.decoded) << c.name;
    }
    // The oversized header declares 5000 × 5000 but holds almost nothing.
    auto png = PhotoService::pngWithOversizedHeader(5000, 5000);
    EXPECT_LT(png.size(), 64u * 1024);
    // A PNG file starts with one non-text byte followed by these three letters.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Bytes 16 to 19 of a PNG hold the width, highest byte first, and these are the lower two: 19
    // * 256 + 136 = 5000. The casts matter because char may be signed, and 136 would then count as
    // -120.
    EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 5000);

    // Overrides work over HTTP too, and go away when cleared.
    httplib::Client admin(service.baseUrl());
    auto set = admin.Post("/admin/images?path=" + path + "&status=418&content_type=text/plain",
                          httplib::Headers{{"X-Admin-Key", service.adminKey()}}, "teapot", "application/octet-stream");
    ASSERT_TRUE(set);
    EXPECT_EQ(set->status, 200);
    // The status comes from the query and the bytes from the request body, so an override can use
    // a status that the media host would not produce by itself.
    EXPECT_EQ(client.raw().Get(path)->status, 418);
    service.clearImageOverrides();
    EXPECT_EQ(client.raw().Get(path)->status, 404);
}

// The seeded videos of the feed: every one answers with its file, but for the few whose file is lost.
TEST_F(MediaHostTest, VideosAreShortMp4FilesWhenFfmpegIsThereAndALostOneAnswers404) {
    // The same walk as in feedItem, but it collects every video instead of stopping at the first.
    std::vector<json> videos;
    std::string maxId;
    for (int page = 0; page < 50; ++page) {
        auto answer = client.get("/v1/users/self/feed?count=33&access_token=" + token + maxId);
        for (const auto& item : answer.body["data"])
            if (item["type"] == "video") videos.push_back(item);
        if (!answer.body["pagination"].contains("next_max_id")) break;
        maxId = "&max_id=" + answer.body["pagination"]["next_max_id"].get<std::string>();
    }
    ASSERT_FALSE(videos.empty()) << "the seed has videos";
    if (findExecutable("ffmpeg").empty()) {
        EXPECT_EQ(fetch(videos.front()["videos"]["standard_resolution"]["url"])->status, 404);
        GTEST_SKIP() << "ffmpeg is not installed";
    }
    const int seeded = service.seedInfo().postCount;
    int played = 0;
    for (const auto& item : videos) {
        const auto url = item["videos"]["standard_resolution"]["url"].get<std::string>();
        // Keeps the last nine digits of the post's number: 1797971231000000001 gives 1. The test
        // for lost files works on this sequence number together with the count of seeded posts.
        const auto seq = *parseMediaNum(item["id"].get<std::string>()) % 1'000'000'000;
        auto result = fetch(url);
        ASSERT_TRUE(result);
        // A lost file is expected for some seeded videos: the feed lists them as usual, yet their
        // address answers 404.
        if (MediaHost::hasLostVideoFile(seq, seeded)) {
            EXPECT_EQ(result->status, 404) << url;
            continue;
        }
        EXPECT_EQ(result->status, 200) << url;
        EXPECT_EQ(result->get_header_value("Content-Type"), "video/mp4");
        ASSERT_GT(result->body.size(), 1000u);
        // An MP4 file begins with a four-byte box size, and the type of that first box follows at
        // byte 4.
        EXPECT_EQ(result->body.substr(4, 4), "ftyp");
        // Still 0 for the first video that plays, so the range checks below run once; later videos
        // only raise the count.
        if (played++ > 0) continue;
        // Players ask for ranges, from the start and from the middle.
        auto range = client.raw().Get(pathOf(url, service), httplib::Headers{{"Range", "bytes=0-99"}});
        EXPECT_EQ(range->status, 206);
        // Both ends of a byte range are included, so 0-99 is 100 bytes.
        EXPECT_EQ(range->body.size(), 100u);
        const auto middle = result->body.size() / 2;
        // A range without an end runs to the last byte. For a file of 2001 bytes this asks from
        // 1000, gets 1001 bytes back and expects "bytes 1000-2000/2001".
        auto rest = client.raw().Get(pathOf(url, service), httplib::Headers{{"Range", "bytes=" + std::to_string(middle) + "-"}});
        EXPECT_EQ(rest->status, 206);
        EXPECT_EQ(rest->body, result->body.substr(middle));
        EXPECT_EQ(rest->get_header_value("Content-Range"),
                  "bytes " + std::to_string(middle) + "-" + std::to_string(result->body.size() - 1) + "/" +
                      std::to_string(result->body.size()));
    }
    // If each video in the feed were lost, the loop would pass without checking a single file;
    // this rules that out.
    EXPECT_GT(played, 0);
    // A video posted later keeps its file.
    auto posted = service.postMedia(service.demoUserId(), "new", true);
    EXPECT_EQ(fetch(service.baseUrl() + "/media/" + posted + "/standard_resolution.mp4")->status, 200);
    // A still photo has no video.
    auto photo = feedItem(false);
    auto url = photo["images"]["standard_resolution"]["url"].get<std::string>();
    // Swaps the four characters of ".jpg" for ".mp4", which gives the address a video of this post
    // would have.
    EXPECT_EQ(fetch(url.substr(0, url.size() - 4) + ".mp4")->status, 404);
}

}  // namespace
}  // namespace halvane::photoservice::test
