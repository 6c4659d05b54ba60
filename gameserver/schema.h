#pragma once
#include <string>
#include <vector>

namespace gs {
// Versioned schema steps for both engines; a released step is never edited, only appended to.
std::vector<std::string> schemaSteps(bool postgres);
}  // namespace gs
