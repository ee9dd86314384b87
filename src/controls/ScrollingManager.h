#pragma once

namespace halvane {

// Whether a list is being scrolled, app-wide: renderers ignore taps during a scroll of the main
// list, and a list does not start scrolling while another one scrolls. A list raises its flag by
// holding it; the flag stays raised while any hold of it lives.
class ScrollingManager {
public:
    enum class List { Main, Small };

    // Move-only; an empty hold raises nothing.
    class [[nodiscard]] Hold {
    public:
        Hold() = default;
        ~Hold() { release(); }
        Hold(Hold&& other) noexcept : list_(other.list_), held_(other.held_) { other.held_ = false; }
        Hold& operator=(Hold&& other) noexcept;
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        bool held() const { return held_; }
        void release();

    private:
        friend class ScrollingManager;
        explicit Hold(List list);

        List list_ = List::Main;
        bool held_ = false;
    };

    static Hold hold(List list) { return Hold(list); }

    static bool isMainListScrolling();
    static bool isSmallListScrolling();
    static bool isScrolling() { return isMainListScrolling() || isSmallListScrolling(); }
};

}  // namespace halvane
