#include "support/zip_wrap.h"

#include "format/byte_order.h"

namespace vorlak::test {

namespace {

// Fields of the three ZIP records, by offset.
constexpr std::uint32_t LocalSignature = 0x04034B50;
constexpr std::uint32_t CentralSignature = 0x02014B50;
constexpr std::uint32_t EndSignature = 0x06054B50;
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t CentralHeaderSize = 46;
constexpr std::size_t EndRecordSize = 22;
constexpr unsigned Version = 10; // 1.0: enough for method 6
constexpr unsigned MethodStore = 0;
constexpr unsigned MethodImplode = 6;
constexpr unsigned FlagWindow8K = 2;   // general-purpose bit 1: 8K window, else 4K
constexpr unsigned FlagLiterals = 4;   // bit 2: a literal code set is sent, else raw bytes
constexpr unsigned DosDate1980 = 0x21; // 1 January 1980

void put16(std::string& bytes, std::size_t at, std::size_t value) {
    writeLe16(reinterpret_cast<std::uint8_t*>(bytes.data() + at),
              static_cast<std::uint16_t>(value));
}

void put32(std::string& bytes, std::size_t at, std::size_t value) {
    writeLe32(reinterpret_cast<std::uint8_t*>(bytes.data() + at),
              static_cast<std::uint32_t>(value));
}

// One code set as ZIP sends it: (number of bytes - 1), then the run bytes.
std::string codeSet(const std::vector<std::uint8_t>& runs) {
    std::string bytes(1, static_cast<char>(runs.size() - 1));
    bytes.append(runs.begin(), runs.end());
    return bytes;
}

// The 256 literal lengths as runs of equal lengths, at most 16 symbols a byte.
std::vector<std::uint8_t> literalRuns() {
    std::vector<std::uint8_t> runs;
    for (std::size_t symbol = 0; symbol < LiteralLengths.size();) {
        std::size_t count = 1;
        while (count < 16 && symbol + count < LiteralLengths.size() &&
               LiteralLengths[symbol + count] == LiteralLengths[symbol]) {
            ++count;
        }
        runs.push_back(
            static_cast<std::uint8_t>(((count - 1) << 4) | (LiteralLengths[symbol] - 1)));
        symbol += count;
    }
    return runs;
}

} // namespace

std::string zipImplodedData(const std::string& stream, CompressionMode mode) {
    const ModeParameters& p = modeParameters(mode);
    std::string bytes;
    if (p.codedLiterals) bytes += codeSet(literalRuns());
    bytes += codeSet({p.lengthList.begin(), p.lengthList.end()});
    bytes += codeSet({p.distanceList.begin(), p.distanceList.end()});
    return bytes + stream;
}

unsigned zipImplodeFlags(CompressionMode mode) {
    const ModeParameters& p = modeParameters(mode);
    return (p.windowSize == 8192 ? FlagWindow8K : 0) | (p.codedLiterals ? FlagLiterals : 0);
}

std::string zipFile(const std::vector<ZipMember>& members) {
    std::string entries;
    std::string directory;
    for (const ZipMember& m : members) {
        // The fields the local and the central header share, from the version needed on.
        auto common = [&](std::string& bytes, std::size_t at) {
            put16(bytes, at, Version);
            put16(bytes, at + 2, m.imploded ? m.flags : 0);
            put16(bytes, at + 4, m.imploded ? MethodImplode : MethodStore);
            put16(bytes, at + 6, 0); // time
            put16(bytes, at + 8, DosDate1980);
            put32(bytes, at + 10, m.crc);
            put32(bytes, at + 14, m.data.size());
            put32(bytes, at + 18, m.unpackedSize);
            put16(bytes, at + 22, m.name.size());
        };
        std::string local(LocalHeaderSize, '\0');
        put32(local, 0, LocalSignature);
        common(local, 4); // extra field length (28) stays 0
        std::string central(CentralHeaderSize, '\0');
        put32(central, 0, CentralSignature);
        put16(central, 4, Version); // made by
        common(central, 6);         // extra, comment, disk and attributes stay 0
        put32(central, 42, entries.size());
        directory += central + m.name;
        entries += local + m.name + m.data;
    }
    std::string end(EndRecordSize, '\0');
    put32(end, 0, EndSignature);
    put16(end, 8, members.size());  // entries on this disk
    put16(end, 10, members.size()); // entries in all
    put32(end, 12, directory.size());
    put32(end, 16, entries.size());
    return entries + directory + end;
}

} // namespace vorlak::test
