/*
 * Checks how tags and user names are picked out of a text by UsersAndTags::load. Each case gives a
 * text and the lists expected from it, and further tests cover loading twice and broken UTF-8.
 */
#include "model/UsersAndTags.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

using namespace halvane;

namespace {

// The expected names are in lower case, without their # or @, and in the order in which they first
// appear.
struct MentionCase {
    const char* text;
    std::vector<std::string> tags;
    std::vector<std::string> userNames;
};

class UsersAndTagsTest : public testing::TestWithParam<MentionCase> {};

TEST_P(UsersAndTagsTest, FindsMentions) {
    const MentionCase& c = GetParam();
    UsersAndTags parsed;
    parsed.load(c.text);
    EXPECT_EQ(parsed.tags, c.tags);
    // The lengths are separate members, so they have to be kept in step with the lists.
    EXPECT_EQ(parsed.tagsLength, static_cast<int>(c.tags.size()));
    EXPECT_EQ(parsed.userNames, c.userNames);
    EXPECT_EQ(parsed.userNamesLength, static_cast<int>(c.userNames.size()));
}

// A tag needs at least two characters while a user name may have one: #a is dropped but @x is
// kept. Repeats are merged regardless of case, separately for tags and users, so dup appears once
// in each list. A further # or @ ends the current name and starts the next, and a line break does
// not end a tag, though a space does.
INSTANTIATE_TEST_SUITE_P(
    Texts, UsersAndTagsTest,
    testing::Values(MentionCase{"Nice #Sunset, with @Anna_B and @anna_b!", {"sunset"}, {"anna_b"}},
                    MentionCase{"#a #bc @x", {"bc"}, {"x"}},
                    MentionCase{"##tag", {"tag"}, {}},
                    MentionCase{"#tag#other", {"tag", "other"}, {}},
                    MentionCase{"@john.smith #new-york", {"new-york"}, {"john.smith"}},
                    // Dots belong to a name only inside it: a trailing one ends the sentence.
                    MentionCase{"thanks @Lena.Hoffmann. and @finn.quist", {}, {"lena.hoffmann", "finn.quist"}},
                    MentionCase{"@bob. @bob.. @bob...!", {}, {"bob"}},
                    MentionCase{"@a.b.c_d-e, @x..y", {}, {"a.b.c_d-e", "x..y"}},
                    MentionCase{"@.bob @..bob @. @bob.@ann", {}, {"bob", "ann"}},
                    MentionCase{"#sun\nset and more. words", {"sun\nset"}, {}},
                    MentionCase{"", {}, {}},
                    MentionCase{"@ # @@a #b@c", {}, {"a", "c"}},
                    // Letters outside a-z belong to a tag but end a user name; length counts characters.
                    MentionCase{"#Café #é @zoë", {"café"}, {"zo"}},
                    MentionCase{"#dup #DUP @Dup @dup", {"dup"}, {"dup"}}),
    [](const testing::TestParamInfo<MentionCase>& info) { return halvane::test::caseName(info.index, info.param.text); });

// A second load starts from nothing: the user from the first text has to vanish from both the list
// and its length.
TEST(UsersAndTagsReloadTest, LoadReplacesEarlierMentions) {
    UsersAndTags parsed;
    parsed.load("#first @one");
    parsed.load("#second");
    EXPECT_EQ(parsed.tags, std::vector<std::string>{"second"});
    EXPECT_TRUE(parsed.userNames.empty());
    EXPECT_EQ(parsed.userNamesLength, 0);
}

TEST(UsersAndTagsReloadTest, InvalidUtf8DoesNotStopParsing) {
    UsersAndTags parsed;
    // The bytes FF and FE cannot occur in valid UTF-8. They must not hide the user name that
    // follows.
    parsed.load("#ok\xff\xfe and @Bob");
    ASSERT_EQ(parsed.tags.size(), 1u);
    // Compares just the first two bytes, leaving open what the invalid ones turn into.
    EXPECT_EQ(parsed.tags[0].substr(0, 2), "ok");
    EXPECT_EQ(parsed.userNames, std::vector<std::string>{"bob"});
}

}  // namespace
