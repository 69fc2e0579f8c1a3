#pragma once
// RAII owner of a WinHTTP handle (session, connection or request). Only
// platform sources include this.
#include <windows.h>
#include <winhttp.h>

#include "platform/handle.hpp"

using InternetHandle = UniqueResource<HINTERNET, WinHttpCloseHandle>;
