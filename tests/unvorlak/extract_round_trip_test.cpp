// Archives made by vorlak from varied files, read back by unvorlak: listed, tested, extracted
// into Hobeta and raw files, piped, and named in every form the loader accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/e2e.h"
#include "support/format_bytes.h"
#include "support/zip_check.h"
#include "test_data.h"
#include "text_count.h"

namespace vorlak::test {
namespace {

// The Hobeta inputs, all with zero filler: every mode, a stored entry, a BASIC program, an
// entry whose length does not give its sector count, and two large ones that need volumes.
FileMap hobetaInputs() {
    std::string program = textBytes(500, 1) + std::string(20, '\x07'); // program, variables
    program += std::string("\x80\xAA\x0A\x00", 4);                     // autostart line 10
    std::string area = highBytes(512, 2);
    return {
        {"SCREEN.$C", hobetaFile("SCREEN", 'C', 16384, 6912, 27, textBytes(6912, 3))},
        {"SMALL.$C", hobetaFile("small", 'C', 32768, 1000, 4, textBytes(1000, 4))},
        {"BIN.$C", hobetaFile("BIN", 'C', 40000, 5000, 20, highBytes(5000, 5))},
        {"NOISE.$C", hobetaFile("NOISE", 'C', 0, 3000, 12, noiseBytes(3000, 6))},
        {"PROG.$B", hobetaFile("PROG", 'B', 520, 500, 3, program)},
        {"AREA.$C", hobetaFile("AREA", 'C', 0, 100, 2, area)},
        {"BIG1.$C", hobetaFile("BIG1", 'C', 0, 60000, 235, noiseBytes(60000, 7))},
        {"BIG2.$C", hobetaFile("BIG2", 'C', 0, 60000, 235, noiseBytes(60000, 8))},
    };
}

struct Archive {
    TempDir dir;
    FileMap hobeta = hobetaInputs();
    std::string game = textBytes(3000, 9);     // plain GAME.B: type 'B', its size its length
    std::string longer = textBytes(70000, 10); // plain LONG.DAT: two pieces

