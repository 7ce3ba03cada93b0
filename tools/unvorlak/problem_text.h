// The words of what recovery found wrong: one warning line for each problem it records.
#pragma once

#include <array>

#include "archive/archive_state.h"
#include "recover/recovery.h"

namespace vorlak {

using ProblemLine = std::array<char, MaxPathLength * 2 + 256>;

// The line for problem, without "Warning: " and the newline; cut at the line's size.
[[nodiscard]] ProblemLine problemText(const Problem& problem);

using TroubleText = std::array<char, 200>;

// Why a disk image could not be used, as ": " and the reason, or "" when there is none to say.
[[nodiscard]] TroubleText imageTroubleText(const ImageTrouble& trouble);

} // namespace vorlak
