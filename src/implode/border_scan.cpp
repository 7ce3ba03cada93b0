#include "implode/border_scan.h"

#include "format/assert.h"

#include <algorithm>
#include <array>

namespace vorlak::matchfinder {

namespace {

// The border table over the pattern: border[0] = -1, border[i] the length of the longest
// proper border of the first i bytes. Filled on demand; `filled` is the last index computed.
struct BorderTable {
    std::array<std::int16_t, MaxMatch> border;
    std::uint32_t filled = 0;

    void extend(const std::uint8_t* pattern, std::uint32_t upTo) {
        for (std::uint32_t i = filled + 1; i <= upTo; ++i) {
            int k = border[i - 1];
            while (k >= 0 && pattern[i - 1] != pattern[k]) k = border[k];
            border[i] = static_cast<std::int16_t>(k + 1);
            VORLAK_ASSERT(border[i] < static_cast<int>(i));
        }
        filled = std::max(filled, upTo);
    }
};

} // namespace

[[gnu::noinline]] ScanResult longMatchScan(Candidates candidates, std::uint32_t baseIndex,
                                           std::uint32_t best) {
    const auto& [window, positions, first, stop, P, maxLen] = candidates;
    VORLAK_ASSERT(best > LongMatch && best < maxLen && baseIndex + 2 < stop);
    const std::uint8_t* pattern = window + P;
    BorderTable table;
    table.border[0] = -1;
    table.extend(pattern, best);

    // Decline test: only patterns whose mean border is at least a quarter of their length.
    std::uint32_t sum = 0;
    for (std::uint32_t i = 1; i < best; ++i) sum += static_cast<std::uint32_t>(table.border[i]);
    if (sum / best < best / 4) return {true, {}};

    // base: the entry compared last; j: its exact match length (the byte after differs).
    std::uint32_t base = positions[baseIndex];
    std::uint32_t j = best;
    std::uint32_t distance = P - base;
    // The two bytes at offsets best - 2 and best - 1, compared as one 16-bit load.
    std::uint16_t tail = load16(pattern + best - 2);
    auto tailAgrees = [&](const std::uint8_t* candidate) {
        return load16(candidate + best - 2) == tail;
    };

    for (std::uint32_t i = baseIndex + 1;; ++i) {
        if (i >= stop) return {false, {best, distance}};
        std::uint32_t q = positions[i];

        // How much of the stretch compared at base lies at or after q. When that is no border
        // of the j matched bytes, q mismatches within it and stays below best.
        const int overlap = static_cast<int>(base + j) - static_cast<int>(q);
        const int border = table.border[j];
        if (overlap > border) continue;
        // At the border alignment the first `border` bytes agree. Where j = 0 there is no
        // stretch to reuse (border[0] = -1 is no length), and every other candidate is
        // compared from its first byte.
        std::uint32_t known = (j > 0 && overlap == border) ? static_cast<std::uint32_t>(border) : 0;

        const std::uint8_t* candidate = window + q;
        if (!tailAgrees(candidate)) {
            // q cannot reach best. Take the next entry that agrees at offsets best - 2 and
            // best - 1, without the skip rule, and compare it from its first byte.
            do {
                if (++i >= stop) return {false, {best, distance}};
                q = positions[i];
                candidate = window + q;
            } while (!tailAgrees(candidate));
            known = 0;
        }
        VORLAK_ASSERT(std::equal(candidate, candidate + known, pattern));

        const std::uint32_t length = matchLength(candidate, pattern, known, maxLen);
        if (length == maxLen) return {false, {maxLen, P - q}};
        if (length >= best) {
            if (length > best) {
                table.extend(pattern, length);
                best = length;
                tail = load16(pattern + best - 2);
            }
            distance = P - q;
        }
        base = q;
        j = length;
    }
}

} // namespace vorlak::matchfinder
