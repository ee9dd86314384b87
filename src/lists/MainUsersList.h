#pragma once

#include <cstddef>
#include <memory>

namespace halvane {

class User;

// What the refresh cycle asks of the main list of strips. The main list implements it; the window
// hands the cycle whatever list it was given that does.
class MainUsersList {
public:
    virtual ~MainUsersList() = default;

    // The list down to its title and spacer rows.
    virtual void resetStrips() = 0;
    // One strip appended before the spacer.
    virtual void appendStrip(const std::shared_ptr<User>& user) = 0;
    // The user's strip at its place in newest-photo order, unless a strip of that id is listed.
    virtual void insertUserChronologically(const std::shared_ptr<User>& user) = 0;
    // Strip `index` (the title row is not counted).
    virtual void removeStripAt(std::size_t index) = 0;
    // Lays the rows out now, so that a scroll position set afterwards holds.
    virtual void validateList() = 0;
    virtual double verticalScrollPosition() const = 0;
    virtual void setVerticalScrollPosition(double position) = 0;
};

}  // namespace halvane
