#pragma once
// The kinds of Windows resource the platform owns, each with its release.
// Only platform sources include this.
#include <windows.h>

#include "platform/unique_resource.hpp"

// A kernel handle; INVALID_HANDLE_VALUE (what CreateFile fails with) is none too.
struct KernelHandleKind {
    using Handle = HANDLE;
    static Handle none() { return nullptr; }
    static Handle adopt(Handle h) { return h == INVALID_HANDLE_VALUE ? nullptr : h; }
    static void release(Handle h) { CloseHandle(h); }
};
using UniqueHandle = UniqueResource<KernelHandleKind>;

// A directory search of FindFirstFileExW.
struct FindHandleKind {
    using Handle = HANDLE;
    static Handle none() { return INVALID_HANDLE_VALUE; }
    static void release(Handle h) { FindClose(h); }
};
using FindHandle = UniqueResource<FindHandleKind>;

// Memory the system allocated for the caller (FormatMessage, SDDL and SID texts).
template <typename T>
struct LocalMemoryKind {
    using Handle = T*;
    static Handle none() { return nullptr; }
    static void release(Handle p) { LocalFree(p); }
};
template <typename T>
using LocalMemory = UniqueResource<LocalMemoryKind<T>>;

// An initialised attribute list; its storage belongs to the caller.
struct AttributeListKind {
    using Handle = LPPROC_THREAD_ATTRIBUTE_LIST;
    static Handle none() { return nullptr; }
    static void release(Handle h) { DeleteProcThreadAttributeList(h); }
};
using AttributeList = UniqueResource<AttributeListKind>;
