#pragma once

#include <memory>
#include <string>
#include <vector>

namespace halvane {

class Control;
class Photo;
class PhotoStream;
class User;

// What the screens and lists ask of the main window: the screen stack's show and hide operations.
// The window implements it and registers itself, so that nothing below the shell includes the shell.
class WindowNavigator {
public:
    // The window of the run, or null (before it is built, and in tests of a lone screen).
    static WindowNavigator* instance();

    virtual ~WindowNavigator() = default;

    // Each show and hide operation is ignored while a transition runs.
    virtual void showUserView(const std::shared_ptr<PhotoStream>& user, const std::shared_ptr<Photo>& photo = nullptr) = 0;
    virtual void hidePhotoView(bool returnToMainWindow = false) = 0;
    virtual void showSearchView() = 0;
    virtual void hideSearchView() = 0;
    // The comment control goes on top of the list of the accounts and tags it mentions.
    virtual void showUsersAndTagsView(const std::shared_ptr<Control>& commentControl,
                                      const std::vector<std::string>& userNames, const std::vector<std::string>& tags) = 0;
    virtual void hideUsersAndTagsView(bool returnToMainWindow = false) = 0;
    virtual bool inTransition() const = 0;
    // The followed accounts and the user's own, in display order.
    virtual const std::vector<std::shared_ptr<User>>& followedUsers() const = 0;

protected:
    static void setInstance(WindowNavigator* navigator);
};

}  // namespace halvane
