/*
 * Formats doubles as text without regard to the locale, handling the non-finite values apart.
 */
#include "platform/flash/FlashValue.h"

#include <charconv>
#include <cmath>

namespace platform::flash {

FlashValue::FlashValue() = default;

std::string NumberText(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // The longest shortest-form double takes 24 characters, such as -2.2250738585072014e-308, so
    // the conversion fits.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace platform::flash
