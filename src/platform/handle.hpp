#pragma once
// RAII owners of Windows handles. Only platform sources include this.
#include <windows.h>

#include <utility>

// Owns one handle of type H, released with Close; a null handle is empty.
template <typename H, BOOL(WINAPI* Close)(H)>
class UniqueResource {
public:
    UniqueResource() = default;
    explicit UniqueResource(H h) : h_(h) {}
    UniqueResource(UniqueResource&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueResource& operator=(UniqueResource&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    H get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset() {
        if (h_) Close(std::exchange(h_, nullptr));
    }

private:
    H h_ = nullptr;
};

// A kernel handle; INVALID_HANDLE_VALUE (what CreateFile fails with) is empty too.
class UniqueHandle : public UniqueResource<HANDLE, CloseHandle> {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE h) : UniqueResource(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
};
