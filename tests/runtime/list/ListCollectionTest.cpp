/*
 * Checks what each change to a ListCollection leaves behind and announces, how positions out of
 * range are rejected, and how ListItem compares and returns what it holds. RecordedCollection
 * joins a collection of "a", "b" and "c" to listeners that log events as text, so a test can
 * compare the contents and the order of events after a single change. The item tests need no
 * events and use ListCollection and ListItem directly.
 */
#include "runtime/list/CollectionEvent.h"
#include "runtime/list/ListCollection.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace halvane::runtime;

namespace {

// Has no equality operator, so two photos with the same id can only be told apart or matched by
// pointer.
struct Photo {
    std::string id;
};
// The virtual destructor makes the type polymorphic, which dynamic_pointer_cast needs further
// down.
struct Stream {
    virtual ~Stream() = default;
};
struct User : Stream {};

struct RecordedCollection {
    ListCollection items{{"a", "b", "c"}};
    std::vector<std::string> heard;
    SubscriptionBag subscriptions;

    // The listeners capture this, so a RecordedCollection must stay where it was built and not be
    // copied or moved.
    RecordedCollection() {
        for (auto type : {CollectionEvent::ADD_ITEM, CollectionEvent::REMOVE_ITEM, CollectionEvent::REPLACE_ITEM,
                          CollectionEvent::RESET}) {
            subscriptions += items.addEventListener<CollectionEvent>(type, [this](CollectionEvent& e) {
                // Gives entries such as "addItem 3": the type, then the position the event
                // carries.
                heard.push_back(e.type() + " " + std::to_string(e.index()));
            });
        }
        subscriptions += items.addEventListener(Event::CHANGE, [this] { heard.push_back("change"); });
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (auto& item : items.items()) result.push_back(item.text());
        return result;
    }
};

using Texts = std::vector<std::string>;

}  // namespace

TEST(ListCollectionTest, AnnouncesEachChangeByPosition) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(ListCollection&);
        Texts after;
        Texts heard;
    };
    // The specific event comes before the general "change". Removing "c" reports 2, the position
    // it had before removal; wholesale changes report -1, and removing a missing item is silent.
    const Case cases[] = {
        {"add at end", [](ListCollection& c) { c.addItem("d"); }, {"a", "b", "c", "d"}, {"addItem 3", "change"}},
        {"add at 1", [](ListCollection& c) { c.addItemAt("x", 1); }, {"a", "x", "b", "c"}, {"addItem 1", "change"}},
        {"remove at 0", [](ListCollection& c) { c.removeItemAt(0); }, {"b", "c"}, {"removeItem 0", "change"}},
        {"remove item", [](ListCollection& c) { EXPECT_TRUE(c.removeItem("c")); }, {"a", "b"}, {"removeItem 2", "change"}},
        {"remove missing", [](ListCollection& c) { EXPECT_FALSE(c.removeItem("z")); }, {"a", "b", "c"}, {}},
        {"replace at 1", [](ListCollection& c) { c.setItemAt("y", 1); }, {"a", "y", "c"}, {"replaceItem 1", "change"}},
        {"remove all", [](ListCollection& c) { c.removeAll(); }, {}, {"reset -1", "change"}},
        {"set items", [](ListCollection& c) { c.setItems({"q"}); }, {"q"}, {"reset -1", "change"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so positions and the log do not depend on earlier cases.
        RecordedCollection recorded;
        c.change(recorded.items);
        EXPECT_EQ(recorded.texts(), c.after);
        EXPECT_EQ(recorded.heard, c.heard);
    }
}

TEST(ListCollectionTest, PositionsOutsideTheCollectionThrowAndChangeNothing) {
    RecordedCollection recorded;
    EXPECT_THROW(recorded.items.getItemAt(3), std::out_of_range);
    // With three items, reading, replacing and removing accept 0 to 2, but insertion also accepts
    // 3, the end, so 4 is the first bad position above.
    EXPECT_THROW(recorded.items.addItemAt("x", 4), std::out_of_range);
    EXPECT_THROW(recorded.items.addItemAt("x", -1), std::out_of_range);
    EXPECT_THROW(recorded.items.removeItemAt(3), std::out_of_range);
    EXPECT_THROW(recorded.items.setItemAt("x", 3), std::out_of_range);
    EXPECT_EQ(recorded.texts(), (Texts{"a", "b", "c"}));
    EXPECT_TRUE(recorded.heard.empty());
}

TEST(ListCollectionTest, ObjectsAreFoundByIdentityTextsByValue) {
    auto first = std::make_shared<Photo>(Photo{"1"});
    // Same id as first but another object, so finding it at 2 rather than 0 shows that contents
    // are not compared.
    auto twin = std::make_shared<Photo>(Photo{"1"});
    ListCollection items({ListItem(first), "Loading", ListItem(twin)});
    EXPECT_EQ(items.getItemIndex(ListItem(twin)), 2);
    EXPECT_EQ(items.getItemIndex(ListItem(first)), 0);
    EXPECT_EQ(items.getItemIndex(std::string("Loading")), 1);
    EXPECT_EQ(items.getItemIndex(ListItem(std::make_shared<Photo>())), -1);
    // An object never equals a text here, even though the photo's id is also "1".
    EXPECT_FALSE(ListItem(first) == ListItem("1"));
    EXPECT_TRUE(ListItem(std::shared_ptr<Photo>()).empty());
}

TEST(ListCollectionTest, ItemsReadBackAsTheTypeTheyWereStoredAs) {
    // The pointer's static type is Stream though the object is a User, and the static type is what
    // the item remembers.
    std::shared_ptr<Stream> stream = std::make_shared<User>();
    const ListItem item(stream);
    EXPECT_EQ(item.get<Stream>(), stream);
    EXPECT_TRUE(std::dynamic_pointer_cast<User>(item.get<Stream>()));
    // Asking for the derived type gives null; a caller must get the stored type and cast it, as
    // the line above does.
    EXPECT_EQ(item.get<User>(), nullptr);
    EXPECT_EQ(item.get<Photo>(), nullptr);
    EXPECT_EQ(ListItem("Empty").get<Stream>(), nullptr);
    // Constness is part of the stored type, so a pointer to const is read back with the const
    // type.
    EXPECT_EQ(ListItem(std::shared_ptr<const Photo>(std::make_shared<Photo>(Photo{"c"}))).get<const Photo>()->id, "c");
}
