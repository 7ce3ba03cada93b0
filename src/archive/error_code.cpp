/*
 * Looks up the text of an error code in a table.
 */
#include "archive/error_code.h"

#include <array>

namespace vorlak {

namespace {
// The position is the ErrorCode value, so the order must follow the enum; slot 0 belongs to no
// code.
constexpr std::array<const char*, 7> Messages = {
    "",
    "can't open archive %s",
    "invalid Hobeta file %s",
    "unexpected archive end",
    "probably missing volume %s",
    "too long archive (10 volumes max!)",
    "%s isn't a Vorlak archive!",
};
} // namespace

const char* errorMessage(ErrorCode code) {
    auto index = static_cast<std::size_t>(code);
    return index < Messages.size() ? Messages[index] : "";
}

} // namespace vorlak
