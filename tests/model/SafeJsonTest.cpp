/*
 * Pins down how the safejson helpers read untidy JSON without throwing. The accessors look up a
 * key and convert what they find, or return a fallback; validUtf8 and dump deal with broken bytes;
 * parse repairs text that a strict decoder refuses and reports the hopeless cases as a discarded
 * value.
 */
#include "service/SafeJson.h"

#include <gtest/gtest.h>

using namespace halvane;
using Json = nlohmann::json;

namespace {

TEST(SafeJsonTest, TextAcceptsTextsAndNumbers) {
    const Json value = Json::parse(R"({"s":"abc","i":123,"big":1234567890123456789,"f":1400000000.0,
                                       "frac":1.5,"n":null,"b":true,"o":{}})");
    EXPECT_EQ(safejson::text(value, "s"), "abc");
    EXPECT_EQ(safejson::text(value, "i"), "123");
    // This number lies beyond 2^53, where a double can no longer hold every integer, so a detour
    // through double would change its last digits.
    EXPECT_EQ(safejson::text(value, "big"), "1234567890123456789");
    // A float with a whole value is written without a fraction or exponent, so an id or time sent
    // as 1400000000.0 still reads as plain digits.
    EXPECT_EQ(safejson::text(value, "f"), "1400000000");
    EXPECT_EQ(safejson::text(value, "frac"), "1.5");
    // Null, boolean, object and missing key count alike as no text and give the caller's fallback.
    for (const char* key : {"n", "b", "o", "missing"}) EXPECT_EQ(safejson::text(value, key, "-"), "-") << key;
    EXPECT_EQ(safejson::optionalText(value, "n"), std::nullopt);
    EXPECT_EQ(safejson::optionalText(value, "s"), "abc");
    EXPECT_EQ(safejson::text(Json("not an object"), "s"), "");
}

TEST(SafeJsonTest, NumbersAcceptNumericTexts) {
    const Json value = Json::parse(R"({"n":12,"t":"612"," sp":" 7 ","f":"2.5","bad":"12px","e":"","h":1e300,
                                       "neg":-3.9,"o":{"x":1}})");
    EXPECT_EQ(safejson::integer(value, "n"), 12);
    EXPECT_EQ(safejson::integer(value, "t"), 612);
    // The key itself starts with a space; the point is that spaces around the number in its value
    // are ignored.
    EXPECT_EQ(safejson::integer(value, " sp"), 7);
    EXPECT_DOUBLE_EQ(safejson::number(value, "f"), 2.5);
    // The whole text has to be a number: 12px gives the fallback, not 12.
    EXPECT_EQ(safejson::integer(value, "bad", -1), -1);
    EXPECT_EQ(safejson::integer(value, "e", -1), -1);
    // Values too large for an int are clamped, since converting 1e300 directly would be undefined
    // behaviour in C++.
    EXPECT_EQ(safejson::integer(value, "h"), INT_MAX);
    // Fractions are cut towards zero, so -3.9 becomes -3 and not -4.
    EXPECT_EQ(safejson::integer(value, "neg"), -3);
    EXPECT_EQ(safejson::integer(value, "o"), 0);
    EXPECT_EQ(safejson::integer(value, "missing"), 0);
}

// A missing or mistyped member yields an empty container of the requested type, so callers can
// iterate or look further without a check. A root that is null is treated in the same way.
TEST(SafeJsonTest, ObjectAndArrayFallBackToEmpty) {
    const Json value = Json::parse(R"({"null":null,"text":"x","list":[1],"obj":{"a":1}})");
    EXPECT_TRUE(safejson::object(value, "null").empty());
    EXPECT_TRUE(safejson::object(value, "text").is_object());
    EXPECT_EQ(safejson::object(value, "obj").size(), 1u);
    EXPECT_TRUE(safejson::array(value, "obj").is_array());
    EXPECT_EQ(safejson::array(value, "list").size(), 1u);
    EXPECT_TRUE(safejson::object(Json(nullptr), "x").empty());
}

TEST(SafeJsonTest, InvalidUtf8IsReplacedOnReadAndDump) {
    // Holds a lead byte without its continuation, a surrogate encoded as three bytes, and a valid
    // emoji. The first becomes one replacement character, the second three, one for each byte, and
    // the emoji stays as it is.
    const std::string broken = "caf\xC3 \xED\xA0\x80 ok \xF0\x9F\x98\x80";
    const std::string expected = "caf\xEF\xBF\xBD \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD ok \xF0\x9F\x98\x80";
    EXPECT_EQ(safejson::validUtf8(broken), expected);
    const Json value = {{"text", broken}};
    EXPECT_EQ(safejson::text(value, "text"), expected);
    // The library's own dump throws on invalid UTF-8 by default, and the value still contains the
    // broken bytes.
    EXPECT_NO_THROW(safejson::dump(value));
}

struct ParseCase {
    const char* name;
    std::string text;
    std::string expected;  // the "t" member after decoding
};

TEST(SafeJsonTest, ParseRepairsWhatStrictDecodingRejects) {
    const std::vector<ParseCase> cases = {
        {"escaped slash", R"({"t":"http:\/\/a\/b"})", "http://a/b"},
        {"surrogate pair", R"({"t":"\ud83d\ude00"})", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", R"({"t":"a\ud83db"})", "a\xEF\xBF\xBD" "b"},
        {"lone low surrogate", R"({"t":"\ude00"})", "\xEF\xBF\xBD"},
        {"raw line break", "{\"t\":\"one\ntwo\"}", "one\ntwo"},
        {"invalid byte", "{\"t\":\"a\xFF" "b\"}", "a\xEF\xBF\xBD" "b"},
        {"escaped backslash before u", R"({"t":"\\ud83d"})", "\\ud83d"},
    };
    for (const ParseCase& c : cases) {
        const Json value = safejson::parse(c.text);
        // Has to come first: on a discarded value text would just return its fallback and hide why
        // the case failed.
        ASSERT_FALSE(value.is_discarded()) << c.name;
        EXPECT_EQ(safejson::text(value, "t"), c.expected) << c.name;
    }
    EXPECT_TRUE(safejson::parse("{\"t\": ").is_discarded());
    EXPECT_TRUE(safejson::parse("").is_discarded());
}

}  // namespace
