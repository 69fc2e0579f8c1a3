#pragma once
// The one way a test puts its own version of an effect in place (the process
// start, the console, a pause, a message box, the proxy resolver): an object
// of a class derived from ScopedOverride<itself> is active from its
// construction to its destruction, the innermost one winning, and the real
// code asks active() before doing the real thing.
template <typename Derived>
class ScopedOverride {
public:
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

    // The innermost override in place; null when there is none.
    static Derived* active() { return current_; }

protected:
    ScopedOverride() : previous_(current_) { current_ = static_cast<Derived*>(this); }
    ~ScopedOverride() { current_ = previous_; }

private:
    Derived* previous_;
    static inline Derived* current_ = nullptr;
};
