#pragma once
#include <string>
#include <vector>

// The launcher's own arguments, program name left out.
std::vector<std::wstring> own_arguments();
