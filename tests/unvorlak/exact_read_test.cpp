// Reading exactly: an entry's size holds only where its stream ends, headers vorlak cannot have
// written are no entries, and an entry whose size field grew does not hide the entries behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "hand_archive.h"
#include "support/disk_bytes.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "test_data.h"
#include "text_count.h"

namespace vorlak::test {
namespace {

// A plain file X.BIN gets type 'B' and start 0, so its size may be start + 4 or its length.
// After FF FF FF FF the running CRC is 0, and zeros keep it 0: the 4 bytes have the CRC of all
// 43, and only the end of the stream tells them apart.
TEST(UnvorlakExactRead, ZerosAfterAZeroRunningCrcAreNotCutOff) {
    TempDir dir;
    const std::string data = std::string(4, '\xFF') + std::string(39, '\0');
    dir.write("X.BIN", data);
    ASSERT_EQ(runBinary(vorlakBinary(), dir, {"a", "X.BIN"}).status, 0);

    RunResult r = runUnvorlak(dir, {"-p", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, data);
    r = runUnvorlak(dir, {"-l", "-q", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("    0     43   1     43 "), std::string::npos) << r.out;
    r = runUnvorlak(dir, {"-r", "-d", "out", "a"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(dir.read("out/X.B"), data);
}

// An archive built entry by entry, and where each entry's record lies in its content.
struct Built {
    struct Piece {
        std::string name; // as extracted: E00.$C
        std::string file; // the Hobeta file extracted
        std::size_t begin = 0, end = 0;
    };
    std::string content;
    FileMap volumes;
    std::vector<Piece> entries;

    explicit Built(const std::vector<std::string>& data, const std::string& base = "big") {
        for (std::size_t i = 0; i < data.size(); ++i) {
            char name[24];
            std::snprintf(name, sizeof name, "E%02u", static_cast<unsigned>(i % 100));
            const HandEntry entry = plainEntry(std::string(name) + std::string(5, ' '), data[i]);
            const std::size_t begin = content.size();
            content += entryRecord(entry);
            entries.push_back({std::string(name) + ".$C",
                               hobetaFile(name, 'C', 0, entry.length, entry.sectors, data[i]),
                               begin, content.size()});
        }
        volumes = archiveFiles(base, "TESTS", content);
    }
};

// Data of every kind the packer meets: text (8K or 4KB), high bytes (4KA), noise (stored).
std::vector<std::string> mixedData(std::size_t n, std::size_t size, std::uint32_t seed) {
    std::vector<std::string> data;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = size / 2 + (i * 7919 + seed) % size;
        const auto s = static_cast<std::uint32_t>(seed + i);
        data.push_back(i % 3 == 0   ? textBytes(length, s)
                       : i % 3 == 1 ? highBytes(length, s)
                                    : noiseBytes(length, s));
    }
    return data;
}

bool touches(std::size_t begin, std::size_t end, std::size_t from, std::size_t to) {
    return begin < to && from < end;
}

struct Outcome {
    std::size_t intact = 0;    // entries whose record no damage touched
    std::size_t extracted = 0; // of them, extracted byte for byte
    std::size_t wrong = 0;     // files extracted that are no intact entry's file
    std::size_t renamed = 0;   // an entry's data extracted under a damaged name
    RunResult test;            // unvorlak -t
};

// Tests and extracts the damaged files: every intact entry must come out as it went in, and
// nothing else.
Outcome readBack(const Built& built, const FileMap& files,
                 const std::function<bool(std::size_t, std::size_t)>& spoils,
                 const std::vector<std::string>& archive = {"big"}) {
    TempDir dir;
    dir.writeAll(files);
    Outcome o;
    std::vector<std::string> args = {"-t"};
    args.insert(args.end(), archive.begin(), archive.end());
    o.test = runUnvorlak(dir, args);
    args = {"-d", "out"};
    args.insert(args.end(), archive.begin(), archive.end());
    const RunResult extract = runUnvorlak(dir, args);
    const FileMap after = dir.files();
    for (const Built::Piece& e : built.entries) {
        const bool intact = !spoils(e.begin, e.end);
        const auto found = after.find("out/" + e.name);
        if (intact) ++o.intact;
        if (found == after.end()) {
            EXPECT_FALSE(intact) << e.name << " intact, not extracted\n"
                                 << o.test.out << extract.err;
            continue;
        }
        if (intact && found->second == e.file) {
            ++o.extracted;
        } else {
            ++o.wrong;
            ADD_FAILURE() << e.name << (intact ? " differs" : " is damaged, yet extracted");
        }
    }
    // A file under another name must hold an entry's data as they went in: damage to a name
    // (or start) field is seen by no check, since the CRC covers the data only.
    for (const auto& [path, bytes] : after) {
        if (!path.starts_with("out/")) continue;
        bool known = false, sameData = false;
        for (const Built::Piece& e : built.entries) {
            known = known || path == "out/" + e.name;
            sameData = sameData || bytes.compare(17, std::string::npos, e.file, 17) == 0;
        }
        if (known) continue;
        if (sameData) {
            ++o.renamed;
        } else {
            ++o.wrong;
            ADD_FAILURE() << path << " extracted";
        }
    }
    EXPECT_EQ(count(o.test.out, " OK\n"), o.intact + o.renamed) << o.test.out;
    return o;
}

std::string volumeName(std::size_t k) {
    return "big.$V" + std::to_string(k);
}

constexpr std::size_t volumeStart(std::size_t k) {
    return k * VolumeBytes;
}

// Zeros over a volume's data: they are no run of empty entries.
TEST(UnvorlakExactRead, ZerosAreNoEntries) {
    const Built built(mixedData(12, 30000, 1));
    ASSERT_GE(built.volumes.size(), 3u);
    FileMap files = built.volumes;
    std::string& v1 = files[volumeName(1)];
    std::fill(v1.begin() + 17, v1.end(), '\0');
    const Outcome o = readBack(built, files, [](std::size_t b, std::size_t e) {
        return touches(b, e, volumeStart(1), volumeStart(2));
    });
    EXPECT_EQ(count(o.test.out, "________"), 0u) << o.test.out;
    EXPECT_EQ(count(o.test.out, "bytes hold no whole entry\n"), 1u) << o.test.out;
    EXPECT_EQ(o.test.status, 12);
}

// A packed size grown by a little: the entry's stream ends before it, so the entry is damaged
// and the next entry is found inside the bytes it claims.
TEST(UnvorlakExactRead, AGrownPackedSizeHidesNoEntry) {
    std::string abcd;
    for (int i = 0; i < 600; ++i) abcd += "ABCD";
    const Built built({abcd, textBytes(2000, 7), noiseBytes(300, 8)}, "big");
    for (const unsigned grown : {1u, 10u, 200u}) {
        SCOPED_TRACE(grown);
        FileMap files = built.volumes;
        std::string& v = files["big.$V"];
        putLe16(v, 17 + RecordPackedSize, le16(v, 17 + RecordPackedSize) + grown);
        const Outcome o = readBack(built, files, [](std::size_t b, std::size_t) { return b == 0; });
        EXPECT_EQ(o.extracted, 2u);
        EXPECT_NE(o.test.out.find("    testing: E00.$C             damaged: the packed data do "
                                  "not end at their stored size\n"),
                  std::string::npos)
            << o.test.out;
        EXPECT_EQ(count(o.test.out, "________"), 0u) << o.test.out;
        EXPECT_EQ(o.test.status, 12);
    }
}

// Volume files in any order: every byte is there, so every entry is read, the volumes put back
// in order by what they hold (volume 0 by its header, the others by the entries that run from
// one into the next).
TEST(UnvorlakExactRead, VolumesInAnyOrderArePutBack) {
    const Built built(mixedData(12, 40000, 3));
    ASSERT_EQ(built.volumes.size(), 4u);
    std::array<std::size_t, 4> order = {0, 1, 2, 3};
    std::size_t orders = 0;
    while (std::next_permutation(order.begin(), order.end())) {
        SCOPED_TRACE(testing::Message()
                     << order[0] << " " << order[1] << " " << order[2] << " " << order[3]);
        FileMap files;
        for (std::size_t k = 0; k < order.size(); ++k)
            files[volumeName(k)] = built.volumes.at(volumeName(order[k]));
        const Outcome o = readBack(built, files, [](std::size_t, std::size_t) { return false; });
        EXPECT_EQ(o.extracted, built.entries.size()) << o.test.out;
        EXPECT_NE(o.test.out.find("No errors in 12 tested entries.\n"), std::string::npos);
        ++orders;
    }
    EXPECT_EQ(orders, 23u);
}

// The last line of a test says that entries were lost, when a volume is missing.
TEST(UnvorlakExactRead, TheSummarySaysWhatWasLost) {
    const Built built(mixedData(12, 40000, 3));
    FileMap files = built.volumes;
    files.erase(volumeName(0));
    const Outcome o = readBack(built, files, [](std::size_t b, std::size_t e) {
        return touches(b, e, volumeStart(0), volumeStart(1));
    });
    EXPECT_EQ(o.test.status, 12);
    EXPECT_EQ(o.test.out.find("No errors"), std::string::npos) << o.test.out;
    EXPECT_TRUE(o.test.out.ends_with("; the entries of 1 missing volume are lost.\n"))
        << o.test.out;
}

// Two volumes of one plausible header over and over (imploded, 65000 packed bytes for 65280):
// the search for an entry behind the damage decodes within a budget and says where it gave up.
TEST(UnvorlakExactRead, PlausibleHeadersOverAndOverAreSearchedWithinBounds) {
    EntryView crafted;
    crafted.name = "CRAFTED ";
    crafted.type = 'C';
    crafted.length = 65280;
    crafted.sectors = 255;
    crafted.method = 3;
    crafted.flags = 1;
    crafted.crc = 0x12345678;
    std::string header = entryRecord(crafted).substr(0, RecordHeaderSize);
    putLe16(header, RecordPackedSize, 65000);
    std::string content = entryRecord(plainEntry("REAL    ", textBytes(3000, 9)));
    while (content.size() < 2 * VolumeBytes) content += header;
    content.resize(2 * VolumeBytes);
    TempDir dir;
    dir.writeAll(archiveFiles("big", "TESTS", content));
    const RunResult r = runUnvorlak(dir, {"-t", "big"});
    EXPECT_NE(r.out.find("    testing: REAL.$C            OK\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("searched in part only: too many entry headers in them lead nowhere\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 12);
}

// Random damage of one kind to a series: what it did to the files, and which content bytes it
// spoiled (the entries that hold none of them are intact).
struct RandomDamage {
    FileMap files;
    std::vector<std::pair<std::size_t, std::size_t>> spoiled; // [from, to) of the content
    std::vector<std::string> archive = {"big"};               // the arguments that name it
};

// The volumes laid on disks, two a disk: d0.trd holds volumes 0 and 1, d1.trd 2 and 3, ...;
// all but the disk lost.
FileMap onDisks(const FileMap& volumes, std::size_t lost) {
    std::vector<DiskFile> files;
    for (const auto& [name, bytes] : volumes) {
        files.push_back(
            {bytes.substr(0, 8), bytes[8], le16(bytes, 9), le16(bytes, 11), bytes.substr(17)});
    }
    FileMap disks;
    for (std::size_t d = 0; 2 * d < files.size(); ++d) {
        if (d == lost) continue;
        const auto first = files.begin() + static_cast<std::ptrdiff_t>(2 * d);
        const auto last =
            files.begin() + static_cast<std::ptrdiff_t>(std::min(2 * d + 2, files.size()));
        disks["d" + std::to_string(d) + ".trd"] = trdImage({first, last});
    }
    return disks;
}

struct DamageKind {
    std::string name;
    std::function<RandomDamage(const Built&, std::mt19937&)> make;
};

std::size_t pick(std::mt19937& rng, std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

// The kinds of damage, each a maker of random cases.
std::vector<DamageKind> damageKinds() {
    std::vector<DamageKind> kinds;
    kinds.reserve(16);
    const auto volumeCount = [](const Built& b) { return b.volumes.size(); };
    const auto volumeLength = [](const Built& b, std::size_t k) {
        return static_cast<std::size_t>(le16(b.volumes.at(volumeName(k)), 11));
    };
    kinds.push_back({"delete a volume", [=](const Built& b, std::mt19937& rng) {
                         const std::size_t k = pick(rng, volumeCount(b));
                         RandomDamage d{b.volumes, {{volumeStart(k), volumeStart(k + 1)}}};
                         d.files.erase(volumeName(k));
                         return d;
                     }});
    kinds.push_back({"lose a disk", [=](const Built& b, std::mt19937& rng) {
                         const std::size_t lost = pick(rng, (volumeCount(b) + 1) / 2);
                         RandomDamage d{onDisks(b.volumes, lost),
                                        {{volumeStart(2 * lost), volumeStart(2 * lost + 2)}},
                                        {}};
                         for (const auto& [name, bytes] : d.files) d.archive.push_back(name);
                         return d;
                     }});
    kinds.push_back({"delete two volumes", [=](const Built& b, std::mt19937& rng) {
                         const std::size_t k = pick(rng, volumeCount(b) - 1);
                         RandomDamage d{b.volumes, {{volumeStart(k), volumeStart(k + 2)}}};
                         d.files.erase(volumeName(k));
                         d.files.erase(volumeName(k + 1));
                         return d;
                     }});
    kinds.push_back(
        {"cut a volume", [=](const Built& b, std::mt19937& rng) {
             const std::size_t k = pick(rng, volumeCount(b));
             RandomDamage d{b.volumes, {}};
             std::string& v = d.files[volumeName(k)];
             const std::size_t cut = 1 + pick(rng, v.size() - 17 - 1);
             const std::size_t kept = v.size() - 17 - cut; // data bytes left
             v.resize(v.size() - cut);
             if (kept < volumeLength(b, k))
                 d.spoiled.push_back({volumeStart(k) + kept, volumeStart(k) + volumeLength(b, k)});
             return d;
         }});
    kinds.push_back({"junk over content", [=](const Built& b, std::mt19937& rng) {
                         RandomDamage d{b.volumes, {}};
                         const std::size_t from = pick(rng, b.content.size() - 300);
                         const std::size_t n = 1 + pick(rng, 300);
                         for (std::size_t i = from; i < from + n; ++i) {
                             d.files[volumeName(i / VolumeBytes)][17 + i % VolumeBytes] =
                                 static_cast<char>(rng());
                         }
                         d.spoiled.push_back({from, from + n});
                         return d;
                     }});
    kinds.push_back({"swap two volumes", [=](const Built& b, std::mt19937& rng) {
                         const std::size_t a = pick(rng, volumeCount(b));
                         const std::size_t c =
                             (a + 1 + pick(rng, volumeCount(b) - 1)) % volumeCount(b);
                         RandomDamage d{b.volumes, {}};
                         std::swap(d.files[volumeName(a)], d.files[volumeName(c)]);
                         return d;
                     }});
    kinds.push_back({"volume header byte", [=](const Built& b, std::mt19937& rng) {
                         RandomDamage d{b.volumes, {}};
                         // A name byte or the checksum: the length, size and mark have kinds of
                         // their own.
                         const std::size_t at = std::array<std::size_t, 10>{
                             0, 1, 2, 3, 4, 5, 6, 7, 15, 16}[pick(rng, 10)];
                         d.files[volumeName(pick(rng, volumeCount(b)))][at] ^=
                             static_cast<char>(1 + pick(rng, 255));
                         return d;
                     }});
    kinds.push_back({"length field", [=](const Built& b, std::mt19937& rng) {
                         const std::size_t k = pick(rng, volumeCount(b));
                         RandomDamage d{b.volumes, {}};
                         std::string& v = d.files[volumeName(k)];
                         const std::size_t length = 1 + pick(rng, 65535);
                         putLe16(v, 11, length);
                         resealHobeta(v);
                         // The last volume ends where its length says, when that fits its
                         // sectors (else the field is plainly wrong: the sectors are read).
                         const std::size_t sectorBytes = v.size() - 17;
                         if (k + 1 == volumeCount(b) && length < volumeLength(b, k) &&
                             sectorBytes - length < 256)
                             d.spoiled.push_back(
                                 {volumeStart(k) + length, volumeStart(k) + volumeLength(b, k)});
                         return d;
                     }});
    kinds.push_back({"archive mark", [=](const Built& b, std::mt19937& rng) {
                         RandomDamage d{b.volumes, {}};
                         std::string& v = d.files[volumeName(pick(rng, volumeCount(b)))];
                         v[8 + pick(rng, 3)] ^= static_cast<char>(1 + pick(rng, 255));
                         resealHobeta(v);
                         return d;
                     }});
    kinds.push_back({"data byte", [=](const Built& b, std::mt19937& rng) {
                         RandomDamage d{b.volumes, {}};
                         // Not an entry's name or start: no check can see those, and they are no
                         // data.
                         std::size_t at = 0;
                         for (bool inName = true; inName;) {
                             at = pick(rng, b.content.size());
                             inName = false;
                             for (const Built::Piece& e : b.entries) {
                                 const std::size_t o = at - e.begin;
                                 if (at >= e.begin && (o < 8 || o == 9 || o == 10)) inName = true;
                             }
                         }
                         d.files[volumeName(at / VolumeBytes)][17 + at % VolumeBytes] ^=
                             static_cast<char>(1 + pick(rng, 255));
                         d.spoiled.push_back({at, at + 1});
                         return d;
                     }});
    kinds.push_back({"packed size", [=](const Built& b, std::mt19937& rng) {
                         RandomDamage d{b.volumes, {}};
                         const Built::Piece& e = b.entries[pick(rng, b.entries.size())];
                         const std::size_t at = e.begin + RecordPackedSize + pick(rng, 2);
                         d.files[volumeName(at / VolumeBytes)][17 + at % VolumeBytes] ^=
                             static_cast<char>(1 + pick(rng, 255));
                         d.spoiled.push_back({at, at + 1});
                         return d;
                     }});
    return kinds;
}

// Random damage of every kind, seeded: every intact entry is extracted as it went in, and
// nothing damaged is extracted. VORLAK_TEST_SEED replays other cases.
TEST(UnvorlakExactRead, RandomDamageKeepsEveryIntactEntry) {
    std::uint32_t seed = 1919;
    if (const char* s = std::getenv("VORLAK_TEST_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 0));
    std::printf("random damage with VORLAK_TEST_SEED=%u\n", seed);
    const Built built(mixedData(14, 36000, seed));
    ASSERT_GE(built.volumes.size(), 4u);
    std::mt19937 rng(seed);
    constexpr int CasesPerKind = 8;
    std::printf("%-20s %5s %6s %9s %7s %5s %9s\n", "damage", "cases", "intact", "extracted",
                "renamed", "wrong", "status 12");
    for (const DamageKind& kind : damageKinds()) {
        std::size_t intact = 0, extracted = 0, renamed = 0, wrong = 0, damagedStatus = 0;
        for (int c = 0; c < CasesPerKind; ++c) {
            SCOPED_TRACE(testing::Message() << kind.name << ", case " << c);
            const RandomDamage d = kind.make(built, rng);
            const auto spoils = [&](std::size_t b, std::size_t e) {
                for (const auto& [from, to] : d.spoiled) {
                    if (touches(b, e, from, to)) return true;
                }
                return false;
            };
            const Outcome o = readBack(built, d.files, spoils, d.archive);
            intact += o.intact;
            extracted += o.extracted;
            wrong += o.wrong;
            renamed += o.renamed;
            damagedStatus += o.test.status == 12;
        }
        std::printf("%-20s %5d %6zu %9zu %7zu %5zu %9zu\n", kind.name.c_str(), CasesPerKind, intact,
                    extracted, renamed, wrong, damagedStatus);
    }
}

// Two damages at once, the first to bytes in place (a header byte, the mark, a data byte, a
// packed size), the second of any kind that keeps the volumes where they are.
TEST(UnvorlakExactRead, TwoDamagesKeepEveryIntactEntry) {
    std::uint32_t seed = 77;
    if (const char* s = std::getenv("VORLAK_TEST_SEED"))
        seed = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 0));
    std::printf("two damages with VORLAK_TEST_SEED=%u\n", seed);
    const Built built(mixedData(14, 36000, seed));
    std::mt19937 rng(seed);
    std::vector<DamageKind> inPlace, second;
    for (const DamageKind& kind : damageKinds()) {
        if (kind.name == "volume header byte" || kind.name == "archive mark" ||
            kind.name == "data byte" || kind.name == "packed size")
            inPlace.push_back(kind);
        if (kind.name != "swap two volumes" && kind.name != "lose a disk") second.push_back(kind);
    }
    std::size_t intact = 0, extracted = 0, wrong = 0;
    constexpr int Cases = 40;
    for (int c = 0; c < Cases; ++c) {
        const DamageKind& a = inPlace[pick(rng, inPlace.size())];
        const DamageKind& b = second[pick(rng, second.size())];
        SCOPED_TRACE(testing::Message() << a.name << ", then " << b.name << ", case " << c);
        const RandomDamage first = a.make(built, rng);
        Built damaged = built;
        damaged.volumes = first.files;
        RandomDamage both = b.make(damaged, rng);
        both.spoiled.insert(both.spoiled.end(), first.spoiled.begin(), first.spoiled.end());
        const auto spoils = [&](std::size_t from, std::size_t to) {
            for (const auto& [x, y] : both.spoiled) {
                if (touches(from, to, x, y)) return true;
            }
            return false;
        };
        const Outcome o = readBack(built, both.files, spoils, both.archive);
        intact += o.intact;
        extracted += o.extracted;
        wrong += o.wrong;
    }
    std::printf("%d cases: %zu intact, %zu extracted, %zu wrong\n", Cases, intact, extracted,
                wrong);
}

// A damaged header is no sign of where a volume belongs: volume 0 with its mark damaged and a
// later volume whose name was changed (its checksum now wrong) stay where they are.
TEST(UnvorlakExactRead, ADamagedHeaderMovesNoVolume) {
    const Built built(mixedData(12, 40000, 3));
    FileMap files = built.volumes;
    std::string& v0 = files[volumeName(0)];
    v0[9] = 'X';
    resealHobeta(v0);
    files[volumeName(2)][0] = 'A';
    const Outcome o = readBack(built, files, [](std::size_t, std::size_t) { return false; });
    EXPECT_EQ(o.extracted, built.entries.size()) << o.test.out;
    EXPECT_EQ(o.test.out.find("out of order"), std::string::npos);
}

} // namespace
} // namespace vorlak::test
