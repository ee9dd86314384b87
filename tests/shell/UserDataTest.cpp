/*
 * Checks how the saved users and the newest-photo mark are kept on disk: defaults, a save read
 * back, clearing, and separate copies for each session. The tests write through one UserData and
 * read through another over the same folder, which stands for a restart. Some also read the
 * SharedObjectStore beneath it, to see the keys themselves.
 */
#include "shell/UserData.h"

#include "runtime/store/LocalDatabase.h"
#include "runtime/store/SharedObjectStore.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace halvane;
using halvane::runtime::LocalDatabase;
using halvane::runtime::SharedObjectStore;
using halvane::test::TempDir;

namespace {

class UserDataTest : public ::testing::Test {
protected:
    // Opens the database anew on each call, so two objects made here share only the folder's
    // contents.
    UserData open() { return UserData(LocalDatabase::openInDirectory(dir.path())); }
    TempDir dir;
};

TEST_F(UserDataTest, FirstStartHasDefaults) {
    UserData data = open();
    EXPECT_TRUE(data.isFirstLogIn);
    // No value means that nothing was saved, which differs from "[]", a saved list without users.
    EXPECT_EQ(data.usersJSON, std::nullopt);
    EXPECT_EQ(data.newestPhotoID, "0");
    EXPECT_EQ(data.newestPhotoCreatedTime, 0);
}

TEST_F(UserDataTest, SavedUsersAndMarkSurviveARestart) {
    {
        UserData data = open();
        data.usersJSON = "[]";  // no users is still a saved list
        data.newestPhotoID = "123_456";
        data.newestPhotoCreatedTime = 1717171717000;
        ASSERT_TRUE(data.save());
    }
    UserData data = open();
    EXPECT_FALSE(data.isFirstLogIn);
    EXPECT_EQ(data.usersJSON, "[]");
    EXPECT_EQ(data.newestPhotoID, "123_456");
    EXPECT_EQ(data.newestPhotoCreatedTime, 1717171717000);
}

TEST_F(UserDataTest, ClearForgetsTheKeysButNotTheFirstLogInFlag) {
    {
        UserData data = open();
        data.usersJSON = R"([{"userUserName":"a"}])";
        data.newestPhotoID = std::string("9");
        ASSERT_TRUE(data.save());
    }
    {
        UserData data = open();
        ASSERT_FALSE(data.isFirstLogIn);
        ASSERT_TRUE(data.clear());
        // The flag tells what was found at loading, so clear() leaves it false in this object; the
        // fresh open() at the end finds no keys and reports a first log-in again.
        EXPECT_FALSE(data.isFirstLogIn);
        EXPECT_EQ(data.usersJSON, std::nullopt);
        EXPECT_EQ(data.newestPhotoID, "0");
        EXPECT_EQ(data.newestPhotoCreatedTime, 0);
    }
    // Reads the store itself, since default values in a UserData would not prove that the keys
    // were removed.
    EXPECT_TRUE(SharedObjectStore(LocalDatabase::openInDirectory(dir.path()), "UserData").keys().empty());
    EXPECT_TRUE(open().isFirstLogIn);
}

}  // namespace

namespace {

TEST_F(UserDataTest, EachSessionKeepsACopyOfItsOwnAndTheBareKeysStayTheV1Copy) {
    auto database = LocalDatabase::openInDirectory(dir.path());
    {
        UserData v1(database);
        v1.usersJSON = "[1]";
        ASSERT_TRUE(v1.save());
    }
    {
        // Both sessions end in 7 and differ only in the server, so a key made from the account
        // alone would mix them up.
        UserData a(database, "https://a.example|7");
        EXPECT_TRUE(a.isFirstLogIn);
        a.usersJSON = "[2]";
        a.newestPhotoID = "110";
        ASSERT_TRUE(a.save());
        // Switches the same object to another session: the fields of the first are replaced by
        // what is stored for the second, here nothing, so they return to the defaults.
        a.useSession("https://b.example|7");
        EXPECT_TRUE(a.isFirstLogIn);
        EXPECT_EQ(a.usersJSON, std::nullopt);
        EXPECT_EQ(a.newestPhotoID, "0");
        a.usersJSON = "[3]";
        ASSERT_TRUE(a.save());
        ASSERT_TRUE(a.clear());  // signing out of one server leaves the others
    }
    EXPECT_EQ(UserData(database).usersJSON, "[1]");
    UserData a(database, "https://a.example|7");
    EXPECT_EQ(a.usersJSON, "[2]");
    EXPECT_EQ(a.newestPhotoID, "110");
    EXPECT_EQ(UserData(database, "https://b.example|7").usersJSON, std::nullopt);
    SharedObjectStore store(database, std::string(UserData::STORE_NAME));
    // The literal keys pin the stored format: bare for the copy without a session, with a bar and
    // the session for the others. Changing it would leave existing copies unfound.
    EXPECT_EQ(store.getText("usersJSON"), "[1]");
    EXPECT_EQ(store.getText("usersJSON|https://a.example|7"), "[2]");
}

}  // namespace
