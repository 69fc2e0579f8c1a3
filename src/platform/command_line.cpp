/*
 * Returns the launcher's own arguments from its command line, without the program name.
 */
#include "platform/command_line.hpp"

#include <windows.h>

#include "conventions/command_line.hpp"

std::vector<std::wstring> own_arguments() {
    auto all = split_command_line(GetCommandLineW());
    if (!all.empty()) all.erase(all.begin());
    return all;
}
