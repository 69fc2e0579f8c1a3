#pragma once
// The volume a path lies on; the path need not exist yet.
#include <string>

#include "conventions/launcher_error.hpp"
#include "conventions/volume_facts.hpp"

Result<VolumeFacts> volume_facts(const std::wstring& path);
