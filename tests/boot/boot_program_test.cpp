// The BASIC tokeniser and the boot program against tools we did not write: Debian's zmakebas
// turns the same text into the same program bytes, and listbasic (fuse-emulator-utils) lists
// the program vorlak writes as the loader it is meant to be.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boot/basic_program.h"
#include "boot/boot_files.h"
#include "support/e2e.h"

namespace vorlak::test {
namespace {

// Exit status 0 from `command -v` means the shell found the tool. Callers turn a false into a
// skip, so a machine without these packages does not fail the tests.
bool haveTool(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Building the string with r.size drops the unused rest of the buffer and keeps zero bytes, which
// tokenised lines contain, from ending it early.
std::string tokenised(const std::string& text, BasicOutcome expected = BasicOutcome::Done) {
    std::vector<std::uint8_t> out(4096);
    const BasicResult r = tokeniseBasic(text, out);
    EXPECT_EQ(r.outcome, expected) << text;
    return {reinterpret_cast<const char*>(out.data()), r.size};
}

// zmakebas's headerless program for text.
std::string zmakebas(const std::string& text) {
    TempDir dir;
    dir.write("in.bas", text);
    const std::string command =
        "cd '" + dir.path() + "' && zmakebas -r -o out.raw in.bas >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << text;
    return dir.read("out.raw");
}

std::string bootText() {
    std::array<char, BootProgramTextSize> text{};
    const std::size_t n = writeBootProgramText(text);
    return {text.data(), n};
}

// An autostart trailer follows the program in its sectors. Cutting at the catalogue length leaves
// just the BASIC lines, the part that listbasic is given.
std::string programOf(const BootFiles& files) {
    return {reinterpret_cast<const char*>(files.programSectors.data()), files.program.length};
}

TEST(BasicTokens, SameBytesAsZmakebas) {
    if (!haveTool("zmakebas")) GTEST_SKIP() << "zmakebas (Debian package zmakebas) is missing";
    const std::vector<std::string> texts = {
        bootText(),
        // Keywords written with and without their inner spaces, in any case, the two-character
        // operators, a keyword that only begins a longer name, numbers at the edges.
        "5 go to 10: GOSUB 20: go  sub 30\n10 IF a<>b OR a<=0 AND b>=65535 THEN RETURN\n",
        "20 LET top=1: LET n1=2: FOR i=0 TO 9 STEP 3: NEXT i\n"
        "30 PRINT AT 1,2;INK 7;CHR$ 65;STR$ (PI);INKEY$;SCREEN$ (0,0)\n",
        // Strings and REM text keep their spaces and keywords; escapes and the pound sign.
        "40 PRINT \"print  goto \\{65}\\{0x42}\\\\`\": REM  go to 10 : PRINT \\{0xef}\n",
        "# a comment line\n\n9999 OPEN #3: CLOSE #3: RANDOMIZE USR 15619: REM :\\{0xef}\"x\"\n",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(tokenised(text), zmakebas(text)) << text;
    }
}

TEST(BasicTokens, RefusesWhatItCannotStoreFaithfully) {
    struct Case {
        const char* text;
        BasicOutcome outcome;
        std::size_t line;
    };
    const Case cases[] = {
        {"10 PRINT 1.5\n", BasicOutcome::Unsupported, 1},
        {"10 PRINT .5\n", BasicOutcome::Unsupported, 1},
        {"10 PRINT 1E3\n", BasicOutcome::Unsupported, 1},
        {"10 PRINT 65536\n", BasicOutcome::Unsupported, 1},
        {"10 LET a=BIN 101\n", BasicOutcome::Unsupported, 1},
        {"10 DEF FN f(x)=x\n", BasicOutcome::Unsupported, 1},
        {"10 PRINT \"\\a\"\n", BasicOutcome::Unsupported, 1},
        {"10 PRINT \"\\{256}\"\n", BasicOutcome::Unsupported, 1},
        {"10 PRINT \\\n", BasicOutcome::Unsupported, 1},
        {"10 PRINT \"open\n", BasicOutcome::Unclosed, 1},
        {"10 CLS\nPRINT 1\n", BasicOutcome::NoLineNumber, 2},
        {"0 CLS\n", BasicOutcome::NoLineNumber, 1},
        {"10000 CLS\n", BasicOutcome::NoLineNumber, 1},
    };
    std::vector<std::uint8_t> out(256);
    for (const Case& c : cases) {
        const BasicResult r = tokeniseBasic(c.text, out);
        EXPECT_EQ(r.outcome, c.outcome) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
    }
    // A program longer than the output is refused, and nothing is written past it.
    std::vector<std::uint8_t> small(12, 0xEE);
    // This line needs 14 bytes: two for its number, two for its length, one for the PRINT token,
    // eight for the quoted text and one for the line end. Only 8 of the 12 are offered, so
    // small[8], the first byte beyond the span, must keep its 0xEE.
    EXPECT_EQ(tokeniseBasic("10 PRINT \"abcdef\"\n", std::span(small).first(8)).outcome,
              BasicOutcome::TooLong);
    EXPECT_EQ(small[8], 0xEE);
}

// The .tap form of a BASIC program (header and data blocks), which listbasic reads.
std::string tapOf(const std::string& program, unsigned autostart) {
    // The length goes first, low byte leading, and counts the flag and the checksum as well as the
    // bytes: the 17-byte header gives n = 19, stored as 0x13 0x00. The checksum is the XOR of the
    // flag and the bytes.
    auto block = [](char flag, const std::string& bytes) {
        std::string body = flag + bytes;
        char sum = 0;
        for (const char c : body) sum ^= c;
        body += sum;
        const std::size_t n = body.size();
        return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + body;
    };
    // Type 0 marks a BASIC program, and the name is padded to ten characters. The zero is built
    // with a count because a plain "\0" literal would convert to an empty string.
    std::string header = std::string(1, '\0') + "boot      ";
    // In order: data length, autostart line, and the offset where variables begin, equal to the
    // length because there are none.
    for (const unsigned v : {unsigned(program.size()), autostart, unsigned(program.size())}) {
        header += static_cast<char>(v & 0xFF);
        header += static_cast<char>(v >> 8);
    }
    return block('\0', header) + block('\xFF', program);
}

TEST(BootProgram, ListsAsTheLoaderWithItsTrailer) {
    BootFiles files;
    ASSERT_TRUE(makeBootFiles(files));
    const std::string program = programOf(files);
    EXPECT_EQ(files.program.type, 'B');
    EXPECT_EQ(files.program.start, program.size()); // no variables
    // The 4 is the trailer, and adding 255 rounds up: 252 program bytes still fit one sector, 253
    // need two.
    EXPECT_EQ(files.program.sectors, (program.size() + 4 + 255) / 256);
    // 0x80 0xAA introduce the autostart line, stored low byte first: 0x0A 0x00 is 10, the first
    // line of the program. The length 4 is given because the text ends in a zero byte.
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(files.programSectors.data()) + program.size(), 4),
        std::string("\x80\xAA\x0A\x00", 4));
    EXPECT_TRUE(isOurBootProgram(files.programSectors));

