// unvorlak on tapes: the files a tape holds listed, extracted as the same Hobeta files vorlak
// takes from 'tape/*', written out and shown; a damaged tape named and nothing written.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/e2e.h"

namespace vorlak::test {
namespace {

// Reads the sample tape in binary mode, up to 4096 bytes at a time, until fread gives 0. A file
// that can't be opened fails the running test through EXPECT_NE, which doesn't stop the function,
// so the null check below has to return an empty string before fread uses f.
std::string sampleTape() {
    const std::string path = sourceDir() + "/examples/samples.tap";
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    std::string bytes;
    if (f == nullptr) return bytes;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.append(buffer, got);
    std::fclose(f);
    return bytes;
}

// The files a directory's subfolder holds, by name within it.
FileMap filesUnder(const TempDir& dir, const std::string& folder) {
    FileMap under;
    for (const auto& [name, bytes] : dir.files()) {
        // With position 0, rfind can match only at the start, so this is a prefix test. The slash
        // belongs to the prefix: for folder raw, raw/diamonds.C is kept as diamonds.C, while a
        // folder raw2 stays out.
        if (name.rfind(folder + "/", 0) == 0) under[name.substr(folder.size() + 1)] = bytes;
    }
    return under;
}

TEST(UnvorlakTape, ExtractsTheFilesVorlakTakesFromIt) {
    TempDir dir;
    dir.write("samples.tap", sampleTape());
    ASSERT_EQ(runBinary(vorlakBinary(), dir, {"arc", "samples.tap/*"}).status, 0);
    // The way through an archive and out again gives the reference that the direct extraction
    // below has to match.
    ASSERT_EQ(runUnvorlak(dir, {"-q", "-d", "fromarchive", "arc"}).status, 0);
    const RunResult run = runUnvorlak(dir, {"-d", "fromtape", "samples.tap"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              " extracting: hello.$B\n extracting: diamonds.$C\n extracting: samples4.$C\n");
    const FileMap fromTape = filesUnder(dir, "fromtape");
    // Two empty maps would show no differences either, so the count is checked as well.
    EXPECT_EQ(fromTape.size(), 3u);
    EXPECT_EQ(differences(fromTape, filesUnder(dir, "fromarchive")), "");

    // -r and -p: the data alone.
    ASSERT_EQ(runUnvorlak(dir, {"-q", "-r", "-d", "raw", "samples.tap", "diamonds*"}).status, 0);
    // The Hobeta header takes 17 bytes, so the data start at offset 17; the length of 6912 fills
    // the file's 27 sectors of 256 bytes exactly.
    EXPECT_TRUE(dir.read("raw/diamonds.C") == fromTape.at("diamonds.$C").substr(17, 6912));
    const RunResult piped = runUnvorlak(dir, {"-p", "samples.tap", "diamonds*"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.out == fromTape.at("diamonds.$C").substr(17, 6912));
}

TEST(UnvorlakTape, ListsAndShowsItsFiles) {
    TempDir dir;
    dir.write("samples.tap", sampleTape());
    const RunResult listed = runUnvorlak(dir, {"-l", "samples.tap"});
    EXPECT_EQ(listed.status, 0);
    // The total is 1 + 27 + 2 = 30 sectors, 372 bytes needing a second one. The columns for the
    // place on a disk and for deleted files stay blank on a tape.
    EXPECT_EQ(listed.out, "Tape: samples.tap: the TR-DOS files it holds\n"
                          "Start Length Sec                File\n"
                          "----- ------ ---        ------- ------------------\n"
                          "   96     96   1                hello.$B\n"
                          "16384   6912  27                diamonds.$C\n"
                          "    0    372   2                samples4.$C\n"
                          "             ---                ------------------\n"
                          "3 files, 30 sectors on a disk\n");

    // A picture and a listing are the same as those of the archive made from the tape.
    ASSERT_EQ(runBinary(vorlakBinary(), dir, {"arc", "samples.tap/*"}).status, 0);
    const RunResult fromArchive = runUnvorlak(dir, {"--show", "-d", "a", "arc"});
    const RunResult fromTape = runUnvorlak(dir, {"--show", "-d", "t", "samples.tap"});
    EXPECT_EQ(fromTape.status, 0) << fromTape.err;
    EXPECT_EQ(fromTape.out, fromArchive.out);
    EXPECT_NE(fromTape.out.find("   10 BORDER 1\n"), std::string::npos) << fromTape.out;
    EXPECT_EQ(dir.read("t/diamonds.png"), dir.read("a/diamonds.png"));

    const RunResult tested = runUnvorlak(dir, {"-t", "samples.tap"});
    EXPECT_EQ(tested.status, 10);
    EXPECT_EQ(tested.err, "\nError: no archive in samples.tap\n");
}

TEST(UnvorlakTape, ADamagedTapeIsNamedAndNothingIsWritten) {
    TempDir dir;
    std::string tape = sampleTape();
    // Flipping one bit is certain to change the byte, whatever its value.
    tape[tape.size() - 1] = static_cast<char>(tape.back() ^ 1); // the last block's checksum
    dir.write("bad.tap", tape);
    const RunResult run = runUnvorlak(dir, {"-d", "out", "bad.tap"});
    EXPECT_EQ(run.status, 1);
    // Only the start of the message is compared; the reason after the colon is left open.
    EXPECT_EQ(run.err.rfind("\nError: damaged tape bad.tap: ", 0), 0u) << run.err;
    EXPECT_EQ(differences(dir.files(), {{"bad.tap", tape}}), "");
}

} // namespace
} // namespace vorlak::test
