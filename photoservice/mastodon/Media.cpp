// The media of the Mastodon-compatible dialects, under /system/ as Mastodon stores them.
#include "photoservice/HttpUtil.h"
#include "photoservice/ImageGenerator.h"
#include "photoservice/mastodon/MastodonApi.h"

#include <cmath>

namespace halvane::photoservice::mastodon {

namespace {
// One second of a quiet tone, as a WAV file.
std::string toneWav() {
    // Samples per second. The loop below makes this many, so the clip lasts one second: 8000
    // samples of 2 bytes give 16000 bytes of data.
    constexpr int kRate = 8000;
    std::string data;
    for (int i = 0; i < kRate; ++i) {
        auto sample = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 440.0 * i / kRate));
        // WAV samples are little-endian, so the low byte goes first and the sign travels in the
        // high byte.
        data.push_back(static_cast<char>(sample & 0xFF));
        data.push_back(static_cast<char>((sample >> 8) & 0xFF));
    }
    auto word = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string wav = "RIFF";
    // The RIFF size counts what follows this field: 36 more header bytes plus the samples, 16036
    // here.
    word(wav, static_cast<std::uint32_t>(36 + data.size()), 4);
    wav += "WAVEfmt ";
    word(wav, 16, 4);
    word(wav, 1, 2);  // PCM
    word(wav, 1, 2);  // mono
    word(wav, kRate, 4);
    // Bytes per second (8000 * 2 = 16000); the next two fields are bytes per sample frame and bits
    // per sample. All three must change together with the sample format.
    word(wav, kRate * 2, 4);
    word(wav, 2, 2);
    word(wav, 16, 2);
    wav += "data";
    word(wav, static_cast<std::uint32_t>(data.size()), 4);
    return wav + data;
}

// Splits after the leading slash, so /system/accounts/avatars/7/original.jpg gives five parts. A
// trailing slash adds an empty last part, which keeps such a path from matching the five-part
// routes.
std::vector<std::string> parts(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 1;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}
}  // namespace

void MastodonApi::media(const httplib::Request& request, httplib::Response& response) {
    const auto& path = request.path;
    // Overrides come before the method and path checks, so one can answer a request that would
    // otherwise be missing.
    if (mediaHost_.sendOverride(path, response)) return;
    if (request.method != "GET" && request.method != "HEAD") return mediaHost_.sendMissing(response);
    auto p = parts(path);  // system, kind, …
    // system/media_attachments/files/<id>/<original|small>.<jpg|mp4|wav|bin>
    if (p.size() == 5 && p[1] == "media_attachments" && p[2] == "files" && isIdText(p[3])) {
        const auto& file = p[4];
        bool small = file.rfind("small.", 0) == 0;
        if (!small && file.rfind("original.", 0) != 0) return mediaHost_.sendMissing(response);
        // Cuts at the first dot, so original.a.jpg has the extension a.jpg and ends as missing.
        auto extension = file.substr(file.find('.') + 1);
        if (extension == "jpg") {
            // Size and picture seed both come from the id, so the original and the small file show
            // the same picture; small halves each side in whole pixels, 1081 to 540.
            auto [width, height] = Entities::pictureSize(p[3]);
            return mediaHost_.sendPicture(response, path, small ? width / 2 : width, small ? height / 2 : height,
                                          hashKey(p[3]), false);
        }
        if (extension == "mp4") return mediaHost_.sendVideo(response, small ? 480 : 640);
        if (extension == "wav") {
            // Built on the first request and shared afterwards; the language runs this initialiser
            // once even when requests arrive together.
            static const std::string tone = toneWav();
            response.set_header("Cache-Control", "max-age=31536000");
            return response.set_content(tone, "audio/wav");
        }
        return mediaHost_.sendMissing(response);  // an unknown file stayed on its own server
    }
    // system/accounts/<avatars|headers>/<account id>/original.jpg
    if (p.size() == 5 && p[1] == "accounts" && p[4] == "original.jpg") {
        // The id must belong to a known account. A kind other than the two below falls through to
        // the missing answer at the end.
        auto user = accounts_.userOf(p[3]);
        if (!user) return mediaHost_.sendMissing(response);
        if (p[2] == "avatars") return mediaHost_.sendPicture(response, path, 150, 150, static_cast<std::uint64_t>(*user), true);
        if (p[2] == "headers") return mediaHost_.sendPicture(response, path, 600, 200, hashKey(p[3]), false);
    }
    // system/custom_emojis/images/<shortcode>/<original|static>.png
    if (p.size() == 5 && p[1] == "custom_emojis" && p[2] == "images" && (p[4] == "original.png" || p[4] == "static.png"))
        return mediaHost_.sendPicture(response, path, 64, 64, hashKey(p[3]), true);
    mediaHost_.sendMissing(response);
}

}  // namespace halvane::photoservice::mastodon
