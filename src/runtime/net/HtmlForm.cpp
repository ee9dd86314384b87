#include "runtime/net/HtmlForm.h"

#include "runtime/core/Utf8.h"
#include "runtime/net/UrlEncoding.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace halvane::runtime {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string decodeEntities(std::string_view text) {
    static const std::map<std::string, std::string, std::less<>> NAMED = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // Only a short name can follow: a page of '&' without ';' must not be searched to its end each time.
        auto end = text.substr(0, i + 11).find(';', i);
        if (end == std::string_view::npos) {
            out += '&';
            continue;
        }
        auto name = text.substr(i + 1, end - i - 1);
        if (!name.empty() && name[0] == '#') {
            unsigned long code = 0;
            try {
                code = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                           ? std::stoul(std::string(name.substr(2)), nullptr, 16)
                           : std::stoul(std::string(name.substr(1)));
            } catch (...) {
                out += '&';
                continue;
            }
            appendUtf8(out, code);
            i = end;
            continue;
        }
        auto found = NAMED.find(name);
        if (found == NAMED.end()) {
            out += '&';
            continue;
        }
        out += found->second;
        i = end;
    }
    return out;
}

// One start tag: its name and attributes (names in lower case, values decoded).
struct Tag {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::size_t end = 0;  // just past '>'

    std::optional<std::string> attribute(const std::string& key) const {
        auto found = attributes.find(key);
        if (found == attributes.end()) return std::nullopt;
        return found->second;
    }
};

// The next start or end tag at or after `from`; the name of an end tag starts with '/'.
std::optional<Tag> nextTag(std::string_view html, std::size_t from) {
    while (true) {
        auto open = html.find('<', from);
        if (open == std::string_view::npos) return std::nullopt;
        if (html.substr(open, 4) == "<!--") {
            auto close = html.find("-->", open + 4);
            if (close == std::string_view::npos) return std::nullopt;
            from = close + 3;
            continue;
        }
        std::size_t i = open + 1;
        auto nameStart = i;
        if (i < html.size() && html[i] == '/') ++i;
        while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-')) ++i;
        Tag tag;
        tag.name = lower(html.substr(nameStart, i - nameStart));
        while (i < html.size() && html[i] != '>') {
            if (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/') {
                ++i;
                continue;
            }
            auto keyStart = i;
            while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '=' &&
                   html[i] != '>' && html[i] != '/')
                ++i;
            std::string key = lower(html.substr(keyStart, i - keyStart));
            while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
            std::string value;
            if (i < html.size() && html[i] == '=') {
                ++i;
                while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i]))) ++i;
                if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                    char quote = html[i++];
                    auto close = html.find(quote, i);
                    if (close == std::string_view::npos) close = html.size();
                    value = decodeEntities(html.substr(i, close - i));
                    i = close + 1;
                } else {
                    auto valueStart = i;
                    while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '>') ++i;
                    value = decodeEntities(html.substr(valueStart, i - valueStart));
                }
            }
            if (!key.empty()) tag.attributes.emplace(std::move(key), std::move(value));
        }
        tag.end = std::min(i + 1, html.size());
        if (tag.name.empty() || tag.name == "/") {
            from = tag.end;
            continue;
        }
        return tag;
    }
}

// The tag name `name` (lower case) at `at`, ended as a name ends: by a space, '/', '>' or the text's end.
bool isTagNameAt(std::string_view text, std::size_t at, std::string_view name) {
    if (text.size() - at < name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != name[i]) return false;
    }
    const std::size_t after = at + name.size();
    return after == text.size() || text[after] == '>' || text[after] == '/' ||
           std::isspace(static_cast<unsigned char>(text[after]));
}

// Text up to the end tag `name` (a textarea's content, in lower case); moves `from` to that tag.
std::string textUntil(std::string_view html, std::size_t& from, std::string_view name) {
    std::size_t close = html.find("</", from);
    while (close != std::string_view::npos && !isTagNameAt(html, close + 2, name))
        close = html.find("</", close + 2);
    if (close == std::string_view::npos) close = html.size();
    std::string text = decodeEntities(html.substr(from, close - from));
    from = close;
    return text;
}

