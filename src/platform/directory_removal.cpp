// Apart from files.cpp: only a launcher that removes trees links it.
#include <windows.h>

#include "conventions/long_path.hpp"
#include "platform/files.hpp"
#include "platform/os_error.hpp"

Status remove_directory(const std::wstring& path) {
    if (!RemoveDirectoryW(extended_length_path(path).c_str())) return std::unexpected(last_os_error());
    return {};
}
