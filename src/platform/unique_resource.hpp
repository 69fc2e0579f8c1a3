#pragma once
// One owner for every kind of OS resource. A kind names its handle type, the
// value that means "none" and how a handle is released:
//   struct Kind { using Handle = ...; static Handle none(); static void release(Handle); };
// and may map other failure values to none with `static Handle adopt(Handle)`.
#include <utility>

template <typename Kind>
class UniqueResource {
public:
    using Handle = typename Kind::Handle;

    UniqueResource() = default;
    explicit UniqueResource(Handle h) : h_(adopt(h)) {}
    UniqueResource(UniqueResource&& o) noexcept : h_(std::exchange(o.h_, Kind::none())) {}
    UniqueResource& operator=(UniqueResource&& o) noexcept {
        if (this != &o) reset(std::exchange(o.h_, Kind::none()));
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    Handle get() const { return h_; }
    explicit operator bool() const { return h_ != Kind::none(); }
    void reset(Handle h = Kind::none()) {
        Handle old = std::exchange(h_, adopt(h));
        if (old != Kind::none()) Kind::release(old);
    }
    // For calls that hand the handle back through a pointer; releases any held.
    Handle* put() {
        reset();
        return &h_;
    }

private:
    static Handle adopt(Handle h) {
        if constexpr (requires { Kind::adopt(h); }) {
            return Kind::adopt(h);
        } else {
            return h;
        }
    }

    Handle h_ = Kind::none();
};
