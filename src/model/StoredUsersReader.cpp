/*
 * Turns the JSON text of the stored users into User objects in one pass. StrictScanner walks the
 * characters and calls Builder's SAX methods as values appear, open or close. Builder keeps a
 * stack of the open containers and the last key, and from these picks the field a value belongs
 * to. Closed photos collect until their user closes, and closed users collect in the builder's
 * list. If the scanner refuses the text, read drops what was built and starts over with
 * safejson::parse and User::usersFromJSON, so both roads must agree on what a record means.
 */
#include "model/StoredUsersReader.h"

#include "model/Photo.h"
#include "service/SafeJson.h"
#include "model/User.h"
#include "runtime/core/Utf8.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>

namespace halvane {
namespace {

using Json = nlohmann::json;

// Where the reader is in the expected shape: [ {user…, "photos": [ {photo…, "thumbnail": {image}} ]} ].
// Anything else is skipped whole, as the record readers ignore what they do not know. A photo's
// booster and its further media are rare and nested: they are built as a document (Capture) and
// read by the photo's own readers.
enum class Place { Users, User, Photos, Photo, Image, Capture, Skip };

// Relies on the order of events: a key before each object member, and one end for each start. The
// value methods return true even for data they ignore, so it is the scanner that stops on bad
// text, not the builder on odd content.
class Builder : public nlohmann::json_sax<Json> {
public:
    std::vector<std::shared_ptr<User>> users;

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool value) override { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(Json(value)); }
    bool binary(binary_t&) override { return scalar(Json(nullptr)); }
    // The text is moved out of the caller's string. StrictScanner can bear that because it clears
    // its buffer before it reads the next text.
    bool string(string_t& value) override {
        if (place() == Place::Capture) return captureValue(Json(std::move(value)));
        // Texts go straight into their field; the rest take the general road.
        if (std::string* field = textField()) {
            *field = safejson::validUtf8(std::move(value));
            return true;
        }
        // Reached when the key names no text field, so a quoted number still meets the converters:
        // "likeCount": "12" arrives at asInteger as a text.
        return scalar(Json(std::move(value)));
    }

    bool key(string_t& value) override {
        key_ = std::move(value);
        return true;
    }

    bool start_object(std::size_t) override {
        if (place() == Place::Capture) return captureContainer(Json::object());
        if (place() == Place::Photo && isCapturedKey()) return startCapture(Json::object());
        if (place() == Place::Users) {
            user_ = std::make_shared<User>();
            wasLoaded_ = false;
            // finishUser leaves the photos of a user without an id in this list; uncleared, they
            // would pass to the next user.
            photos_.clear();
            return enter(Place::User);
        }
        if (place() == Place::Photos) {
            photo_ = std::make_shared<Photo>();
            // A record without "createdTime" thus ends with 0, whatever a new Photo starts with.
            photo_->createdTime = 0;
            return enter(Place::Photo);
        }
        // Sets image_ as a side effect, to null when the key names no image. The fresh image below
        // drops what an earlier repeat of the key had read.
        if (place() == Place::Photo && (image_ = imageField())) {
            *image_ = PhotoImage{};
            return enter(Place::Image);
        }
        forgetRepeatedPhotos();
        return skipValue();
    }

    bool end_object() override {
        if (place() == Place::Capture) return endCaptureContainer();
        // The place is popped before anything is finished, so finishPhoto sees the enclosing list
        // as the current place.
        const Place closed = leave();
        // An image without a url counts as no image: {"width":640,"height":640} leaves the field
        // unset.
        if (closed == Place::Image && (*image_)->url.empty()) image_->reset();
        if (closed == Place::Photo) finishPhoto();
        if (closed == Place::User) finishUser();
        return true;
    }

    bool start_array(std::size_t) override {
        if (place() == Place::Capture) return captureContainer(Json::array());
        if (place() == Place::Photo && isCapturedKey()) return startCapture(Json::array());
        // Only a list as the outermost value opens the users; a list met deeper is "photos", part
        // of a capture, or skipped.
        if (stack_.empty()) return enter(Place::Users);
        if (place() == Place::User && key_ == "photos") {
            // A second "photos" list in the same user replaces the first instead of adding to it.
            photos_.clear();
            return enter(Place::Photos);
        }
        return skipValue();
    }

    bool end_array() override {
        if (place() == Place::Capture) return endCaptureContainer();
        // Nothing is left to finish here: photos and users were stored when their own objects
        // closed.
        leave();
        return true;
    }

    // The SAX interface demands this method; StrictScanner does not call it and reports failure
    // through its return values.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool isCapturedKey() const { return key_ == "boostedBy" || key_ == "moreMedia"; }

