#include "implode/match_index.h"

#include "format/assert.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorlak {

namespace {

// Stores the key of every position from lo to end at keys[p], eight at a time where SSE2 is
// there: the bytes at p to p + 7, widened to 16 bits, beside the same bytes one (and two) on,
// combined in 16-bit lanes.
// A round reads 16 bytes, so the last ones are left to the plain loop: no read goes further than
// the tags' (TagBytes - 1 bytes past end).
template <class Context>
void storeKeys(const std::uint8_t* window, std::uint32_t lo, std::uint32_t end,
               std::uint16_t* keys) {
    std::uint32_t p = lo;
#if defined(__SSE2__)
    static_assert(TagBytes >= 8, "a round reads the 8 bytes after its 8 positions");
    const __m128i zero = _mm_setzero_si128();
    for (; p + 8 <= end; p += 8) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window + p));
        const __m128i first = _mm_unpacklo_epi8(bytes, zero);
        const __m128i second = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 1), zero);
        __m128i key;
        if constexpr (Context::minMatch == 3) {
            const __m128i third = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 2), zero);
            key = _mm_add_epi16(
                _mm_mullo_epi16(first, _mm_set1_epi16(static_cast<short>(Context::FirstFactor))),
                _mm_mullo_epi16(second, _mm_set1_epi16(static_cast<short>(Context::SecondFactor))));
            key = _mm_and_si128(_mm_add_epi16(key, third),
                                _mm_set1_epi16(static_cast<short>(Context::keyCount - 1)));
        } else {
            static_assert(Context::SecondFactor == 256 && Context::keyCount == 65536);
            key = _mm_add_epi16(first, _mm_slli_epi16(second, 8));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(keys + p), key);
    }
#endif
    for (; p <= end; ++p) keys[p] = static_cast<std::uint16_t>(Context::key(window + p));
}

// Turns the counts of the table into the index just past the end of each key's group. The groups
// need not lie in key order, only one after another, so where SSE2 is there the table is summed
// in eight lanes, lane j over the keys j, j + 8, j + 16 and so on: one add a vector, and the
// lanes' groups lie one lane after another. Keys that no position has are passed over a stretch
// of KeyStretch at a time, and their entries left as they are: no one reads them. The stretches
// that hold counts are listed in `written`, for clearing before the next count. The sums stay
// within 16 bits, as no build has more positions.
void runningSums(std::uint16_t* counts, WrittenStretches& written) {
    written.count = 0;
#if defined(__SSE2__)
    static_assert(KeyStretch == 64, "a stretch is eight vectors");
    // The lanes' totals, over the stretches that hold counts.
    __m128i totals = _mm_setzero_si128();
    for (std::uint32_t s = 0; s < KeyStretches; ++s) {
        const auto* vectors = reinterpret_cast<const __m128i*>(counts + s * KeyStretch);
        __m128i sum = _mm_loadu_si128(vectors);
        for (int v = 1; v < 8; ++v) sum = _mm_add_epi16(sum, _mm_loadu_si128(vectors + v));
        // No sum of counts wraps, so a zero sum means no counts.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(sum, _mm_setzero_si128())) == 0xFFFF) continue;
        totals = _mm_add_epi16(totals, sum);
        written.stretch[written.count++] = static_cast<std::uint16_t>(s);
    }
    // Lane j's groups start after those of the lanes before it.
    __m128i running = _mm_slli_si128(totals, 2);
    running = _mm_add_epi16(running, _mm_slli_si128(running, 2));
    running = _mm_add_epi16(running, _mm_slli_si128(running, 4));
    running = _mm_add_epi16(running, _mm_slli_si128(running, 8));
    for (std::uint32_t w = 0; w < written.count; ++w) {
        auto* vectors = reinterpret_cast<__m128i*>(counts + written.stretch[w] * KeyStretch);
        for (int v = 0; v < 8; ++v) {
            running = _mm_add_epi16(running, _mm_loadu_si128(vectors + v));
            _mm_storeu_si128(vectors + v, running);
        }
    }
#else
    std::uint32_t total = 0;
    for (std::uint32_t s = 0; s < KeyStretches; ++s) {
        std::uint16_t* at = counts + s * KeyStretch;
        std::uint32_t sum = 0;
        for (std::uint32_t k = 0; k < KeyStretch; ++k) sum += at[k];
        if (sum == 0) continue;
        for (std::uint32_t k = 0; k < KeyStretch; ++k) {
            total += at[k];
            at[k] = static_cast<std::uint16_t>(total);
        }
        written.stretch[written.count++] = static_cast<std::uint16_t>(s);
    }
#endif
}

} // namespace

