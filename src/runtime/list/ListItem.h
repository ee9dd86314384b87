#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace halvane::runtime {

// One entry of a list's collection: nothing, a text ("Loading", "Empty") or a shared object (a
// photo, a stream, a record of the app). Objects compare by identity, texts by value, so a
// collection can find "the item for this photo" and a renderer can ignore an identical value.
class ListItem {
public:
    ListItem() = default;
    ListItem(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    ListItem(const char* text) : ListItem(std::string(text)) {}
    // A null pointer gives an empty item.
    template <class T>
    ListItem(std::shared_ptr<T> object)
        : kind_(object ? Kind::Object : Kind::Empty),
          object_(std::move(object)),
          type_(&typeid(std::remove_cv_t<T>)) {}

    bool empty() const { return kind_ == Kind::Empty; }
    bool isText() const { return kind_ == Kind::Text; }
    bool isObject() const { return kind_ == Kind::Object; }
    // The text, or an empty text when the item is no text.
    const std::string& text() const { return text_; }

    // Objects are read back as the type they were stored as (store a stream as its base class to
    // read any stream back as one).
    template <class T>
    bool is() const {
        return kind_ == Kind::Object && *type_ == typeid(std::remove_cv_t<T>);
    }
    // Null unless the item holds a T.
    template <class T>
    std::shared_ptr<T> get() const {
        if (!is<T>()) return nullptr;
        return std::static_pointer_cast<T>(std::const_pointer_cast<void>(object_));
    }
    // The object's address (null for texts and empty items): its identity.
    const void* address() const { return object_.get(); }

    friend bool operator==(const ListItem& a, const ListItem& b);

private:
    enum class Kind { Empty, Text, Object };

    Kind kind_ = Kind::Empty;
    std::string text_;
    std::shared_ptr<const void> object_;
    const std::type_info* type_ = nullptr;
};

}  // namespace halvane::runtime
