#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace halvane::runtime {

// The app-wide state, with one owner. Every service and every piece of state that the app reaches
// through a static accessor (X::instance(), the focused text input, the open message boxes, the
// clipboard of a headless run) lives in a slot of the current context. A slot is keyed by its type,
// which the class that owns the state declares for itself: each layer keeps its slots to itself, so
// the context sits below every layer. The app keeps one context for its run; tests clear it around
// every test. Used from the event thread only.
class AppContext {
public:
    // State that stays in statics of its class (counters and sizes that the product exposes as plain
    // fields) registers its reset at namespace scope; every clear() runs them all.
    class Reset {
    public:
        explicit Reset(std::function<void()> reset);
    };

    static AppContext& current();

    AppContext() = default;
    ~AppContext() { clear(); }
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The slot of type T, made (value-initialised) on first use.
    template <class T>
    T& get() {
        if (T* found = find<T>()) return *found;
        return set(std::make_shared<T>());
    }
    // Null while the slot is empty.
    template <class T>
    T* find() const {
        return static_cast<T*>(lookUp(&key<T>));
    }
    // The slot's value as a shared pointer (values that hand out weak references to themselves).
    template <class T>
    std::shared_ptr<T> share() const {
        return std::static_pointer_cast<T>(lookUpShared(&key<T>));
    }
    // Fills the slot; a previous value is destroyed once the new one is in place.
    template <class T>
    T& set(std::shared_ptr<T> value) {
        T& result = *value;
        store(&key<T>, std::move(value));
        return result;
    }
    // Empties the slot. The value is destroyed after it has left the slot.
    template <class T>
    void erase() {
        remove(&key<T>);
    }
    bool empty() const { return slots_.empty(); }

    // Destroys every slot, newest first; each value's destructor may still use the older ones.
    // Then the registered resets run.
    void clear();

private:
    // One address per slot type: the key (never written; not const, so no two are folded into one).
    template <class T>
    static inline char key = 0;

    struct Slot {
        const char* type;
        std::shared_ptr<void> value;
    };

    void* lookUp(const char* slotKey) const;
    std::shared_ptr<void> lookUpShared(const char* slotKey) const;
    void store(const char* slotKey, std::shared_ptr<void> value);
    void remove(const char* slotKey);

    std::vector<Slot> slots_;
};

}  // namespace halvane::runtime
