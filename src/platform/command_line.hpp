#pragma once
#include <string>
#include <vector>

#include "conventions/command_line.hpp"

// The launcher's own arguments, program name left out.
std::vector<std::wstring> own_arguments();
