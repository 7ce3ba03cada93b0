// T-states of the Spectrum-side unpacker under libz80ex: the memory-to-memory decoder on every
// entry of the generated and the real corpus (in pieces that fit beside their stream below the
// code), and the extraction of a whole disk image.
//
//   unpacker_bench [REAL_CORPUS_DIR [DISK.trd]]
#include "corpus.h"
#include "implode/pack_entry.h"
#include "unpacker/unpacker_code.h"
#include "unpacker/z80_rig.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorlak;

// Two measurements share the emulated Z80. The first packs each corpus entry on the host, decodes
// the stream in a new rig, checks the bytes and turns the T-states into a Figure; entries are cut
// to Piece bytes beforehand, and the figures are then printed with their median and extremes. The
// second runs the extraction routine once on a disk image and derives the sectors written from the
// image's own free count. A decode that fails ends the process, so a table is printed only from
// verified runs.
constexpr std::uint16_t Destination = 0x0200;
// Destination and stream of an entry this size always fit below the code.
constexpr std::size_t Piece = 27648;

struct Figure {
    std::string name;
    std::size_t size;
    std::size_t packed;
    // Points at a string literal, so copying a Figure needs no ownership.
    const char* mode;
    std::uint64_t tstates;
};

// Returns false, leaving out untouched, when packing did not yield an imploded stream. The size
// must fit the 16-bit BC, which the caller ensures by passing at most Piece bytes.
bool decodeFigure(const std::string& name, const std::vector<std::uint8_t>& data, Figure& out) {
    static Imploder engine;
    std::vector<std::uint8_t> stream(data.size());
    const PackResult packed =
        packEntry(engine, data.data(), static_cast<std::uint32_t>(data.size()), stream.data(),
                  static_cast<std::uint32_t>(stream.size()));
    if (packed.method != MethodImploded) return false; // stored: nothing to decode
    stream.resize(packed.packedSize);
    auto rig = std::make_unique<test::Z80Rig>();
    // The stream starts right behind the output. For a full piece that is 512 + 27648 = 28160
    // (#6E00), and as the stream is no longer than the data it ends by #DA00.
    const std::uint32_t streamAt = Destination + static_cast<std::uint32_t>(data.size());
    std::copy(stream.begin(), stream.end(), rig->memory.begin() + streamAt);
    // Writing stops where the stream begins, so output running past the expected size cannot count
    // as a permitted write.
    rig->writable = {{Destination, streamAt}};
    rig->readable = {{streamAt, static_cast<std::uint32_t>(streamAt + stream.size())}};
    test::Z80Registers in;
    // The entry's flags go in A, the high byte of AF.
    in.af = static_cast<std::uint16_t>(packed.flags << 8);
    in.hl = static_cast<std::uint16_t>(streamAt);
    in.ix = static_cast<std::uint16_t>(stream.size());
    in.de = Destination;
    in.bc = static_cast<std::uint16_t>(data.size());
    const test::Z80Outcome run = rig->call(kUnpackerDecode, in, 1'000'000'000ull);
    const bool same = std::equal(data.begin(), data.end(), rig->memory.begin() + Destination);
    // Carry set on return means the decoder rejected the stream. The byte comparison also catches
    // a run that reports success with wrong output.
    if (!run.returned || !run.fault.empty() || run.carry() || !same) {
        std::fprintf(stderr, "%s: the decoder failed (%s)\n", name.c_str(), run.fault.c_str());
        std::exit(1);
    }
    const CompressionMode mode = chooseMode(packed.flags, static_cast<std::uint32_t>(data.size()));
    // Indexed by the enumerator's value, so the order must follow CompressionMode.
    static const char* const modes[] = {"4KA", "4KB", "8K"};
    out = {name, data.size(), stream.size(), modes[static_cast<int>(mode)], run.tstates};
    return true;
}

double perByte(const Figure& f) {
    return static_cast<double>(f.tstates) / static_cast<double>(f.size);
}

void table(const char* title, const std::vector<bench::Entry>& entries) {
    std::vector<Figure> figures;
    for (const bench::Entry& entry : entries) {
        // An entry of 60000 bytes gives pieces of 27648, 27648 and 4704. An empty entry gives
        // none, so perByte never divides by zero.
        for (std::size_t at = 0; at < entry.data.size(); at += Piece) {
            const std::size_t n = std::min(Piece, entry.data.size() - at);
            const std::vector<std::uint8_t> piece(entry.data.begin() + at,
                                                  entry.data.begin() + at + n);
            Figure f;
            std::string name = entry.kind;
            if (entry.data.size() > Piece) name += " @" + std::to_string(at);
            if (decodeFigure(name, piece, f)) figures.push_back(f);
        }
    }
    std::printf("\n%s: %zu imploded entries decoded through start+0\n\n", title, figures.size());
    std::printf("%-40s %6s %6s %4s %10s %8s\n", "entry", "bytes", "packed", "mode", "T-states",
                "T/byte");
    std::vector<double> rates;
    for (const Figure& f : figures) {
        std::printf("%-40s %6zu %6zu %4s %10llu %8.1f\n", f.name.c_str(), f.size, f.packed, f.mode,
                    static_cast<unsigned long long>(f.tstates), perByte(f));
        rates.push_back(perByte(f));
    }
    // With no rates, the median and the extremes below would read from an empty vector.
    if (rates.empty()) return;
    std::sort(rates.begin(), rates.end());
    // An even count averages the two middle rates: of four, those at indexes 1 and 2.
    const double median = rates.size() % 2 == 1
                              ? rates[rates.size() / 2]
                              : (rates[rates.size() / 2 - 1] + rates[rates.size() / 2]) / 2;
    std::printf("median %.1f T-states per byte, highest %.1f, lowest %.1f\n", median, rates.back(),
                rates.front());
}

void disk(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), {});
    // 80 tracks × 2 sides × 16 sectors × 256 bytes. This also rejects a file that could not be
    // opened, which reads as empty.
    if (image.size() != 655360) {
        std::fprintf(stderr, "%s: not an 80-track two-sided .trd\n", path.c_str());
        std::exit(1);
    }
    auto rig = std::make_unique<test::Z80Rig>();
    rig->disk = image;
    rig->writable = {{kUnpackerWorkStart, kUnpackerStart},
                     {kUnpackerOutcome, kUnpackerOutcome + 1u}};
    // The free-sector count is a little-endian word in the disk's system sector.
    const unsigned freeBefore = image[0x8E5] | (image[0x8E6] << 8);
    const test::Z80Outcome run = rig->call(kUnpackerExtract, {}, 100'000'000'000ull);
    const unsigned freeAfter = rig->disk[0x8E5] | (rig->disk[0x8E6] << 8);
    // Stays 0 when nothing was extracted; the rate printed below is then 0.0 instead of a division
    // by zero.
    const unsigned sectors = freeBefore - freeAfter;
    std::printf("\nwhole disk %s: outcome %u, %u files, %u sectors written, %llu T-states "
                "(%.1f s at 3.5 MHz, %.1f T-states per byte written, %u sector calls)%s%s\n",
                path.c_str(), run.a(), run.registers.bc, sectors,
                static_cast<unsigned long long>(run.tstates),
                static_cast<double>(run.tstates) / 3.5e6,
                sectors ? static_cast<double>(run.tstates) / (sectors * 256.0) : 0.0,
                run.sectorCalls, run.fault.empty() ? "" : ", fault: ", run.fault.c_str());
}

} // namespace

int main(int argc, char** argv) {
    std::printf("CODE file unvorlak: %zu bytes at #%04X\n", unpackerCode().size(), kUnpackerStart);
    table("generated corpus", bench::typicalCorpus());
    if (argc > 1) table("real corpus", bench::fileCorpus(argv[1]));
    // The disk is the second argument, so timing one also requires a corpus directory.
    if (argc > 2) disk(argv[2]);
    return 0;
}
