/*
 * Builds Spectrum tape images as byte strings from the inside out, and runs command-line tape
 * tools to make and list others. A header or data body gets its flag and checksum in loaderBlock;
 * the result is wrapped either by tapBlock for a .tap, or by one of the tzx block builders, whose
 * blocks tzxTape joins behind the file signature. tapBlockData goes the other way and strips the
 * wrapping of a .tap. The tools run through the shell by way of capture, which hands back their
 * output and status for the callers to check.
 */
#include "support/tape_bytes.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

#include "support/format_bytes.h"

namespace vorlak::test {

namespace {

// Lowest byte first: le(1000, 2) gives E8 03. Bits above width bytes are dropped, and width must
// not exceed 4, the size of the value being shifted.
std::string le(unsigned value, unsigned width) {
    std::string bytes;
    for (unsigned i = 0; i < width; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// Sets status to what pclose returns, a wait status and not the plain exit code: 0 is success, but
// an exit with 1 shows as 256 on Linux. It is -1 when the pipe cannot be opened.
std::string capture(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    // Only after reading to the end: closing earlier could cut off a command that is still
    // writing.
    status = ::pclose(pipe);
    return out;
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::string loaderBlock(std::uint8_t flag, const std::string& body) {
    std::string block = static_cast<char>(flag) + body;
    unsigned char sum = 0;
    // The checksum is the XOR of flag and body, so XOR over the finished block gives 0. Flag FF
    // with body 01 02 ends in FC.
    for (const char c : block) sum ^= static_cast<unsigned char>(c);
    return block + static_cast<char>(sum);
}

// Always 17 bytes: the kind, ten of name (cut or padded with spaces) and three 16-bit fields. The
// flag and checksum are left to loaderBlock.
std::string tapeHeader(unsigned kind, const std::string& name, unsigned dataLength,
                       unsigned parameter1, unsigned parameter2) {
    std::string padded = name.substr(0, 10);
    padded.resize(10, ' ');
    return static_cast<char>(kind) + padded + le(dataLength, 2) + le(parameter1, 2) +
           le(parameter2, 2);
}

std::string tapBlock(const std::string& block) {
    // The length counts flag and checksum too: a 17-byte header makes a 19-byte block, with 13 00
    // in front. It has 16 bits, so a block may have at most 65535 bytes.
    return le(static_cast<unsigned>(block.size()), 2) + block;
}

std::string tzxTape(const std::vector<std::string>& blocks) {
    // The signature is followed by the format version, major 1 and minor 20 (0x14).
    std::string tape = std::string("ZXTape!\x1A", 8) + '\x01' + '\x14';
    for (const std::string& block : blocks) tape += block;
    return tape;
}

std::string tzxStandard(const std::string& block) {
    // Block type 0x10 carries no timings, only the pause in milliseconds and a 16-bit length.
    return '\x10' + le(1000, 2) + le(static_cast<unsigned>(block.size()), 2) + block;
}

// lastBits is the number of bits used in the last byte, 8 for a whole one.
std::string tzxTurbo(const std::string& block, unsigned lastBits) {
    // Pilot, two syncs, zero and one bits, pilot pulses (the ROM's own timings), last bits,
    // pause, 24-bit length.
    return '\x11' + le(2168, 2) + le(667, 2) + le(735, 2) + le(855, 2) + le(1710, 2) + le(3223, 2) +
           static_cast<char>(lastBits) + le(1000, 2) + le(static_cast<unsigned>(block.size()), 3) +
           block;
}

std::string tzxPure(const std::string& block, unsigned lastBits) {
    // Pure data has no pilot or sync pulses, so only the lengths of the zero and one bits are
    // given.
    return '\x14' + le(855, 2) + le(1710, 2) + static_cast<char>(lastBits) + le(1000, 2) +
           le(static_cast<unsigned>(block.size()), 3) + block;
}

std::vector<std::string> tapBlockData(const std::string& tap) {
    std::vector<std::string> data;
    for (std::size_t at = 0; at + 2 <= tap.size();) {
        const std::size_t length = le16(tap, at);
        EXPECT_GE(length, 2u);
        EXPECT_LE(at + 2 + length, tap.size());
        // Skips the two length bytes and the flag, and leaves off the checksum: a block of length
        // 19 yields the 17 bytes of its body.
        data.push_back(tap.substr(at + 3, length - 2));
        at += 2 + length;
    }
    return data;
}

// Returns the first program the shell cannot find, or "" when it finds them all.
std::string missingProgram(const std::vector<std::string>& programs) {
    for (const std::string& program : programs)
        if (std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) != 0)
            return program;
    return "";
}

void runShell(const TempDir& dir, const std::string& command) {
    int status = 0;
    // The braces make 2>&1 cover the whole command, and && keeps it from running in the wrong
    // directory when cd fails.
    const std::string out =
        capture("cd " + quoted(dir.path()) + " && { " + command + "; } 2>&1", status);
    // A failed assertion returns from this function only; the caller carries on.
    ASSERT_EQ(status, 0) << command << "\n" << out;
}

const std::vector<std::string> TapeTools = {"zmakebas", "pasmo", "tapeconv", "tzxlist"};

std::vector<std::string> produceTapes(const TempDir& dir) {
    dir.write("prog.bas", "10 BORDER 1: PAPER 7: CLS\n"
                          "20 FOR i=1 TO 8: PRINT AT i,i;\"tape \";i: NEXT i\n"
                          "30 LET a$=\"done\": PRINT a$\n"
                          "40 GO TO 20\n");
    std::string code = "org 40000\nstart: ld a,2\nout (254),a\nret\n";
    // Each line holds eight bytes, 320 in all. The first one varies, kept to a byte by the
    // remainder: i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 40; ++i) code += "defb " + std::to_string(i * 7 % 256) + ",1,2,3,4,5,6,7\n";
    dir.write("code.asm", code);
    runShell(dir, "zmakebas -a 10 -n helloworld -o prog.tap prog.bas");
    runShell(dir, "pasmo --tap code.asm code.tap");
    runShell(dir, "pasmo --tapbas code.asm loader.tap");
    // A .tap has no file header, so two of them joined make a valid longer one.
    runShell(dir, "cat prog.tap code.tap > both.tap");
    std::vector<std::string> names;
    for (const std::string base : {"prog", "code", "loader", "both"}) {
        runShell(dir, "tapeconv " + base + ".tap " + base + ".tzx");
        names.push_back(base + ".tap");
        names.push_back(base + ".tzx");
    }
    return names;
}

std::vector<ListedBlock> tzxlist(const std::string& path) {
    int status = 0;
    const std::string out = capture("tzxlist " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    std::vector<ListedBlock> blocks;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        unsigned number = 0, id = 0, length = 0;
        // sscanf counts only the converted number, so 1 means that the text up to the number
        // matched.
        if (std::sscanf(line.c_str(), "--= Block #%u =--", &number) == 1) {
            blocks.push_back({});
            blocks.back().number = number;
            continue;
        }
        // Lines before the first block heading belong to no block, and back() needs one to exist.
        if (blocks.empty()) continue;
        ListedBlock& block = blocks.back();
        if (std::sscanf(line.c_str(), "  Block type 0x%x", &id) == 1) {
            block.id = id;
        } else if (line.starts_with("  Raw header: ")) {
            // "03 | 63 6f ... | 06 00 | 00 80 | 00 80": 17 bytes in hex with separators.
            block.header = true;
            // 14 is the length of the "  Raw header: " prefix.
            std::istringstream fields(line.substr(14));
            std::string field;
            while (fields >> field)
                if (field != "|")
                    block.rawHeader += static_cast<char>(std::stoul(field, nullptr, 16));
        } else if (std::sscanf(line.c_str(), "  Datablock length: %u", &length) == 1) {
            block.dataLength = length;
        } else if (line.starts_with("  Checksum: ")) {
            block.checksumPasses = line.ends_with("(PASS)");
        }
    }
    return blocks;
}

} // namespace vorlak::test