    // The key is kept apart because keys inside the captured value overwrite key_. The whole
    // capture takes one entry on stack_, while captureStack_ follows its inner containers.
    bool startCapture(Json root) {
        captureKey_ = key_;
        capture_ = std::move(root);
        captureStack_.assign(1, &capture_);
        return enter(Place::Capture);
    }
    // Adds a value to the innermost captured container.
    Json* captureInto(Json value) {
        // The stack holds pointers into capture_. They stay valid because only the innermost
        // container grows: adding to it may move its children, but not itself or the containers
        // around it, and no child is on the stack at that moment.
        Json& into = *captureStack_.back();
        if (into.is_array()) {
            into.push_back(std::move(value));
            return &into.back();
        }
        // A repeated key overwrites the earlier value, so the last one counts here too.
        Json& slot = into[key_];
        slot = std::move(value);
        return &slot;
    }
    bool captureValue(Json value) {
        captureInto(std::move(value));
        return true;
    }
    // For "moreMedia": [{"a":1}] the stack holds the list, then the list and the object; 1 goes
    // into the object, and two closings empty the stack again.
    bool captureContainer(Json container) {
        captureStack_.push_back(captureInto(std::move(container)));
        return true;
    }
    bool endCaptureContainer() {
        captureStack_.pop_back();
        if (!captureStack_.empty()) return true;
        // The captured root has closed, so the place returns to the photo, whose own reader then
        // takes the finished document.
        leave();
        if (captureKey_ == "boostedBy") photo_->readBoosterJSON(capture_);
        else photo_->readMoreMediaJSON(capture_);
        capture_ = Json();
        return true;
    }

    // An empty stack reads as Skip, so a lone text or number as the whole document is ignored.
    Place place() const { return stack_.empty() ? Place::Skip : stack_.back(); }
    bool enter(Place next) {
        // Inside a skipped value everything is skipped; a text that is no list holds no users.
        if ((!stack_.empty() && place() == Place::Skip) || (stack_.empty() && next != Place::Users)) next = Place::Skip;
        // Pushed for skipped containers as well: the matching end pops one entry, and without this
        // it would pop the place around it.
        stack_.push_back(next);
        return true;
    }
    // An object or list where a text belongs reads as an empty text.
    bool skipValue() {
        if (std::string* field = textField()) field->clear();
        return enter(Place::Skip);
    }
    Place leave() {
        const Place closed = stack_.back();
        stack_.pop_back();
        return closed;
    }

    // Goes by the key alone and uses photo_, so the current place must be Photo when this is
    // called.
    std::optional<PhotoImage>* imageField() {
        if (key_ == "thumbnail") return &photo_->thumbnail;
        if (key_ == "lowResolution") return &photo_->lowResolution;
        if (key_ == "standardResolution") return &photo_->standardResolution;
        if (key_ == "videoStandardResolution") return &photo_->videoStandardResolution;
        return nullptr;
    }

    static std::string* optionalField(std::optional<std::string>& field) { return &field.emplace(); }

    // Asking has an effect: optionalField gives firstName, lastName or bio a new empty text at
    // once. Callers must therefore go on to write, clear or reset the field, and not merely test
    // whether it exists.
    std::string* textField() {
        switch (place()) {
            case Place::User:
                if (key_ == "userID") return &user_->id;
                if (key_ == "userName") return &user_->userName;
                if (key_ == "firstName") return optionalField(user_->firstName);
                if (key_ == "lastName") return optionalField(user_->lastName);
                if (key_ == "bio") return optionalField(user_->bio);
                return nullptr;
            case Place::Photo:
                if (key_ == "id") return &photo_->id;
                if (key_ == "userID") return &photo_->userID;
                if (key_ == "userUserName") return &photo_->userUserName;
                if (key_ == "userProfilePictureURL") return &photo_->userProfilePictureURL;
                if (key_ == "caption") return &photo_->caption;
                if (key_ == "link") return &photo_->link;
                if (key_ == "entryID") return &photo_->entryID;
                if (key_ == "userAcct") return &photo_->userAcct;
                if (key_ == "blurhash") return &photo_->blurhash;
                if (key_ == "altText") return &photo_->altText;
                if (key_ == "spoiler") return &photo_->spoiler;
                return nullptr;
            case Place::Image: return key_ == "url" ? &(*image_)->url : nullptr;
            default: return nullptr;
        }
    }

