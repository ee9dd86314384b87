/*
 * Turns the HTML of posts and bios into plain text with spans for links, mentions, tags and
 * emojis. Reader walks the input once: step() takes a tag, a reference or a character, tags go
 * through markup() to startTag() and endTag(), and visible text goes out through emit(). White
 * space and breaks are held back until flush() writes them. An anchor notes where its text begins
 * and may become a span when it closes, with the target looked up in the entity's context. Offsets
 * are bytes of the output. Plain text bypasses the Reader and is only filtered.
 */
#include "service/mastodon/HtmlText.h"

#include "service/v1/InstagramSettings.h"
#include "service/mastodon/HtmlEntities.h"
#include "service/mastodon/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace halvane::mastodon {
namespace {

// The elements whose end matters; every other tag is dropped where it stands.
enum class Tag : std::uint8_t { P, A, Span, Pre, Li, Ul, Ol, Blockquote, Div, Heading, Count, Br, RawText, Other };

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";
// The length of "blockquote", the longest name in tagOf's table; longer names are turned away
// before they are copied.
constexpr std::size_t LONGEST_TAG_NAME = 10;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string lowered(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), lowerAscii);
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

Tag tagOf(std::string_view name) {
    if (name.size() > LONGEST_TAG_NAME) return Tag::Other;
    const std::string lower = lowered(name);
    static const std::unordered_map<std::string_view, Tag> TAGS = {
        {"p", Tag::P},
        {"a", Tag::A},
        {"span", Tag::Span},
        {"pre", Tag::Pre},
        {"li", Tag::Li},
        {"ul", Tag::Ul},
        {"ol", Tag::Ol},
        {"blockquote", Tag::Blockquote},
        {"div", Tag::Div},
        {"h1", Tag::Heading},
        {"h2", Tag::Heading},
        {"h3", Tag::Heading},
        {"h4", Tag::Heading},
        {"h5", Tag::Heading},
        {"h6", Tag::Heading},
        {"br", Tag::Br},
        {"script", Tag::RawText},
        {"style", Tag::RawText},
        {"template", Tag::RawText},
        {"textarea", Tag::RawText},
        {"title", Tag::RawText},
        {"noscript", Tag::RawText},
    };
    const auto found = TAGS.find(lower);
    return found == TAGS.end() ? Tag::Other : found->second;
}

// Looks for a whole word, case included: "mention hashtag" has "hashtag" but not "hash".
bool hasClass(std::string_view classes, std::string_view name) {
    std::size_t i = 0;
    while (i < classes.size()) {
        while (i < classes.size() && isSpace(classes[i])) ++i;
        std::size_t end = i;
        while (end < classes.size() && !isSpace(classes[end])) ++end;
        if (end > i && classes.substr(i, end - i) == name) return true;
        i = end;
    }
    return false;
}

