#pragma once
// The launcher's own command line (GetCommandLineW), split.
#include <string>
#include <vector>

// The launcher's own arguments, program name left out.
std::vector<std::wstring> own_arguments();