    bool scalar(const Json& value) {
        if (place() == Place::Capture) return captureValue(value);
        if (place() == Place::User || place() == Place::Photo || place() == Place::Image) {
            if (std::string* field = textField()) {
                *field = safejson::asText(value);
                // asText gives some text even for null, but a user's names and bio must then end
                // unset.
                if (value.is_null()) nullText();
                return true;
            }
        }
        if (place() == Place::User) {
            forgetRepeatedPhotos();
            if (key_ == "wasLoaded") wasLoaded_ = safejson::asBoolean(value);
        } else if (place() == Place::Photo) {
            Photo& photo = *photo_;
            if (key_ == "isVideo") photo.isVideo = safejson::asBoolean(value);
            else if (key_ == "createdTime") photo.createdTime = safejson::asNumber(value);
            else if (key_ == "likeCount") photo.likeCount = safejson::asInteger(value);
            else if (key_ == "commentCount") photo.commentCount = safejson::asInteger(value);
            else if (key_ == "isGifv") photo.isGifv = safejson::asBoolean(value);
            else if (key_ == "sensitive") photo.sensitive = safejson::asBoolean(value);
            else if (key_ == "boostedBy") photo.boostedBy.reset();
            else if (key_ == "moreMedia") photo.moreMedia.clear();
            else if (auto* image = imageField()) image->reset();  // null or not an object
        } else if (place() == Place::Image) {
            if (key_ == "width") (*image_)->width = safejson::asInteger(value);
            else if (key_ == "height") (*image_)->height = safejson::asInteger(value);
        }
        return true;
    }

    // A repeated key's last value counts: photos followed by a "photos" that is no list are none.
    void forgetRepeatedPhotos() {
        if (place() == Place::User && key_ == "photos") photos_.clear();
    }

    // A null name or bio is no value at all.
    void nullText() {
        if (place() != Place::User) return;
        if (key_ == "firstName") user_->firstName.reset();
        if (key_ == "lastName") user_->lastName.reset();
        if (key_ == "bio") user_->bio.reset();
    }

    void finishPhoto() {
        // A photo without an id is dropped; its object stays in photo_ until the next one replaces
        // it.
        if (place() != Place::Photos || photo_->id.empty()) return;
        // Decided when the object closes because keys come in any order: "isVideo" may follow the
        // video image.
        if (!photo_->isVideo) {
            photo_->videoStandardResolution.reset();
            photo_->isGifv = false;
        }
        // Loaded from the final caption, after any repeat of the key has been read.
        photo_->usersAndTags.load(photo_->caption);
        // photo_ is null from here until the next photo opens; nothing uses it while the place is
        // the list.
        photos_.push_back(std::move(photo_));
    }

    void finishUser() {
        if (user_->id.empty()) return;
        // Both values wait for the end of the object, since "wasLoaded" may stand before or after
        // "photos".
        user_->restorePhotos(wasLoaded_, std::move(photos_));
        photos_.clear();
        user_->loadedUserBasicData = true;
        users.push_back(std::move(user_));
    }

    std::vector<Place> stack_;
    // The last key read at any depth. It is not restored when a container closes, so it has
    // meaning only between a key and its value.
    std::string key_;
    std::shared_ptr<User> user_;
    bool wasLoaded_ = false;
    std::vector<std::shared_ptr<Photo>> photos_;
    std::shared_ptr<Photo> photo_;
    // Points into photo_ and is meaningful only while an Image place is open.
    std::optional<PhotoImage>* image_ = nullptr;
    std::string captureKey_;
    Json capture_;
    std::vector<Json*> captureStack_;
};


// A strict JSON scanner that feeds the builder. The stored text is large and nearly always tidy,
// and scanning whole runs of a string at once is several times faster than the general decoder.
// It accepts exactly RFC 8259 JSON (UTF-8 is checked by the builder); on anything else it stops
// and the text takes the lenient road.
class StrictScanner {
public:
    // Keeps pointers into the text and a reference to the builder, so both must outlive the
    // scanner.
    StrictScanner(std::string_view text, Builder& builder)
        : p_(text.data()), end_(text.data() + text.size()), builder_(builder) {}