// Accepts http and https in any letter case; linkSpan gives a plain link of another scheme no
// span.
bool isHttpAddress(std::string_view href) {
    const auto colon = href.find("://");
    return colon != std::string_view::npos &&
           (equalsIgnoringCase(href.substr(0, colon), "http") || equalsIgnoringCase(href.substr(0, colon), "https"));
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool isShortcodeCharacter(char c) { return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Each `:shortcode:` of the context's emojis in the text; a colon that closes one does not open
// the next, so ":a::b:" holds two.
void addEmojiSpans(const std::string& text, const HtmlContext& context, std::vector<HtmlSpan>& spans) {
    if (context.emojis.empty()) return;
    std::unordered_map<std::string_view, const HtmlEmoji*> byCode;
    for (const auto& emoji : context.emojis) byCode.emplace(emoji.shortcode, &emoji);
    std::size_t i = 0;
    while ((i = text.find(':', i)) != std::string::npos) {
        std::size_t end = i + 1;
        while (end < text.size() && isShortcodeCharacter(text[end])) ++end;
        if (end < text.size() && text[end] == ':' && end - i > 2) {
            const auto found = byCode.find(std::string_view(text).substr(i + 1, end - i - 1));
            if (found != byCode.end()) {
                spans.push_back({i, end + 1, HtmlSpan::Kind::Emoji, found->second->staticURL, ""});
                // In ":ab::cd:" the first span is 0 to 4 and the search goes on at 4, where the
                // next code opens.
                i = end + 1;
                continue;
            }
        }
        // The character that stopped the scan may itself be a colon that opens a code: in
        // "12:30:ab:", with no emoji called 30, the second colon opens ":ab:".
        i = end;
    }
}

// Orders by start; of two spans with the same start the longer comes first, so a link precedes an
// emoji at its beginning.
void sortSpans(std::vector<HtmlSpan>& spans) {
    std::ranges::stable_sort(spans, [](const HtmlSpan& a, const HtmlSpan& b) {
        return a.begin != b.begin ? a.begin < b.begin : a.end > b.end;
    });
}

// Optional tells a missing attribute from an empty one, so the first of a repeated pair wins even
// when it is empty.
struct Attributes {
    std::optional<std::string> href, classes;
};

// One pass over the HTML: a tokenizer that never looks back and a stack of the open elements that
// matter. Text goes out through emit(), which holds back white space and paragraph breaks until
// the next visible character, so neither leads nor trails.
class Reader {
public:
    // emplace keeps the first entry of a repeated key. Keys that are views point into the context,
    // so it must outlive the Reader.
    Reader(std::string_view html, const HtmlContext& context) : html_(html), context_(context) {
        // Looked up by key: a hostile server may send thousands of entries and links.
        for (const auto& mention : context.mentions) {
            if (!mention.url.empty()) mentionByURL_.emplace(mention.url, &mention);
            if (!mention.acct.empty()) mentionByAcct_.emplace(lowered(mention.acct), &mention);
            if (mention.username.empty()) continue;
            auto& byUser = mentionsByUser_[lowered(mention.username)];
            // Counts the entries per user name, since mentionSpan accepts a bare name only when
            // one entry has it.
            if (byUser.second++ == 0) byUser.first = &mention;
        }
        for (const auto& tag : context.tags) {
            if (!tag.url.empty()) tagByURL_.emplace(tag.url, &tag);
            tagByName_.emplace(utf8::foldCase(tag.name), &tag);
        }
    }

    // Good for one call, as it moves the results out. Elements still open at the end of the input
    // are closed first, so their spans and ellipses are not lost.
    HtmlText read() {
        while (pos_ < html_.size()) step();
        while (!open_.empty()) closeTop();
        while (!out_.empty() && (out_.back() == ' ' || out_.back() == '\n')) out_.pop_back();
        // Trimming may have cut into a span, so ends are pulled back and spans with nothing left
        // go.
        for (auto& span : spans_) span.end = std::min(span.end, out_.size());
        std::erase_if(spans_, [](const HtmlSpan& span) { return span.begin >= span.end; });
        addEmojiSpans(out_, context_, spans_);
        sortSpans(spans_);
        return {std::move(out_), std::move(spans_)};
    }

private:
    struct Open {
        Tag tag;
        bool invisible = false, ellipsis = false;
    };
    struct Anchor {
        std::size_t begin = 0;
        std::string href, classes;
    };

    // Consumes one unit and moves pos_ on in each branch. A '<' or '&' that starts nothing valid
    // falls through and is written as text.
    void step() {
        const char c = html_[pos_];
        if (c == '<' && markup()) return;
        if (c == '&') {
            if (const auto entity = html::decodeEntity(html_.substr(pos_))) {
                pos_ += entity->length;
                character(entity->codePoint);
                return;
            }
        }
        if (static_cast<unsigned char>(c) < 0x80) {
            ++pos_;
            character(static_cast<char32_t>(c));
            return;
        }
        const std::size_t length = utf8::sequenceLength(html_.substr(pos_));
        // One bad byte gives one replacement, and reading resumes at the very next byte.
        if (length == 0) {
            ++pos_;
            emit(utf8::REPLACEMENT);
            return;
        }
        const auto sequence = html_.substr(pos_, length);
        pos_ += length;
        // C1 controls are the only two-byte sequences below U+00A0.
        if (length == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
            static_cast<unsigned char>(sequence[1]) < 0xA0)
            return;
        emit(sequence);
    }

    // Takes raw ASCII and decoded references alike, so "&#32;" collapses as a typed space does,
    // while "&nbsp;" is written out.
    void character(char32_t c) {
        if (c < 0x80 && isSpace(static_cast<char>(c))) {
            space(static_cast<char>(c));
        } else if (!isControl(c)) {
            std::string bytes;
            utf8::append(bytes, c);
            emit(bytes);
        }
    }

    // Outside pre a run of white space becomes one pending space. Inside it each space or tab is
    // written as one space, and '\r' is dropped so that CRLF breaks the line once.
    void space(char c) {
        if (preDepth_ == 0) {
            if (invisibleDepth_ == 0) pendingSpace_ = true;
        } else if (c == '\n') {
            lineBreak();
        } else if (c != '\r') {
            emit(" ");
        }
    }

    // Returns false when the '<' at pos_ opens no markup and stands for itself.
    bool markup() {
        const std::size_t n = html_.size();
        if (pos_ + 1 >= n) return false;
        const char next = html_[pos_ + 1];
        if (next == '!') {
            if (html_.substr(pos_, 4) == "<!--") {
                // Searches from the first '-' so that "<!-->" closes itself; an unclosed comment
                // swallows the rest.
                const auto end = html_.find("-->", pos_ + 2);
                pos_ = end == std::string_view::npos ? n : end + 3;
            } else {
                skipPast('>');
            }
            return true;
        }
        if (next == '?') {
            skipPast('>');
            return true;
        }
        if (next == '/') {
            if (pos_ + 2 >= n) return false;
            if (!isAsciiLetter(html_[pos_ + 2])) {
                skipPast('>');
                return true;
            }
            const Tag tag = readTagName(pos_ + 2);
            // A false result means that the input ended inside the tag, so the tag must not take
            // effect.
            if (!readAttributes(nullptr)) return true;
            endTag(tag);
            return true;
        }
        // Keeps "a < b" and "<3" as text.
        if (!isAsciiLetter(next)) return false;
        const std::size_t nameAt = pos_ + 1;
        const Tag tag = readTagName(nameAt);
        const auto name = html_.substr(nameAt, nameEnd_ - nameAt);
        Attributes attributes;
        // Attributes of other elements are walked through only to find the '>' that ends the tag.
        if (!readAttributes(tag == Tag::A || tag == Tag::Span ? &attributes : nullptr)) return true;
        startTag(tag, name, attributes);
        return true;
    }

    void skipPast(char c) {
        const auto end = html_.find(c, pos_);
        pos_ = end == std::string_view::npos ? html_.size() : end + 1;
    }

    Tag readTagName(std::size_t at) {
        std::size_t end = at;
        while (end < html_.size() && !isSpace(html_[end]) && html_[end] != '/' && html_[end] != '>') ++end;
        nameEnd_ = end;
        pos_ = end;
        return tagOf(html_.substr(at, end - at));
    }

    // Reads the attributes up to and past the tag's '>'. A tag that the input ends inside is
    // dropped with the rest of the input, as browsers do; then this returns false.
    bool readAttributes(Attributes* keep) {
        const std::size_t n = html_.size();
        const bool ended = readAttributesUntilEnd(keep);
        if (!ended) pos_ = n;
        return ended;
    }

    bool readAttributesUntilEnd(Attributes* keep) {
        // Returns false at the end of the input. Each turn either returns or takes at least one
        // byte of a name, so the loop ends. A '/' between attributes is skipped, so "<span/>"
        // opens an element just as "<span>" does.
        const std::size_t n = html_.size();
        while (true) {
            while (pos_ < n && (isSpace(html_[pos_]) || html_[pos_] == '/')) ++pos_;
            if (pos_ >= n) return false;
            if (html_[pos_] == '>') {
                ++pos_;
                return true;
            }
            const std::size_t nameAt = pos_;
            ++pos_;  // a name may begin with '='
            while (pos_ < n && !isSpace(html_[pos_]) && html_[pos_] != '/' && html_[pos_] != '>' && html_[pos_] != '=')
                ++pos_;
            const auto name = html_.substr(nameAt, pos_ - nameAt);
            while (pos_ < n && isSpace(html_[pos_])) ++pos_;
            std::string_view value;
            if (pos_ < n && html_[pos_] == '=') {
                ++pos_;
                while (pos_ < n && isSpace(html_[pos_])) ++pos_;
                if (pos_ >= n) return false;
                const char quote = html_[pos_];
                if (quote == '"' || quote == '\'') {
                    // A '>' between quotes belongs to the value and does not end the tag.
                    const auto close = html_.find(quote, pos_ + 1);
                    if (close == std::string_view::npos) return false;
                    value = html_.substr(pos_ + 1, close - pos_ - 1);
                    pos_ = close + 1;
                } else {
                    const std::size_t valueAt = pos_;
                    while (pos_ < n && !isSpace(html_[pos_]) && html_[pos_] != '>') ++pos_;
                    value = html_.substr(valueAt, pos_ - valueAt);
                }
            }
            if (!keep) continue;
            // The first of a repeated attribute counts, as in browsers.
            if (equalsIgnoringCase(name, "href") && !keep->href) keep->href = utf8::valid(html::decodeEntities(value));
            if (equalsIgnoringCase(name, "class") && !keep->classes)
                keep->classes = utf8::valid(html::decodeEntities(value));
        }
    }

    // Asks for the break before it pushes a block, and keeps one invariant: at most one P and one
    // A are open at a time.
    void startTag(Tag tag, std::string_view name, const Attributes& attributes) {
        switch (tag) {
            case Tag::Br: lineBreak(); break;
            case Tag::P:
            case Tag::Pre:
            case Tag::Ul:
            case Tag::Ol:
            case Tag::Blockquote:
            case Tag::Div:
            case Tag::Heading:
                // A paragraph cannot hold another, so "<p>a<p>b" reads as two; whatever is open
                // inside the first closes with it.
                if (tag == Tag::P && count(Tag::P) > 0) closeUntil(Tag::P);
                paragraphBreak(2);
                push({tag});
                if (tag == Tag::Pre) ++preDepth_;
                break;
            case Tag::Li:
                paragraphBreak(1);
                push({tag});
                break;
            case Tag::A:
                // Closing the first link finishes its span before anchor_ is overwritten.
                if (count(Tag::A) > 0) closeUntil(Tag::A);
                // Writes the held-back space first, so that in "see <a>x" the link begins at 4 and
                // not at the space.
                if (invisibleDepth_ == 0) flush();
                anchor_ = Anchor{out_.size(), attributes.href.value_or(""), attributes.classes.value_or("")};
                push({tag});
                break;
            case Tag::Span: {
                const std::string_view classes = attributes.classes ? *attributes.classes : std::string_view();
                // Mastodon shortens long links with these classes: hidden parts are invisible, and
                // ellipsis marks text cut short.
                const Open span{tag, hasClass(classes, "invisible"), hasClass(classes, "ellipsis")};
                if (span.invisible) ++invisibleDepth_;
                push(span);
                break;
            }
            case Tag::RawText: skipRawText(name); break;
            default: break;
        }
    }

    // An end tag without an open element is ignored, </br> and </p> apart. The comparison with
    // Count comes first because counts_ has no slot for the tags after it.
    void endTag(Tag tag) {
        if (tag == Tag::Br) {
            lineBreak();
        } else if (tag < Tag::Count && count(tag) > 0) {
            closeUntil(tag);
        } else if (tag == Tag::P) {
            paragraphBreak(2);  // a stray </p> still ends a paragraph
        }
    }

    // The text of script and style is no text; it ends at the first end tag of its name.
    void skipRawText(std::string_view name) {
        // Stops at the end tag without consuming it; markup() then reads it, and endTag() ignores
        // it. Without one the rest of the input is dropped.
        std::size_t at = pos_;
        while ((at = html_.find("</", at)) != std::string_view::npos) {
            const std::size_t after = at + 2 + name.size();
            if (equalsIgnoringCase(html_.substr(at + 2, name.size()), name) &&
                (after >= html_.size() || isSpace(html_[after]) || html_[after] == '/' || html_[after] == '>')) {
                pos_ = at;
                return;
            }
            at += 2;
        }
        pos_ = html_.size();
    }

    std::size_t& count(Tag tag) { return counts_[static_cast<std::size_t>(tag)]; }

    // push and closeTop are the only places that change open_ and counts_, which keeps the two in
    // step.
    void push(Open element) {
        ++count(element.tag);
        open_.push_back(element);
    }

    // Callers check count() first: with no such element open this would empty the whole stack.
    void closeUntil(Tag tag) {
        while (!open_.empty()) {
            const Tag closed = open_.back().tag;
            closeTop();
            if (closed == tag) return;
        }
    }

    void closeTop() {
        const Open element = open_.back();
        open_.pop_back();
        --count(element.tag);
        switch (element.tag) {
            case Tag::Span:
                if (element.invisible) {
                    --invisibleDepth_;
                } else if (element.ellipsis) {
                    pendingSpace_ = false;  // the ellipsis belongs to the text before it
                    emit(ELLIPSIS);
                }
                break;
            case Tag::A: finishAnchor(); break;
            case Tag::Li: paragraphBreak(1); break;
            case Tag::Pre:
                --preDepth_;
                paragraphBreak(2);
                break;
            default: paragraphBreak(2); break;
        }
    }

    // Hidden text is dropped before flush(), so it neither appears nor releases a pending break.
    void emit(std::string_view visible) {
        if (invisibleDepth_ > 0) return;
        flush();
        out_.append(visible);
    }

    void lineBreak() {
        // A break before any text is dropped, so the output never starts with one.
        if (invisibleDepth_ > 0 || out_.empty()) return;
        flush();
        out_ += '\n';
        pendingSpace_ = false;
    }

    void paragraphBreak(int lines) {
        // Adjacent breaks merge to the largest: "</li></ul><p>" asks for 1, 2 and 2 and gets 2.
        if (invisibleDepth_ == 0) pendingBreaks_ = std::max(pendingBreaks_, lines);
    }

    // Writes the white space held back, now that something visible follows it.
    void flush() {
        if (!out_.empty()) {
            if (pendingBreaks_ > 0) {
                // Counts the line feeds already written: after "<p>a<br></p><p>" the text ends in
                // one, so one more makes the two wanted.
                int trailing = 0;
                while (trailing < pendingBreaks_ && trailing < static_cast<int>(out_.size()) &&
                       out_[out_.size() - 1 - trailing] == '\n')
                    ++trailing;
                out_.append(static_cast<std::size_t>(pendingBreaks_ - trailing), '\n');
            } else if (pendingSpace_ && out_.back() != '\n') {
                out_ += ' ';
            }
        }
        // Cleared even when the output is empty, which is how leading white space disappears.
        pendingSpace_ = false;
        pendingBreaks_ = 0;
    }

    void finishAnchor() {
        if (!anchor_) return;
        const Anchor anchor = std::move(*anchor_);
        anchor_.reset();
        // The begin recorded at the start tag may now point at breaks written since, as in
        // "<a><p>x" after earlier text; the span starts at the first visible character.
        std::size_t begin = anchor.begin;
        while (begin < out_.size() && (out_[begin] == ' ' || out_[begin] == '\n')) ++begin;
        if (begin >= out_.size()) return;
        const std::string_view text = std::string_view(out_).substr(begin);
        if (auto span = linkSpan(text, anchor)) {
            span->begin = begin;
            span->end = out_.size();
            spans_.push_back(std::move(*span));
        }
    }

    // The order of the tests matters. An address from mentions[] is the surest sign; hashtags come
    // before mentions because Mastodon gives hashtag links both classes; a plain link comes last.
    // begin and end stay 0 for finishAnchor to fill in.
    std::optional<HtmlSpan> linkSpan(std::string_view text, const Anchor& anchor) const {
        if (const auto found = mentionByURL_.find(anchor.href); found != mentionByURL_.end())
            return HtmlSpan{0, 0, HtmlSpan::Kind::Mention, found->second->id, found->second->acct};
        const bool hashtag = hasClass(anchor.classes, "hashtag") || text.starts_with('#');
        if (hashtag && text.find_first_not_of('#') != std::string_view::npos) return tagSpan(text, anchor.href);
        if (hasClass(anchor.classes, "mention")) return mentionSpan(text, anchor.href);
        if (isHttpAddress(anchor.href)) return HtmlSpan{0, 0, HtmlSpan::Kind::Link, anchor.href, ""};
        return std::nullopt;
    }

    // linkSpan has made sure that something other than '#' is there, as substr would throw
    // otherwise. An entry with the same address wins over one with the same name, and without
    // either the text gives the name.
    HtmlSpan tagSpan(std::string_view text, const std::string& href) const {
        const auto name = text.substr(text.find_first_not_of('#'));
        const HtmlTag* tag = nullptr;
        if (const auto found = tagByURL_.find(href); found != tagByURL_.end()) tag = found->second;
        if (const auto found = tagByName_.find(utf8::foldCase(name)); !tag && found != tagByName_.end())
            tag = found->second;
        return {0, 0, HtmlSpan::Kind::Tag, tag ? tag->name : std::string(name), ""};
    }

    // A mention link whose address is no mentions[] entry's (Pixelfed links remote accounts through
    // its own server): the entry whose acct the text names, or the only one with that user name.
    HtmlSpan mentionSpan(std::string_view text, const std::string& href) const {
        const auto name = text.substr(text.starts_with('@') ? 1 : 0);
        if (const auto found = mentionByAcct_.find(lowered(name)); found != mentionByAcct_.end())
            return {0, 0, HtmlSpan::Kind::Mention, found->second->id, found->second->acct};
        // Drops a host if there is one: "alice@host" is looked up as "alice", and two entries of
        // that name settle nothing.
        const auto byUser = mentionsByUser_.find(lowered(name.substr(0, name.find('@'))));
        if (byUser != mentionsByUser_.end() && byUser->second.second == 1)
            return {0, 0, HtmlSpan::Kind::Mention, byUser->second.first->id, byUser->second.first->acct};
        std::string acct(name);
        // No entry was found, so the target stays empty and the account is named by the text,
        // completed with the link's host where it has none.
        if (acct.find('@') == std::string::npos) {
            if (const auto origin = URLOrigin::parse(href)) acct += "@" + origin->host;
        }
        return {0, 0, HtmlSpan::Kind::Mention, "", std::move(acct)};
    }

    std::string_view html_;
    const HtmlContext& context_;
    std::size_t pos_ = 0;
    std::size_t nameEnd_ = 0;

    std::string out_;
    std::vector<HtmlSpan> spans_;
    bool pendingSpace_ = false;
    // How many line feeds must part the text so far from the next; 0 to 2.
    int pendingBreaks_ = 0;

    std::vector<Open> open_;
    // Open elements per tag, so that a stray end tag is spotted without a walk through open_.
    std::array<std::size_t, static_cast<std::size_t>(Tag::Count) + 1> counts_{};
    // A depth and not a flag, because hidden spans may nest.
    std::size_t invisibleDepth_ = 0;
    std::size_t preDepth_ = 0;
    std::optional<Anchor> anchor_;

    std::unordered_map<std::string_view, const HtmlMention*> mentionByURL_;
    std::unordered_map<std::string, const HtmlMention*> mentionByAcct_;
    std::unordered_map<std::string, std::pair<const HtmlMention*, int>> mentionsByUser_;  // the first, and how many
    std::unordered_map<std::string_view, const HtmlTag*> tagByURL_;
    std::unordered_map<std::string, const HtmlTag*> tagByName_;
};

}  // namespace

HtmlText HtmlText::fromHtml(std::string_view html, const HtmlContext& context) { return Reader(html, context).read(); }

// For fields that are not HTML: "<b>" and "&amp;" stay as they are. Line feeds are kept, a tab
// becomes a space and other control characters go.
HtmlText HtmlText::fromPlain(std::string_view text, const HtmlContext& context) {
    HtmlText result;
    // Must come first: the loop moves by sequenceLength, and a length of 0 for a bad byte would
    // keep it in place.
    const std::string valid = utf8::valid(text);
    result.text.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size();) {
        const std::size_t length = utf8::sequenceLength(std::string_view(valid).substr(i));
        const auto c = static_cast<unsigned char>(valid[i]);
        const bool c1 = length == 2 && c == 0xC2 && static_cast<unsigned char>(valid[i + 1]) < 0xA0;
        if (c == '\t') {
            result.text += ' ';
        } else if (c == '\n' || (c >= 0x20 && c != 0x7F && !c1)) {
            result.text.append(valid, i, length);
        }
        i += length;
    }
    addEmojiSpans(result.text, context, result.spans);
    return result;
}

}  // namespace halvane::mastodon
