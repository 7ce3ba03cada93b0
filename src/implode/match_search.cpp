#include "implode/match_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace vorlak {

namespace {

// Comparison loads: raw bytes of the window, not fields of any format.
inline std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline std::uint32_t firstDifferingByte(std::uint64_t difference) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<std::uint32_t>(std::countr_zero(difference)) >> 3;
    } else {
        return static_cast<std::uint32_t>(std::countl_zero(difference)) >> 3;
    }
}

// The number of equal leading bytes of a and b, counted from `from` (known equal before it) up
// to limit. Loads may read up to 7 bytes past b + limit; the window's slack covers them.
inline std::uint32_t matchLength(const std::uint8_t* a, const std::uint8_t* b, std::uint32_t from,
                                 std::uint32_t limit) {
    std::uint32_t n = from;
    while (n < limit) {
        const std::uint64_t difference = load64(a + n) ^ load64(b + n);
        if (difference != 0) return std::min(n + firstDifferingByte(difference), limit);
        n += 8;
    }
    return limit;
}

// The leading bytes that the key does not settle (see match_index.h).
template <class Context>
inline bool leadingBytesAgree(const std::uint8_t* candidate, const std::uint8_t* pattern) {
    if constexpr (Context::minMatch == 2) {
        return candidate[0] == pattern[0];
    } else {
        return candidate[0] == pattern[0] && candidate[1] == pattern[1];
    }
}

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
        }
        filled = std::max(filled, upTo);
    }
};

struct ScanResult {
    bool declined = false;
    Match match;
};

// Continues the walk of findMatch with the border table. Entered when `best` (17 to 319) has
// just been reached at positions[baseIndex] and at least two more candidates precede P - 1.
// Returns the search's final result, or declines for patterns that repeat too little.
[[gnu::noinline]] ScanResult longMatchScan(const std::uint8_t* window,
                                           const std::uint16_t* positions, std::uint32_t baseIndex,
                                           std::uint32_t P, std::uint32_t best,
                                           std::uint32_t maxLen) {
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
    auto tailAgrees = [&](const std::uint8_t* candidate) {
        return candidate[best - 2] == pattern[best - 2] && candidate[best - 1] == pattern[best - 1];
    };

    for (std::uint32_t i = baseIndex + 1;; ++i) {
        std::uint32_t q = positions[i];
        if (q + 1 >= P) return {false, {best, distance}};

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
                q = positions[++i];
                if (q + 1 >= P) return {false, {best, distance}};
                candidate = window + q;
            } while (!tailAgrees(candidate));
            known = 0;
        }

        const std::uint32_t length = matchLength(candidate, pattern, known, maxLen);
        if (length == maxLen) return {false, {maxLen, P - q}};
        if (length >= best) {
            if (length > best) {
                table.extend(pattern, length);
                best = length;
            }
            distance = P - q;
        }
        base = q;
        j = length;
    }
}

} // namespace

template <class Context>
Match findMatch(Imploder& engine, std::uint32_t P, std::uint32_t startLength) {
    constexpr std::uint32_t m = Context::minMatch;
    constexpr std::uint32_t W = modeParameters(Context::representative).windowSize;
    constexpr std::uint32_t LongMatch = 16; // beyond this the border-table scan may take over

    const std::uint8_t* window = engine.window.data();
    const std::uint8_t* pattern = window + P;
    std::uint16_t& groupStart = engine.index.groupStart[Context::key(pattern)];
    const std::uint16_t* positions = engine.index.positions.data();

    std::uint32_t i = groupStart;
    if (positions[i] + 1u >= P) return {};
    const std::uint32_t maxLen = std::min(engine.end - P + engine.tailMargin, MaxMatch);

    // Retire the entries below P - W: they are out of reach for the rest of the block.
    while (positions[i] + W < P) ++i;
    groupStart = static_cast<std::uint16_t>(i);

    std::uint32_t best = startLength;
    // Only a look-ahead search can start at maxLen or beyond; no candidate can then be longer.
    if (best >= maxLen) return {best, 0};
    std::uint32_t distance = 0;
    bool declined = false;

    for (;; ++i) {
        const std::uint32_t q = positions[i];
        if (q + 1 >= P) break;
        const std::uint8_t* candidate = window + q;
        if (candidate[best - 1] != pattern[best - 1]) continue;
        if (!leadingBytesAgree<Context>(candidate, pattern)) continue;

        const std::uint32_t length = matchLength(candidate, pattern, m, maxLen);
        if (length == maxLen) return {length, P - q};
        if (length < best) continue;
        best = length;
        distance = P - q;

        if (best > LongMatch) {
            if (positions[i + 1] + 1u >= P) break;
            if (positions[i + 2] + 1u >= P) continue; // one candidate left: compare it plainly
            if (!declined && engine.borderScan) {
                const ScanResult scan = longMatchScan(window, positions, i, P, best, maxLen);
                if (!scan.declined) return scan.match;
                declined = true;
            }
        }
    }
    return {best, distance};
}

template Match findMatch<TwoByteContext>(Imploder&, std::uint32_t, std::uint32_t);
template Match findMatch<ThreeByteContext>(Imploder&, std::uint32_t, std::uint32_t);

} // namespace vorlak