// An option's label: its text up to the next tag, spaces trimmed and runs of them made one, as a
// browser sends it.
std::string optionLabel(std::string_view html, std::size_t from) {
    const std::size_t end = std::min(html.find('<', from), html.size());
    const std::string text = decodeEntities(html.substr(from, end - from));
    std::string label;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            space = !label.empty();
            continue;
        }
        if (space) label += ' ';
        space = false;
        label += c;
    }
    return label;
}

}  // namespace

std::vector<HtmlForm> HtmlForm::parse(std::string_view html) {
    std::vector<HtmlForm> forms;
    HtmlForm* form = nullptr;
    std::optional<std::pair<std::string, std::string>> select;  // name and chosen value
    bool selectHasChoice = false;
    std::size_t position = 0;
    while (auto tag = nextTag(html, position)) {
        position = tag->end;
        const std::string& name = tag->name;
        if (name == "form") {
            forms.emplace_back();
            form = &forms.back();
            form->action = tag->attribute("action").value_or("");
            form->method = lower(tag->attribute("method").value_or("get")) == "post" ? "POST" : "GET";
        } else if (name == "/form") {
            form = nullptr;
        } else if (!form) {
            continue;
        } else if (name == "input") {
            auto fieldName = tag->attribute("name");
            std::string type = lower(tag->attribute("type").value_or("text"));
            if (!fieldName || tag->attribute("disabled")) continue;
            std::string value = tag->attribute("value").value_or(type == "checkbox" || type == "radio" ? "on" : "");
            if (type == "submit" || type == "image") {
                form->buttons.emplace_back(*fieldName, value);
            } else if (type == "checkbox" || type == "radio") {
                if (tag->attribute("checked")) form->fields.emplace_back(*fieldName, value);
            } else if (type != "button" && type != "reset" && type != "file") {
                form->fields.emplace_back(*fieldName, value);
            }
        } else if (name == "button") {
            auto fieldName = tag->attribute("name");
            std::string type = lower(tag->attribute("type").value_or("submit"));
            if (fieldName && type == "submit") form->buttons.emplace_back(*fieldName, tag->attribute("value").value_or(""));
        } else if (name == "textarea") {
            auto fieldName = tag->attribute("name");
            std::string text = textUntil(html, position, "textarea");
            if (fieldName) form->fields.emplace_back(*fieldName, text);
        } else if (name == "select") {
            if (auto fieldName = tag->attribute("name")) select.emplace(*fieldName, "");
            selectHasChoice = false;
        } else if (name == "option" && select) {
            auto value = tag->attribute("value");
            std::string label = value ? "" : optionLabel(html, position);
            if (!selectHasChoice || tag->attribute("selected")) {
                select->second = value ? *value : label;
                selectHasChoice = true;
            }
        } else if (name == "/select" && select) {
            form->fields.push_back(*select);
            select.reset();
        }
    }
    return forms;
}

HttpRequest HtmlForm::submission(const std::string& pageUrl, const HttpFields& overrides,
                                 std::string_view buttonName) const {
    HttpFields values = fields;
    for (const auto& [key, value] : overrides) {
        auto found = std::find_if(values.begin(), values.end(), [&key = key](const auto& field) { return field.first == key; });
        if (found != values.end()) {
            found->second = value;
        } else {
            values.emplace_back(key, value);
        }
    }
    if (!buttonName.empty()) {
        auto button = std::find_if(buttons.begin(), buttons.end(), [&](const auto& b) { return b.first == buttonName; });
        values.emplace_back(std::string(buttonName), button != buttons.end() ? button->second : std::string());
    }
    std::string target = resolveUrl(pageUrl, action.empty() ? pageUrl : action);
    auto fragment = target.find('#');
    if (fragment != std::string::npos) target.resize(fragment);
    HttpRequest request;
    if (method == "POST") {
        request = HttpRequest::post(target, std::move(values));
    } else {
        auto query = target.find('?');
        if (query != std::string::npos) target.resize(query);
        request = HttpRequest::get(target + "?" + encodeForm(values));
    }
    return request;
}

}  // namespace halvane::runtime
