#pragma once

#include "controls/ScrollingManager.h"
#include "lists/ListBase.h"
#include "lists/PhotoStreamsListPhotoStreamItemView.h"
#include "lists/PhotoStreamsListVerticalLayout.h"
#include "lists/TitleItemView.h"
#include "lists/MainUsersList.h"

#include <functional>
#include <memory>
#include <vector>

namespace halvane {

class PhotoStream;
class PhotoStreamsListItemRenderer;
class User;

// The vertical list of film strips of the main, search and users-and-tags screens. Its collection
// is always [title item, one PhotoStreamsListPhotoStreamItem per strip, "Empty"]: strip k is at
// position k + 1. A drag moves either this list or one strip, never both; a strip on screen when
// another screen covers the list comes back at the same sideways offset.
class PhotoStreamsList : public ListBase, public MainUsersList {
public:
    static constexpr std::string_view DEFAULT_TITLE_ITEM = "Title";
    static constexpr std::string_view SPACER_ITEM = "Empty";

    using TitleItemViewFactory = std::function<std::shared_ptr<TitleItemView>()>;

    PhotoStreamsList();
    ~PhotoStreamsList() override;

    // Once, right after the list has been added to the stage (it reads the stage size): the
    // screen's title row, and optionally its own strip view.
    void init(TitleItemViewFactory titleItemViewClass, PhotoStreamItemViewFactory photoStreamItemViewClass = {});
    // Down to the title and spacer rows.
    void resetListDataProvider(runtime::ListItem titleItem = std::string(DEFAULT_TITLE_ITEM));
    // Before the spacer.
    void addPhotoStream(const std::shared_ptr<PhotoStream>& photoStream) { addPhotoStreamAt(photoStream, -1); }
    // At collection position index; -1 before the spacer.
    void addPhotoStreamAt(const std::shared_ptr<PhotoStream>& photoStream, int index);
    // Strip index, that is collection position index + 1.
    void removePhotoStreamAt(int index);
    // At its place in newest-photo order, unless a strip of the same id is listed.
    void addUserChronologically(const std::shared_ptr<User>& user);

    // What the main window does at the end of each refresh: the strips anew, one per user in
    // order, at the same vertical scroll position.
    void loadUsers(const std::vector<std::shared_ptr<User>>& users);

    // What the refresh cycle asks of the main list.
    void resetStrips() override { resetListDataProvider(); }
    void appendStrip(const std::shared_ptr<User>& user) override;
    void insertUserChronologically(const std::shared_ptr<User>& user) override { addUserChronologically(user); }
    void removeStripAt(std::size_t index) override { removePhotoStreamAt(static_cast<int>(index)); }
    void validateList() override { validate(); }
    double verticalScrollPosition() const override { return ListBase::verticalScrollPosition(); }
    void setVerticalScrollPosition(double position) override { ListBase::setVerticalScrollPosition(position); }

    // The streams listed, in order.
    std::vector<std::shared_ptr<PhotoStream>> photoStreams() const;
    int stripCount() const;

    runtime::ListItem titleItem = std::string(DEFAULT_TITLE_ITEM);
    const std::vector<PhotoStreamsListItemRenderer*>& activeItemRenderers() const { return activeItemRenderers_; }
    const std::shared_ptr<TitleItemView>& titleItemView() const { return titleItemView_; }
    PhotoStreamsListVerticalLayout& verticalLayout() { return *layout_; }

    void dispose() override;
    std::string className() const override { return "PhotoStreamsList"; }

protected:
    void onHide() override;

private:
    void onRendererAdd(runtime::Event& event);
    void onRendererRemove(runtime::Event& event);
    void onScrollStart();
    void onScrollComplete();

    std::vector<PhotoStreamsListItemRenderer*> activeItemRenderers_;
    std::shared_ptr<TitleItemView> titleItemView_;
    std::shared_ptr<PhotoStreamsListVerticalLayout> layout_;
    runtime::ItemRendererFactory customItemRendererFactory_;
    // Raised while this list scrolls.
    ScrollingManager::Hold scrolling_;
    runtime::SubscriptionBag ownSubscriptions_;
};

}  // namespace halvane