// Algorithm: a counting sort in three linear passes and no comparisons.
//  1. count the positions of each key, listing each key the first time it is met;
//  2. a running sum over the keys met, in that order, turns each count into the index just past
//     its group's end;
//  3. walking the positions downward, each one is placed in front of what its group holds so far.
// The list of keys met is kept in `positions` until step 3 fills it: there are no more keys than
// positions.
// Step 3 also stores each entry's tag beside it and each position's slot. It fills every group from
// its end with descending positions, so each group ends up ascending, and each groupStart entry is
// left at its group's first index.
// The 3-byte keys are computed once, before step 1, into the slot table: step 3 reads each
// position's key from there just before it stores the position's slot in its place. A 2-byte key
// is the pair read as a word, and step 3 takes it from the tag it loads anyway.
template <class Context>
void buildMatchIndex(MatchIndex& index, const std::uint8_t* window, std::uint32_t lo,
                     std::uint32_t end) {
    VORLAK_ASSERT(lo <= end && end < MaxIndexedPositions);
    std::uint16_t* groupStart = index.groupStart.data();
    std::uint16_t* slots = index.slot.data();
    index.end = end;
    index.count = end - lo + 1;
    index.breaks.ready = 0;
    index.ordered.fill(0);
    // A 2-byte key is one load from the window; a 3-byte key costs more than storing it.
    constexpr bool keysStored = Context::minMatch == 3;
    if constexpr (keysStored) storeKeys<Context>(window, lo, end, slots);
    auto keyAt = [&](std::uint32_t p) -> std::uint32_t {
        if constexpr (keysStored) {
            return slots[p];
        } else {
            return Context::key(window + p);
        }
    };
    for (std::uint32_t s = 0; s < index.written.count; ++s) {
        std::fill_n(groupStart + index.written.stretch[s] * KeyStretch, KeyStretch,
                    std::uint16_t{0});
    }
    std::uint32_t c = lo;
    for (; c + 3 <= end; c += 4) {
        ++groupStart[keyAt(c)];
        ++groupStart[keyAt(c + 1)];
        ++groupStart[keyAt(c + 2)];
        ++groupStart[keyAt(c + 3)];
    }
    for (; c <= end; ++c) ++groupStart[keyAt(c)];
    runningSums(groupStart, index.written);
    std::uint16_t* positions = index.positions.data();
    Tag* tags = index.tags.data();
    auto place = [&](std::uint32_t p) {
        const Tag tag = windowTag(window + p);
        // On a little-endian processor a 2-byte key is the tag's low half-word.
        constexpr bool keyInTag = !keysStored && std::endian::native == std::endian::little;
        const std::uint16_t slot =
            --groupStart[keyInTag ? static_cast<std::uint16_t>(tag) : keyAt(p)];
        positions[slot] = static_cast<std::uint16_t>(p);
        tags[slot] = tag;
        slots[p] = slot;
    };
    // Downward from end, four positions a round.
    std::uint32_t p = end + 1;
    for (; p >= lo + 4; p -= 4) {
        place(p - 1);
        place(p - 2);
        place(p - 3);
        place(p - 4);
    }
    while (p > lo) place(--p);
}

// Orders the entries of the group from its start on by first byte, keeping positions ascending
// within each first byte: by insertion for a few entries, else by counting, with the group's tags
// for room. Tags and slots move with their positions.
void orderGroupByFirstByte(MatchIndex& index, const std::uint8_t* window, std::uint32_t key) {
    std::uint64_t& word = index.ordered[key >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (key & 63);
    if ((word & bit) != 0) return;
    word |= bit;
    std::uint16_t* positions = index.positions.data();
    const std::uint32_t first = index.groupStart[key];
    std::uint32_t stop = first;
    while (stop < index.count && ThreeByteContext::key(window + positions[stop]) == key) ++stop;
    constexpr std::uint32_t InsertionUpTo = 32;
    if (stop - first <= InsertionUpTo) {
        for (std::uint32_t i = first + 1; i < stop; ++i) {
            const std::uint16_t q = positions[i];
            std::uint32_t j = i;
            for (; j > first && window[positions[j - 1]] > window[q]; --j) {
                positions[j] = positions[j - 1];
            }
            positions[j] = q;
        }
    } else {
        std::array<std::uint32_t, 257> next{};
        for (std::uint32_t i = first; i < stop; ++i) ++next[window[positions[i]] + 1u];
        for (std::uint32_t c = 1; c <= 256; ++c) next[c] += next[c - 1];
        // The group's tags, written anew below, hold the ordered positions meanwhile.
        Tag* ordered = index.tags.data() + first;
        for (std::uint32_t i = first; i < stop; ++i) {
            ordered[next[window[positions[i]]]++] = positions[i];
        }
        for (std::uint32_t i = first; i < stop; ++i) {
            positions[i] = static_cast<std::uint16_t>(ordered[i - first]);
        }
    }
    for (std::uint32_t i = first; i < stop; ++i) {
        index.tags[i] = windowTag(window + positions[i]);
        index.slot[positions[i]] = static_cast<std::uint16_t>(i);
    }
}

template void buildMatchIndex<TwoByteContext>(MatchIndex&, const std::uint8_t*, std::uint32_t,
                                              std::uint32_t);
template void buildMatchIndex<ThreeByteContext>(MatchIndex&, const std::uint8_t*, std::uint32_t,
                                                std::uint32_t);

} // namespace vorlak
