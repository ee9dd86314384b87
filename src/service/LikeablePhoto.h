#pragma once

#include <string>

namespace halvane {

// What the client needs of a photo it likes, unlikes or comments on; the data model's photo
// provides it, so the client builds without the model.
class LikeablePhoto {
public:
    virtual const std::string& mediaID() const = 0;
    // The service confirmed the like or the unlike.
    virtual void likeConfirmed(bool doesUserLike) = 0;
    // The same, with the count of likes the service answered with.
    virtual void likeConfirmed(bool doesUserLike, int likeCount) {
        (void)likeCount;
        likeConfirmed(doesUserLike);
    }

protected:
    ~LikeablePhoto() = default;
};

}  // namespace halvane