    // Skipping only at this point lets the checks on the catalogue entry, the trailer and the mark
    // run without listbasic.
    if (!haveTool("listbasic")) GTEST_SKIP() << "listbasic (fuse-emulator-utils) is missing";
    TempDir dir;
    dir.write("boot.tap", tapOf(program, 10));
    FILE* pipe = popen(("listbasic '" + dir.at("boot.tap") + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(listing,
              "   10 REM vorlak boot\n"
              "   20 CLEAR 40959\n"
              "   30 RANDOMIZE USR 15619: REM : LOAD \"unvorlak\"CODE \n"
              "   40 LET n=USR 57350: LET r=PEEK 57353\n"
              "   50 IF r=0 THEN PRINT \"Files written: \";n: STOP \n"
              "   60 IF r=1 THEN PRINT \"Disk full. Files written: \";n: STOP \n"
              "   70 IF r=2 THEN PRINT \"A damaged entry was skipped.\": PRINT \"Files written: "
              "\";n: STOP \n"
              "   80 IF r=3 THEN PRINT \"No archive on this disk\": STOP \n"
              "   90 PRINT \"Unpacker error \";r\n");
}

TEST(BootProgram, CodeFileIsTheUnpacker) {
    BootFiles files;
    ASSERT_TRUE(makeBootFiles(files));
    const std::span<const std::uint8_t> code = unpackerCode();
    EXPECT_EQ(files.code.type, 'C');
    EXPECT_EQ(files.code.start, kUnpackerStart);
    EXPECT_EQ(files.code.length, code.size());
    // No trailer is added here, unlike in the BASIC file, so only the code itself is rounded up to
    // whole sectors.
    EXPECT_EQ(files.code.sectors, (code.size() + 255) / 256);
    EXPECT_TRUE(std::equal(code.begin(), code.end(), files.codeSectors.begin()));
    EXPECT_TRUE(std::all_of(files.codeSectors.begin() + static_cast<std::ptrdiff_t>(code.size()),
                            files.codeSectors.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(BootProgram, RecognisesOnlyItsOwnMark) {
    // Another line number, text after the mark and a second line must not matter: what counts is a
    // first line whose first statement is a REM beginning with the mark. The CLS row below breaks
    // just that.
    const std::string ours = tokenised("1 REM vorlak boot 2\n20 RUN\n");
    const std::string cases[] = {
        tokenised("10 REM vorlak\n"),       // the mark cut short
        tokenised("10 REM Vorlak boot\n"),  // the mark in another case
        tokenised("10 REM  vorlak boot\n"), // kept as typed: a second space
        tokenised("10 CLS: REM vorlak boot\n"),
        tokenised("10 RANDOMIZE USR 15619: REM : RUN \"x\"\n"),
        "",
    };
    // The span points into the string it is given, so that string has to outlive the check, as
    // ours and the entries of cases do.
    auto bytes = [](const std::string& s) {
        return std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_TRUE(isOurBootProgram(bytes(ours)));
    for (const std::string& other : cases) EXPECT_FALSE(isOurBootProgram(bytes(other)));
}

} // namespace
} // namespace vorlak::test
