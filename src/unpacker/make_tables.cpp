// Writes the Z80 decoder's code tables (assembler source) from the fixed code sets, so the
// Spectrum side takes its codes from the same lists as the packer.
//
// The decoder reads every stream bit inverted. Inverted, the codes of a set are canonical:
// ordered by length, then by symbol, each code is the previous one plus one (shifted left when
// the length grows). So a code is found by walking the lengths: with r the bits read so far
// minus the first code of the current length, r < count(length) names the symbol at
// r in that length's list. Each set is written as
//   DB lead                       bits read before the first comparison (shortest length - 1)
//   DB count / DW list_end        per length from the shortest to the longest
// where list_end points just past the length's symbols, since the walk ends with r - count.
// The program checks that premise against every code word before it writes anything.
#include "format/code_set.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vorlak;

template <std::size_t N> bool invertedCodesAreCanonical(const CodeSet<N>& set) {
    std::uint32_t code = 0;
    std::uint32_t length = 0;
    bool first = true;
    for (std::uint32_t l = 1; l <= MaxCodeLength; ++l) {
        for (std::size_t s = 0; s < N; ++s) {
            if (set.bitLength[s] != l) continue;
            if (first) {
                code = 0;
                first = false;
            } else {
                code = (code + 1) << (l - length);
            }
            length = l;
            // The code word holds the code reversed, first bit in bit 0; the stream sends it
            // first bit first, and the decoder sees each bit inverted.
            std::uint32_t sent = 0;
            for (std::uint32_t b = 0; b < l; ++b) {
                sent = (sent << 1) | (((set.codeWord[s] >> b) & 1u) ^ 1u);
            }
            if (sent != code) return false;
        }
    }
    return true;
}

// A set whose lengths never fall as the symbols rise lists its symbols in order, 0 to N - 1:
// those sets all point into one shared list, "identity".
template <std::size_t N> void writeSet(std::FILE* out, const char* name, const CodeSet<N>& set) {
    std::uint32_t shortest = MaxCodeLength, longest = 0;
    for (std::uint8_t l : set.bitLength) {
        if (l < shortest) shortest = l;
        if (l > longest) longest = l;
    }
    std::fprintf(out, "%s_set:\n        DB %u\n", name, shortest - 1);
    std::vector<unsigned> list;
    for (std::uint32_t l = shortest; l <= longest; ++l) {
        unsigned count = 0;
        for (std::size_t s = 0; s < N; ++s) {
            if (set.bitLength[s] != l) continue;
            list.push_back(static_cast<unsigned>(s));
            ++count;
        }
        std::fprintf(out, "        DB %u\n        DW %s_syms+%zu\n", count, name, list.size());
    }
    bool identity = true;
    for (std::size_t i = 0; i < list.size(); ++i) identity = identity && list[i] == i;
    if (identity && N == SymbolCount) {
        std::fprintf(out, "%s_syms equ identity\n", name);
        return;
    }
    std::fprintf(out, "%s_syms:\n", name);
    for (std::size_t i = 0; i < list.size(); i += 16) {
        std::string line = "        DB ";
        for (std::size_t j = i; j < list.size() && j < i + 16; ++j) {
            if (j != i) line += ",";
            line += std::to_string(list[j]);
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tables OUT.asm\n");
        return 2;
    }
    bool canonical = invertedCodesAreCanonical(LiteralCodes);
    for (const ModeCodeSets& sets : ModeCodes) {
        canonical = canonical && invertedCodesAreCanonical(sets.distances) &&
                    invertedCodesAreCanonical(sets.lengths);
    }
    if (!canonical) {
        std::fprintf(stderr, "make_tables: inverted codes are not canonical\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "; Code tables of the fixed code sets, written by make_tables.\n");
    std::fprintf(out, "; Mode descriptors: coded literals, raw distance bits, minimum match,\n");
    std::fprintf(out, "; distance set, length set.\n");
    std::fprintf(out, "modes:\n");
    static const char* const names[] = {"m4a", "m4b", "m8k"};
    for (std::size_t i = 0; i < ModeTable.size(); ++i) {
        const ModeParameters& p = ModeTable[i];
        std::fprintf(out, "        DB %u,%u,%u\n        DW %s_dist_set,%s_len_set\n",
                     p.codedLiterals ? 1u : 0u, p.rawDistanceBits, p.minMatch, names[i], names[i]);
    }
    std::fprintf(out, "identity:\n");
    for (unsigned i = 0; i < SymbolCount; i += 16) {
        std::string line = "        DB ";
        for (unsigned j = i; j < i + 16; ++j) {
            if (j != i) line += ',';
            line += std::to_string(j);
        }
        std::fprintf(out, "%s\n", line.c_str());
    }
    writeSet(out, "lit", LiteralCodes);
    for (std::size_t i = 0; i < ModeCodes.size(); ++i) {
        writeSet(out, (std::string(names[i]) + "_dist").c_str(), ModeCodes[i].distances);
        writeSet(out, (std::string(names[i]) + "_len").c_str(), ModeCodes[i].lengths);
    }
    const bool ok = std::fclose(out) == 0;
    return ok ? 0 : 1;
}
