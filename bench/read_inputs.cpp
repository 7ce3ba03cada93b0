// The inputs of bench/read_cost.sh, made from an archive's volumes (given in order):
//   read_inputs zip OUT.zip VOLUME...   the entries as one ZIP file, imploded ones as method 6
//                                       and stored ones as method 0, so that Info-ZIP unzip reads
//                                       the same streams unvorlak reads;
//   read_inputs crafted BASE VOLUME...  BASE.$V0, ... with the volumes' headers and, for data,
//                                       one plausible entry header over and over (imploded,
//                                       65000 packed bytes for 65280): what recovery searches
//                                       longest.
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive/entry_fields.h"
#include "archive/entry_header.h"
#include "format/byte_order.h"
#include "recover/entry_decode.h"
#include "support/zip_wrap.h"

using namespace vorlak;

namespace {

// Reads the whole file in binary. One that cannot be opened comes back as an empty string with no
// error, so callers have to go by the size, as main does before it touches the header.
std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int crafted(const char* base, int count, char** volumes) {
    std::array<std::uint8_t, EntryHeaderSize> header{};
    std::copy_n("CRAFTED C", 9, header.begin());
    writeLe16(header.data() + EntryField::Length, 65280);
    // 65280 bytes are exactly 255 sectors of 256 bytes, so this field agrees with the length
    // above.
    header[EntryField::Sectors] = 255;
    writeLe16(header.data() + EntryField::PackedSize, 65000);
    writeLe32(header.data() + EntryField::Crc, 0x12345678);
    header[EntryField::Method] = static_cast<std::uint8_t>(EntryMethod::Imploded);
    header[EntryField::Flags] = 1;
    for (int k = 0; k < count; ++k) {
        std::string file = readFile(volumes[k]);
        // Starting past the volume's own header keeps that header and the file size as they were.
        // The pattern restarts at header byte 0 in each volume, so the first data byte is always
        // the start of an entry header.
        for (std::size_t i = HobetaHeaderSize; i < file.size(); ++i)
            file[i] = static_cast<char>(header[(i - HobetaHeaderSize) % EntryHeaderSize]);
        const std::string name = std::string(base) + ".$V" + std::to_string(k);
        std::ofstream(name, std::ios::binary) << file;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: read_inputs zip OUT.zip VOLUME... | crafted BASE VOLUME...\n");
        return 2;
    }
    if (std::string(argv[1]) == "crafted") return crafted(argv[2], argc - 3, argv + 3);
    std::string content;
    for (int i = 3; i < argc; ++i) {
        const std::string file = readFile(argv[i]);
        // Must come before the length is read from the header, and before substr, which throws
        // when its start lies past the end.
        if (file.size() < HobetaHeaderSize) {
            std::fprintf(stderr, "read_inputs: %s is no volume\n", argv[i]);
            return 1;
        }
        const auto* header = reinterpret_cast<const std::uint8_t*>(file.data());
        // Only the number of bytes the volume header declares is taken. Joining the volumes before
        // parsing lets an entry begin in one and end in the next.
        content += file.substr(HobetaHeaderSize, readLe16(header + HobetaField::Length));
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data());
    std::vector<test::ZipMember> members;
    std::vector<std::uint8_t> out(MaxEntrySize);
    for (std::size_t at = 0; at + EntryHeaderSize <= content.size();) {
        const EntryFields fields = readEntryFields(bytes + at);
        const std::uint8_t* data = bytes + at + EntryHeaderSize;
        // An entry whose packed bytes run past the end stops the loop quietly; the entries before
        // it still go into the ZIP.
        if (at + EntryHeaderSize + fields.packedSize > content.size()) break;
        // Decoding serves to check the entry and to get its unpacked size. The decoded bytes are
        // overwritten by the next entry, and the ZIP receives the packed ones.
        const DecodedEntry decoded = decodeEntry(fields, data, out.data());
        if (decoded.check != EntryCheck::Ok) {
            std::fprintf(stderr, "read_inputs: entry %zu is damaged\n", members.size());
            return 1;
        }
        char name[32];
        // Names come from the entry's index, 00000.bin, 00001.bin and so on, so entries with equal
        // names cannot clash.
        std::snprintf(name, sizeof name, "%05zu.bin", members.size());
        const std::string packed(reinterpret_cast<const char*>(data), fields.packedSize);
        const bool imploded = fields.method == static_cast<std::uint8_t>(EntryMethod::Imploded);
        const CompressionMode mode = chooseMode(fields.flags, decoded.size);
        // ZIP stores CRC-32 after its final inversion, hence the complement of the entry's field.
        members.push_back({name, imploded ? test::zipImplodedData(packed, mode) : packed, imploded,
                           imploded ? test::zipImplodeFlags(mode) : 0u, ~fields.crc, decoded.size});
        at += EntryHeaderSize + fields.packedSize;
    }
    std::ofstream(argv[2], std::ios::binary) << test::zipFile(members);
    std::printf("%zu entries\n", members.size());
    return 0;
}
