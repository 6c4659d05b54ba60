// An answer body as the client reads it: parsed as an object, then its values read by the
// lenient readers every screen uses (ids and counts arrive as numbers or as strings).
#include <cmath>
#include <string>

#include "fuzz_support.h"
#include "server/json_values.h"

namespace {

void ReadAll(const engine::Json& value, int depth) {
    const auto i = Server::ReadInt(value);
    const auto s = Server::ReadString(value);
    // An integer read as text must read back as the same integer.
    if (i && !value.is_string()) FUZZ_CHECK(s && *s == std::to_string(*i));
    if (value.is_string()) FUZZ_CHECK(s && *s == value.get_ref<const std::string&>());
    if (i && value.is_number_float()) FUZZ_CHECK(value.get<double>() == static_cast<double>(*i));
    // The screens look two or three levels in ({"result": [{"id": ...}]}); deeper adds nothing.
    if (depth < 4 && value.is_structured())
        for (const auto& child : value) ReadAll(child, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::DataDir();
    const auto answer = Server::ParseObject(fuzzing::Text(data, size));
    if (!answer) return 0;
    FUZZ_CHECK(answer->is_object());
    ReadAll(*answer, 0);
    return 0;
}