    // True only if one value fills the whole text, apart from white space around it. After false
    // the builder may hold part of the users.
    bool scan() {
        if (!value(0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    // Bounds the recursion of value, object and array, and so the call stack. The outermost value
    // has depth 0: a value at depth 256 is still read, one at 257 makes the scan fail.
    static constexpr int MAX_DEPTH = 256;

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) {
        // The length is compared first, so a text ending in "tru" is refused without reading past
        // its end.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool value(int depth) {
        skipSpace();
        if (p_ == end_ || depth > MAX_DEPTH) return false;
        switch (*p_) {
            case '{': return object(depth);
            case '[': return array(depth);
            // The builder hears of a text only after its closing quote was found.
            case '"': return string(text_) && builder_.string(text_);
            case 't': return literal("true") && builder_.boolean(true);
            case 'f': return literal("false") && builder_.boolean(false);
            case 'n': return literal("null") && builder_.null();
            default: return number();
        }
    }

    bool object(int depth) {
        ++p_;
        // The size -1 is the library's sign for an unknown count; the builder ignores it.
        builder_.start_object(std::size_t(-1));
        skipSpace();
        // The empty object is handled apart, so that a brace after a comma fails: in {"a":1,} the
        // loop expects a quote and finds the brace.
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return builder_.end_object();
        }
        while (true) {
            skipSpace();
            if (p_ == end_ || *p_ != '"' || !string(text_)) return false;
            builder_.key(text_);
            skipSpace();
            if (p_ == end_ || *p_++ != ':') return false;
            if (!value(depth + 1)) return false;
            skipSpace();
            if (p_ == end_) return false;
            const char next = *p_++;
            if (next == '}') return builder_.end_object();
            if (next != ',') return false;
        }
    }

    bool array(int depth) {
        ++p_;
        builder_.start_array(std::size_t(-1));
        skipSpace();
        // Likewise [1,] fails, because after the comma value meets the bracket and number refuses
        // it.
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return builder_.end_array();
        }
        while (true) {
            if (!value(depth + 1)) return false;
            skipSpace();
            if (p_ == end_) return false;
            const char next = *p_++;
            if (next == ']') return builder_.end_array();
            if (next != ',') return false;
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads four hex digits, highest first: 00e9 gives 0, 0, 14 and then 14 * 16 + 9 = 233. After
    // a failure p_ may stand in the middle, which does no harm as the scan ends there.
    bool unit(unsigned& code) {
        if (end_ - p_ < 4) return false;
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const int digit = hex(*p_++);
            if (digit < 0) return false;
            code = code * 16 + static_cast<unsigned>(digit);
        }
        return true;
    }

    static void appendUtf8(std::string& out, unsigned code) { runtime::appendUtf8(out, code); }

    // Entered with the backslash already consumed.
    bool escape(std::string& out) {
        if (p_ == end_) return false;
        const char c = *p_++;
        switch (c) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        unsigned code;
        // A low surrogate has no meaning without a high one before it, so the text is refused.
        if (!unit(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low;
            if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        appendUtf8(out, code);
        return true;
    }

    // Expects p_ on the opening quote and leaves it after the closing one. Runs without escapes
    // are appended in one piece.
    bool string(std::string& out) {
        ++p_;
        out.clear();
        while (true) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            out.append(run, p_);
            // JSON forbids raw control characters in a text. The cast keeps UTF-8 bytes from 0x80
            // up from counting as negative where char is signed.
            if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
            if (*p_++ == '"') return true;
            if (!escape(out)) return false;
        }
    }

    bool number() {
        const char* start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        // A leading zero stands alone: in 01 the number ends after 0, and the caller then fails on
        // the 1.
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        } else {
            return false;
        }
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            integral = false;
            if (++p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integral = false;
            if (++p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (integral) {
            // Whole numbers take the narrowest road that holds them: 9223372036854775807 is
            // signed, 9223372036854775808 unsigned, and 18446744073709551616 falls through to a
            // double.
            std::int64_t whole;
            if (std::from_chars(start, p_, whole).ec == std::errc()) return builder_.number_integer(whole);
            std::uint64_t positive;
            if (std::from_chars(start, p_, positive).ec == std::errc()) return builder_.number_unsigned(positive);
        }
        double real;
        // A number beyond the range of a double, such as 1e999, ends the strict scan.
        if (std::from_chars(start, p_, real).ec != std::errc()) return false;
        // The last argument is meant for the number's source text; the builder ignores it, so the
        // shared buffer serves.
        return builder_.number_float(real, text_);
    }

    const char* p_;
    const char* end_;
    Builder& builder_;
    // One buffer for keys and texts alike. The builder takes its content before the next one is
    // read.
    std::string text_;
};

}  // namespace

std::vector<std::shared_ptr<User>> StoredUsersReader::read(std::string_view text) {
    Builder builder;
    // The move is explicit because a member of a local object would otherwise be copied on return.
    // On failure the second road begins from the full text, so no user appears twice.
    if (StrictScanner(text, builder).scan()) return std::move(builder.users);
    return User::usersFromJSON(safejson::parse(text));
}

}  // namespace halvane
