#pragma once
// The WinHTTP handle kind (session, connection or request). Only platform
// sources include this.
#include <windows.h>
#include <winhttp.h>

#include "platform/handle.hpp"

struct InternetHandleKind {
    using Handle = HINTERNET;
    static Handle none() { return nullptr; }
    static void release(Handle h) { WinHttpCloseHandle(h); }
};
using InternetHandle = UniqueResource<InternetHandleKind>;
