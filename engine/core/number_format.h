#pragma once
// The general number format of the board's saved strings: at most 7 significant digits, fixed
// notation unless the decimal exponent is <= -5 or >= 7, then mantissa + "E" + sign + at least two
// exponent digits ("1E-05", "1.234568E+07"); trailing zeros dropped; always a decimal point
// (the invariant culture), so a saved string reads back the same on every device.
#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string FormatGeneral(float value);
// Accepts what FormatGeneral writes and plain decimal/exponent forms; nullopt on anything else
// (empty, trailing garbage, NaN/inf text, a number too large for a float). A number too small
// for a float reads as the nearest one: a subnormal, or 0 with the number's sign.
std::optional<float> ParseGeneral(std::string_view text);

}  // namespace engine
