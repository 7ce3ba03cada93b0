/*
 * Finds the next agreeing tag with two AVX2 compares per round of eight, or one tag at a time in
 * builds without them. nextAgreeing consults the availability check, settled once, and comes here
 * only after its own first round found nothing. No loop has a bound: the caller must guarantee an
 * agreeing tag ahead.
 */
#include "implode/tag_scan_wide.h"

#include <bit>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORLAK_WIDE_TAG_SCAN 1
#else
#define VORLAK_WIDE_TAG_SCAN 0
#endif

namespace vorlak::matchfinder {

#if VORLAK_WIDE_TAG_SCAN
static_assert(sizeof(Tag) == 8 && MaxIndexedPositions + 7 < IndexTableSize);

bool wideTagScanAvailable() {
    static const bool available = [] {
        // WideTagScan calls this from its initialiser, which may run before the runtime has filled
        // in the processor data that __builtin_cpu_supports reads.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
}

// Bit k set when tag k of the eight at `tags` agrees: two compares of four.
[[gnu::target("avx2"), gnu::always_inline]] inline unsigned
agreeingOfEightWide(const Tag* tags, __m256i mask, __m256i want, bool masked) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tags));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tags + 4));
    if (masked) {
        low = _mm256_and_si256(low, mask);
        high = _mm256_and_si256(high, mask);
    }
    low = _mm256_cmpeq_epi64(low, want);
    high = _mm256_cmpeq_epi64(high, want);
    // Each 64-bit compare leaves one sign bit per tag: if tags 1 and 6 agree, this gives 0x02 |
    // 0x40 = 0x42, and the callers' countr_zero gives 1, with no halving as in the SSE2 rounds.
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(low))) |
           static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(high))) << 4;
}

// Eight tags a round; whole tags need no mask.
[[gnu::target("avx2")]] std::uint32_t agreeingFromWide(const Tag* tags, std::uint32_t i, Tag mask,
                                                       Tag want) {
    const __m256i wanted = _mm256_set1_epi64x(static_cast<long long>(want));
    const __m256i masks = _mm256_set1_epi64x(static_cast<long long>(mask));
    if (mask == ~Tag{0}) {
        for (;; i += 8) {
            const unsigned eight = agreeingOfEightWide(tags + i, masks, wanted, false);
            if (eight != 0) return i + static_cast<std::uint32_t>(std::countr_zero(eight));
        }
    }
    for (;; i += 8) {
        const unsigned eight = agreeingOfEightWide(tags + i, masks, wanted, true);
        if (eight != 0) return i + static_cast<std::uint32_t>(std::countr_zero(eight));
    }
}
#else
bool wideTagScanAvailable() {
    return false;
}

std::uint32_t agreeingFromWide(const Tag* tags, std::uint32_t i, Tag mask, Tag want) {
    while ((tags[i] & mask) != want) ++i;
    return i;
}
#endif

} // namespace vorlak::matchfinder
