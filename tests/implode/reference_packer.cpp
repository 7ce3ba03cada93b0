/*
 * Packs data by reading it in blocks of B bytes into one sliding window and coding each position
 * as a literal or part of a match. referenceImplode fills the window from H on, sets where the
 * block's search ends and calls codeBlock, which asks find for candidates and writes tokens
 * through literal and match into one bit stream. Between blocks the window and pos both move down
 * by B, so end, tailMargin and lo must be set again before codeBlock runs. The bytes a full block
 * leaves uncoded, fewer than MaxMatch, are coded with the next block.
 */
#include "reference_packer.h"

#include "format/code_set.h"

#include <algorithm>
#include <cstring>

namespace vorlak::test {

namespace {

struct Reference {
    const ModeParameters& p;
    const ModeCodeSets& codes;
    std::uint32_t W, B, m, k, H;
    std::vector<std::uint8_t> window = std::vector<std::uint8_t>(WindowBufferSize, 0);
    std::vector<std::uint8_t> out;
    std::uint64_t bit = 0;
    std::uint32_t end = 0, tailMargin = 0, lo = 0;

    explicit Reference(CompressionMode mode)
        : p(modeParameters(mode)), codes(modeCodeSets(mode)), W(p.windowSize), B(p.blockSize),
          m(p.minMatch), k(p.rawDistanceBits), H(historySize(p)) {}

    void put(std::uint32_t value, std::uint32_t width) {
        for (std::uint32_t i = 0; i < width; ++i, ++bit) {
            if (bit % 8 == 0) out.push_back(0);
            out.back() = static_cast<std::uint8_t>(out.back() | (((value >> i) & 1u) << (bit % 8)));
        }
    }
    void literal(std::uint8_t c) {
        put(1, 1);
        if (p.codedLiterals) {
            put(LiteralCodes.codeWord[c], LiteralCodes.bitLength[c]);
        } else {
            put(c, 8);
        }
    }
    // With m = 2 and k = 6, length 70 at distance 200 gives D = 199: raw bits 7, distance symbol
    // 3, length symbol 63 and an extra byte of 5.
    void match(std::uint32_t n, std::uint32_t d) {
        const std::uint32_t D = d - 1;
        put(0, 1);
        put(D % (1u << k), k);
        put(codes.distances.codeWord[D >> k], codes.distances.bitLength[D >> k]);
        const std::uint32_t s = std::min(n, 63 + m) - m;
        put(codes.lengths.codeWord[s], codes.lengths.bitLength[s]);
        if (s == 63) put(n - (63 + m), 8);
    }

    struct Found {
        std::uint32_t length;
        std::uint32_t distance; // 0: none
    };

    // The candidates: indexed positions (lo to end) within the window and before P - 1, oldest
    // first. Those of P's key whose first byte differs match fewer than m bytes and are never
    // taken, so only positions that start with P's byte are compared.
    Found find(std::uint32_t P, std::uint32_t b) const {
        // A match may overlap P, but in the last block maxLen is the count of bytes left, so stale
        // window bytes past the data are not compared.
        const std::uint32_t maxLen = std::min(end - P + tailMargin, MaxMatch);
        std::uint32_t best = b, distance = 0;
        const std::uint32_t from = std::max(lo, P >= W ? P - W : 0u);
        const std::uint8_t* w = window.data();
        for (std::uint32_t q = from; q + 1 < P; ++q) {
            const void* hit = std::memchr(w + q, w[P], P - 1 - q);
            if (hit == nullptr) break;
            q = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(hit) - w);
            std::uint32_t n = 0;
            while (n < maxLen && w[q + n] == w[P + n]) ++n;
            // The oldest candidate to reach maxLen ends the search; below maxLen an equal length
            // replaces the earlier one, so ties go to the nearer.
            if (n == maxLen) return {n, P - q};
            if (n < best || n < m) continue;
            best = n;
            distance = P - q;
        }
        return {distance == 0 ? 0 : best, distance};
    }

    // True lets a match one byte longer at pos + 1 replace pending. Flag bits and raw distance
    // bits are left out of the comparison.
    bool costTest(std::uint32_t pos, Found pending) const {
        const std::uint32_t D = pending.distance - 1;
        const std::uint32_t codeBits =
            codes.distances.bitLength[D >> k] + codes.lengths.bitLength[pending.length - m];
        if (m == 2) return codeBits > 5;
        return LiteralCodes.bitLength[window[pos]] < codeBits;
    }

    std::uint32_t codeBlock(std::uint32_t pos) {
        while (pos <= end) {
            Found pending = find(pos, m - 1);
            if (pending.distance == 0) {
                literal(window[pos++]);
                continue;
            }
            // A gain of two or more bytes wins outright; a gain of one must also pass costTest.
            while (pending.length < 8 && pos + 1 < end) {
                const Found next = find(pos + 1, pending.length);
                if (next.length <= pending.length) break;
                if (next.length == pending.length + 1 && !costTest(pos, pending)) break;
                literal(window[pos++]);
                pending = next;
            }
            match(pending.length, pending.distance);
            pos += pending.length;
        }
        return pos;
    }
};

} // namespace

std::vector<std::uint8_t> referenceImplode(const std::vector<std::uint8_t>& data,
                                           CompressionMode mode) {
    Reference r(mode);
    std::size_t next = 0;
    auto fetch = [&] {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(data.size() - next, r.B));
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(next), n, r.window.begin() + r.H);
        next += n;
        return n;
    };
    bool last = false;
    auto setEnd = [&](std::uint32_t n) {
        // A full block stops MaxMatch short of its end, so every search there can reach MaxMatch.
        // A short or empty read marks the last block.
        if (n == r.B) {
            r.end = r.H + r.B - MaxMatch;
            r.tailMargin = MaxMatch;
        } else {
            r.end = r.H + n - r.m;
            r.tailMargin = r.m;
            last = true;
        }
    };
    std::uint32_t n = fetch();
    setEnd(n);
    std::uint32_t pos = r.H;
    for (int block = 0;; ++block) {
        r.lo = block == 0                  ? r.H - MaxMatch
               : (block == 1 && r.W > r.B) ? pos - r.B - MaxMatch
                                           : pos - r.W;
        pos = r.codeBlock(pos);
        if (last) break;
        std::memmove(r.window.data(), r.window.data() + r.B, r.H);
        pos -= r.B;
        n = fetch();
        setEnd(n);
    }
    // At most m - 1 bytes remain here, too few for a match.
    for (; pos < r.H + n; ++pos) r.literal(r.window[pos]);
    if (r.bit % 8 != 0) r.put(1, 1);
    return r.out;
}

} // namespace vorlak::test
