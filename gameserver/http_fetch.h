#pragma once
#include <optional>
#include <string>

namespace gs {
// Plain GET with a timeout; the body when the status is 2xx, nothing otherwise.
std::optional<std::string> httpGet(const std::string& url, long timeoutSeconds = 10);
std::string urlEscape(const std::string& s);
}  // namespace gs
