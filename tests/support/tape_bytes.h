// Tapes for tests: blocks built byte by byte independently of the programs' own code, tapes
// made by the real producers (zmakebas, pasmo, tapeconv), and what Debian's tzxlist lists for a
// tape, to hold the readers to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/e2e.h" // TempDir

namespace vorlak::test {

// A block as the ROM loader reads it: flag, body, XOR checksum of both.
std::string loaderBlock(std::uint8_t flag, const std::string& body);

// A header's 17 bytes: kind, name (space-padded to 10), data length, parameters 1 and 2.
std::string tapeHeader(unsigned kind, const std::string& name, unsigned dataLength,
                       unsigned parameter1, unsigned parameter2);

// A .tap block: the 16-bit length, then the block.
std::string tapBlock(const std::string& block);

// A .tzx: "ZXTape!" 0x1A, version 1.20, then the blocks (each with its ID byte).
std::string tzxTape(const std::vector<std::string>& blocks);

// .tzx blocks that carry a loader block: standard speed (ID 0x10), turbo (0x11) and pure data
// (0x14), with the given bits of the last byte sent.
std::string tzxStandard(const std::string& block);
std::string tzxTurbo(const std::string& block, unsigned lastBits = 8);
std::string tzxPure(const std::string& block, unsigned lastBits = 8);

// The data of a .tap's blocks, each without its length, flag and checksum (a test's own parse).
std::vector<std::string> tapBlockData(const std::string& tap);

// The first of the programs that is not installed, or "" when all are.
std::string missingProgram(const std::vector<std::string>& programs);

// Runs command with sh in dir; fails the test, naming it, when it does not end with status 0.
void runShell(const TempDir& dir, const std::string& command);

// The programs produceTapes runs, and tzxlist.
extern const std::vector<std::string> TapeTools;

// Makes tapes in dir with the real producers and returns their names: prog.tap (zmakebas: a
// program named "helloworld", autostart line 10), code.tap (pasmo --tap: CODE at 40000),
// loader.tap (pasmo --tapbas: a BASIC loader, then its CODE), both.tap (prog.tap and code.tap
// joined), and each of them converted to .tzx by tapeconv.
std::vector<std::string> produceTapes(const TempDir& dir);

// What tzxlist prints for one block: its number and type, and for a standard-speed block the
// 17 raw header bytes (header blocks) or the data length (data blocks) and the checksum verdict.
struct ListedBlock {
    std::size_t number = 0;
    unsigned id = 0;
    bool header = false;
    std::string rawHeader; // 17 bytes
    long dataLength = -1;  // data blocks: the "Datablock length"
    bool checksumPasses = false;
};

// tzxlist's listing of the tape at path; fails the test when tzxlist fails.
std::vector<ListedBlock> tzxlist(const std::string& path);

} // namespace vorlak::test