    Archive() {
        dir.writeAll(hobeta);
        dir.write("GAME.B", game);
        dir.write("LONG.DAT", longer);
        RunResult made = runVorlak(dir, {"-name", "GAMES", "games", "*.$?", "GAME.B", "LONG.DAT"});
        EXPECT_EQ(made.status, 0) << made.out;
        EXPECT_TRUE(dir.files().count("games.$V1") == 1) << "the archive should need volumes";
    }
};

TEST(UnvorlakRoundTrip, ListShowsEveryEntryModeAndTotals) {
    Archive a;
    RunResult r = runUnvorlak(a.dir, {"-l", "games"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("\nSearching Vorlak archive: GAMES   \n\n"
                          "Archive: games.$V0 to games.$V2 (3 volumes), internal name \"GAMES\"\n"
                          "Start Length Sec   Size Packed Saving Method       CRC-32   File\n",
                          0),
              0u)
        << r.out;
    for (const char* name : {"SCREEN.$C", "small.$C", "BIN.$C", "NOISE.$C", "PROG.$B", "AREA.$C",
                             "BIG1.$C", "BIG2.$C", "GAME.$B", "LONG.$D", "LONG___A.$D"}) {
        EXPECT_EQ(count(r.out, std::string(" ") + name + "\n"), 1u) << name;
    }
    EXPECT_EQ(count(r.out, "imploded 8K "), 2u);  // SCREEN, LONG
    EXPECT_EQ(count(r.out, "imploded 4KB "), 4u); // small, PROG, GAME, LONG___A (4720 bytes)
    EXPECT_EQ(count(r.out, "imploded 4KA "), 2u); // BIN, AREA
    EXPECT_EQ(count(r.out, "stored "), 3u);       // NOISE, BIG1, BIG2
    // PROG is BASIC: 520 + 4 bytes; GAME.B is a plain file of 3000 bytes though typed 'B'.
    EXPECT_NE(r.out.find("\n  520    500   3    524 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n    0   3000  12   3000 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n    0    100   2    512 "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n11 entries "), std::string::npos) << r.out;
    // The CRC column holds the CRC-32 of the data as other tools print it.
    char crc[64];
    std::snprintf(crc, sizeof crc, " %08X GAME.$B\n", ~entryCrc(a.game));
    EXPECT_NE(r.out.find(crc), std::string::npos) << crc << r.out;
    std::size_t widest = 0;
    for (std::size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        widest = std::max(widest, end - at);
    EXPECT_LE(widest, 80u);

    // The long form names the TR-DOS name and type and shows the CRC field as it is stored.
    r = runUnvorlak(a.dir, {"-v", "games", "PROG.$B"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Name     T Start Length Sec   Size Packed Saving Method       CRC-32   "
                         "Stored   File\n"),
              std::string::npos)
        << r.out;
    std::snprintf(crc, sizeof crc, " %08X %08X PROG.$B\n",
                  ~entryCrc(a.hobeta.at("PROG.$B").substr(17, 524)),
                  entryCrc(a.hobeta.at("PROG.$B").substr(17, 524)));
    EXPECT_NE(r.out.find(std::string("\nPROG     B   520    500   3    524 ")), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(crc), std::string::npos) << crc << r.out;
}

TEST(UnvorlakRoundTrip, TestPassesInEveryNamingForm) {
    Archive a;
    for (const char* form : {"games", "games.$V", "games.$V3", "games.$V0"}) {
        RunResult r = runUnvorlak(a.dir, {"-t", form});
        EXPECT_EQ(r.status, 0) << form << "\n" << r.out;
        EXPECT_EQ(count(r.out, " OK\n"), 11u) << form;
        EXPECT_TRUE(r.out.ends_with("No errors in 11 tested entries.\n")) << form;
    }
    RunResult quiet = runUnvorlak(a.dir, {"-tq", "games"});
    EXPECT_EQ(quiet.out, "No errors in 11 tested entries.\n");
}

TEST(UnvorlakRoundTrip, ExtractedHobetaFilesEqualTheInputs) {
    Archive a;
    RunResult r = runUnvorlak(a.dir, {"-d", "out/sub", "games"});
    EXPECT_EQ(r.status, 0) << r.out;
    const FileMap after = a.dir.files();
    const std::map<std::string, std::string> extractedAs = {
        {"SCREEN.$C", "SCREEN.$C"}, {"SMALL.$C", "small.$C"}, {"BIN.$C", "BIN.$C"},
        {"NOISE.$C", "NOISE.$C"},   {"PROG.$B", "PROG.$B"},   {"AREA.$C", "AREA.$C"},
        {"BIG1.$C", "BIG1.$C"},     {"BIG2.$C", "BIG2.$C"}};
    for (const auto& [input, output] : extractedAs) {
        auto found = after.find("out/sub/" + output);
        ASSERT_NE(found, after.end()) << output;
        EXPECT_TRUE(found->second == a.hobeta.at(input)) << output << " differs from " << input;
    }
    // The plain BASIC-typed file comes out as a Hobeta file of its own size.
    EXPECT_EQ(after.at("out/sub/GAME.$B"), hobetaFile("GAME", 'B', 0, 3000, 12, a.game));
    EXPECT_EQ(after.at("out/sub/LONG.$D"),
              hobetaFile("LONG", 'D', 0, 65280, 255, a.longer.substr(0, 65280)));
    EXPECT_EQ(after.at("out/sub/LONG___A.$D"),
              hobetaFile("LONG   A", 'D', 0, 4720, 19, a.longer.substr(65280)));
    EXPECT_EQ(count(r.out, " extracting: "), 11u);
    for (const auto& [name, bytes] : after) EXPECT_EQ(name.find(".vorlak-"), std::string::npos);
}

TEST(UnvorlakRoundTrip, RawFilesAndPipedDataEqualThePlainInputs) {
    Archive a;
    RunResult r = runUnvorlak(a.dir, {"-r", "-d", "raw", "games", "GAME.$B", "LONG*"});
    EXPECT_EQ(r.status, 0) << r.out;
    const FileMap after = a.dir.files();
    EXPECT_EQ(after.at("raw/GAME.B"), a.game);
    EXPECT_EQ(after.at("raw/LONG.D") + after.at("raw/LONG___A.D"), a.longer);
    EXPECT_EQ(after.count("raw/SCREEN.C"), 0u);

    RunResult piped = runUnvorlak(a.dir, {"-p", "games", "LONG*"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err, "");
    EXPECT_TRUE(piped.out == a.longer) << "piped " << piped.out.size() << " bytes";
    // The raw data of a BASIC program: the program, its variables and the autostart bytes.
    piped = runUnvorlak(a.dir, {"-p", "games", "PROG.$B"});
    EXPECT_EQ(piped.out, a.hobeta.at("PROG.$B").substr(17, 524));
}

TEST(UnvorlakRoundTrip, ExistingFilesAreKeptWithoutMinusO) {
    Archive a;
    a.dir.write("out/small.$C", "mine");
    RunResult r = runUnvorlak(a.dir, {"-d", "out", "games", "small.$C", "BIN.$C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nSearching Vorlak archive: GAMES   \n\n"
                     " extracting: BIN.$C\n");
    EXPECT_EQ(r.err, "Warning: small.$C exists, skipped (-o overwrites)\n");
    EXPECT_EQ(a.dir.read("out/small.$C"), "mine");

    r = runUnvorlak(a.dir, {"-n", "-q", "-d", "out", "games", "BIN.$C"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Warning: BIN.$C exists, skipped (-o overwrites)\n");

    r = runUnvorlak(a.dir, {"-oq", "-d", "out", "games", "small.$C"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(a.dir.read("out/small.$C"), a.hobeta.at("SMALL.$C"));
}

} // namespace
} // namespace vorlak::test
