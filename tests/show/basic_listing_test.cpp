// BASIC listings against two tools we did not write: zmakebas reads our listing back into the
// very bytes it was made from, and listbasic prints the same text for the same program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "show/basic_listing.h"
#include "support/e2e.h"

namespace vorlak::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

void collect(void* context, const char* text, std::size_t size) {
    static_cast<std::string*>(context)->append(text, size);
}

std::string listing(const Bytes& program, BasicListing* result = nullptr) {
    std::string text;
    const BasicListing listed = listBasic(program, {collect, &text});
    if (result != nullptr) *result = listed;
    return text;
}

// The full path of a tool on PATH, or "" when there is none.
std::string toolPath(const std::string& name) {
    std::string path;
    if (FILE* pipe = ::popen(("command -v " + name + " 2>/dev/null").c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) path += buffer;
        ::pclose(pipe);
    }
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return path;
}

struct Tools {
    std::string zmakebas = toolPath("zmakebas");
    std::string listbasic = toolPath("listbasic");
};

// The program zmakebas makes of text, as a raw file: the lines alone.
Bytes zmakebas(const Tools& tools, const std::string& text) {
    TempDir dir;
    dir.write("in.bas", text);
    const RunResult made = runBinary(tools.zmakebas, dir, {"-r", "-o", "out.raw", "in.bas"});
    EXPECT_EQ(made.status, 0) << made.err;
    const std::string raw = dir.read("out.raw");
    return Bytes(raw.begin(), raw.end());
}

// What listbasic prints for the program zmakebas makes of text, on a tape.
std::string listbasic(const Tools& tools, const std::string& text) {
    TempDir dir;
    dir.write("in.bas", text);
    EXPECT_EQ(runBinary(tools.zmakebas, dir, {"-o", "p.tap", "in.bas"}).status, 0);
    const RunResult listed = runBinary(tools.listbasic, dir, {"p.tap"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return listed.out;
}

Bytes line(unsigned number, const Bytes& body) {
    Bytes bytes;
    bytes.reserve(body.size() + 5);
    bytes.push_back(static_cast<std::uint8_t>(number >> 8)); // the number, high byte first
    bytes.push_back(static_cast<std::uint8_t>(number));
    bytes.push_back(static_cast<std::uint8_t>((body.size() + 1) & 0xFF)); // then the length
    bytes.push_back(static_cast<std::uint8_t>((body.size() + 1) >> 8));
    for (const std::uint8_t byte : body) bytes.push_back(byte);
    bytes.push_back(0x0D);
    return bytes;
}

Bytes text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ZmakebasCase {
    const char* name;
    const char* listing; // what we print, and what zmakebas is given
    bool listbasicAgrees;
};

// Every keyword, numbers of every written form, strings with every character that needs an
// escape, UDGs, block graphics, colour control codes and REM text.
const ZmakebasCase ZmakebasCases[] = {
    {"functions",
     "   10 PRINT RND;INKEY$;PI;FN a(1);POINT (1,2);SCREEN$ (1,2);ATTR (1,2);AT 1,2;TAB 3;CODE "
     "\"a\";VAL \"1\";LEN \"a\"\n"
     "   20 PRINT SIN 1;COS 1;TAN 1;ASN 1;ACS 1;ATN 1;LN 1;EXP 1;INT 1;SQR 1;SGN 1;ABS 1;PEEK 1;"
     "IN 1;USR 1;STR$ 1;CHR$ 65;VAL \"1\"\n",
     true},
    {"operators and statements",
     "   30 IF NOT a OR b AND c<=d AND e>=f AND g<>h THEN PRINT BIN 101\n"
     "   40 FOR i=1 TO 10 STEP 2: NEXT i: DEF FN f(x)=x: CAT \"a\": FORMAT \"b\": MOVE \"a\",\"b\":"
     " ERASE \"a\"\n"
     "   50 OPEN #4,\"s\": CLOSE #4: MERGE \"a\": VERIFY \"a\": BEEP 1,2: CIRCLE 1,2,3: INK 1: "
     "PAPER 2: FLASH 0: BRIGHT 1: INVERSE 0: OVER 1\n"
     "   60 OUT 254,1: LPRINT 1: LLIST : STOP : READ a: DATA 1: RESTORE : NEW : BORDER 1: "
     "CONTINUE : DIM a(2): REM x\n"
     "   70 GO TO 10: GO SUB 20: INPUT a: LOAD \"a\"CODE : LIST : LET a=1: PAUSE 0: POKE 1,2: "
     "PLOT 1,2: RUN : SAVE \"a\" LINE 10\n"
     "   80 RANDOMIZE USR 15619: CLS : DRAW 1,2: CLEAR 32767: RETURN : COPY : PLAY \"a\": "
     "SPECTRUM \n",
     true},
    {"numbers", "   90 PRINT 1.5;0.5;65535;1E10;.5;3e5;1e-5;0.0001;-1;4294967295;1.23456789\n",
     true},
    {"strings, UDGs and block graphics",
     "  100 PRINT "
     "\"a\"\"b`\\*\\\\\";\"\\a\\b\\c\\d\\e\\f\\g\\h\\i\\j\\k\\l\\m\\n\\o\\p\\q\\r\\s\\t\\u\"\n"
     "  110 PRINT \"\\  \\ '\\' \\''\\ .\\ :\\'.\\':\\..\\.:\\: \\:'\\:.\\::\\'.\\.'\"\n",
     true},
    {"colour control codes",
     "  120 PRINT \"\\{16}\\{2}i\\{17}\\{6}p\\{18}\\{1}\\{19}\\{1}\\{20}\\{0}\\{21}\\{1}"
     "\\{22}\\{1}\\{2}\\{23}\\{5}\\{0}x\"\n"
     "  130 PRINT \"\\{16}\\{34}\\{17}\\{92}\"\n  140 REM \\{16}\\{1}x\n",
     false}, // listbasic leaves control codes out
    {"REM keeps keywords as letters",
     "    1 REM PRINT \"x\" : GO TO 1\n 9999 REM \\a \\*  two  spaces\n", true},
};

TEST(BasicListing, ZmakebasReadsOurListingBackAndListbasicAgrees) {
    const Tools tools;
    if (tools.zmakebas.empty() || tools.listbasic.empty())
        GTEST_SKIP() << "zmakebas or listbasic (Debian packages zmakebas, fuse-emulator-utils) "
                        "is not installed";
    for (const ZmakebasCase& c : ZmakebasCases) {
        SCOPED_TRACE(c.name);
        const Bytes program = zmakebas(tools, c.listing);
        ASSERT_FALSE(program.empty());
        EXPECT_EQ(listing(program), c.listing);
        if (c.listbasicAgrees) {
            EXPECT_EQ(listbasic(tools, c.listing), c.listing);
        }
    }
}

struct ByteCase {
    const char* name;
    Bytes program;
    const char* listing;
    bool zmakebasRemakes; // zmakebas turns the listing into program again
};

// Bytes zmakebas never writes but programs hold: keywords inside strings and REM text, the
// 128's SPECTRUM and PLAY as UDGs in strings, control bytes of no colour, spaces stored around
// keywords, a backslash that ends a line, a number whose hidden form is not its text.
const ByteCase ByteCases[] = {
    {"keywords in strings and REM",
     line(10, Bytes{0xF5, '"', 0xF5, 0xA3, 0xA4, 0xA5, '"', ':', 0xEA, 0xEC, 0xA4}),
     "   10 PRINT \"\\{245}\\t\\u\\{165}\": REM \\{236}\\u\n", true},
    {"other control bytes", line(20, Bytes{0xF5, '"', 0x00, 0x06, 0x08, 0x0D, 0x0E, 0x1F, '"'}),
     "   20 PRINT \"\\{0}\\{6}\\{8}\\{13}\\{14}\\{31}\"\n", true},
    {"backslash that ends a line", line(30, Bytes{0xEA, 'a', '\\', 'b', '\\'}),
     "   30 REM a\\\\b\\{92}\n", true},
    {"spaces stored around keywords", line(40, text("x ") + Bytes{0xC6, ' ', ' ', 0xF5}),
     "   40x AND   PRINT \n", false},
    {"hidden number kept out", line(50, Bytes{0xF5, '1', 0x0E, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF}),
     "   50 PRINT 1\n", false},
    // zmakebas reads VAL$ as VAL and '$'.
    {"VAL$", line(45, Bytes{0xF5, 0xAE, '"', '1', '"'}), "   45 PRINT VAL$ \"1\"\n", false},
    {"line numbers past 9999", line(16384, Bytes{0xFB}) + line(65535, Bytes{0xFB}),
     "16384 CLS \n65535 CLS \n", false},
};

TEST(BasicListing, BytesZmakebasNeverWrites) {
    const Tools tools;
    for (const ByteCase& c : ByteCases) {
        SCOPED_TRACE(c.name);
        BasicListing result;
        EXPECT_EQ(listing(c.program, &result), c.listing);
        EXPECT_FALSE(result.cut);
        if (c.zmakebasRemakes && !tools.zmakebas.empty()) {
            EXPECT_EQ(zmakebas(tools, c.listing), c.program);
        }
    }
}

// A tape block: its length, the flag byte, the bytes, and the XOR of flag and bytes.
std::string tapeBlock(std::uint8_t flag, const Bytes& bytes) {
    std::string block(1, static_cast<char>(flag));
    std::uint8_t check = flag;
    for (const std::uint8_t byte : bytes) {
        block += static_cast<char>(byte);
        check ^= byte;
    }
    block += static_cast<char>(check);
    const std::size_t n = block.size();
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)} + block;
}

// A program followed by its variables (a number, a string, a FOR loop's control variable), on a
// tape as a Spectrum saves it: listbasic lists the program alone, as we do.
TEST(BasicListing, VariablesAfterTheProgramAreNoLines) {
    const Tools tools;
    if (tools.listbasic.empty()) GTEST_SKIP() << "listbasic (fuse-emulator-utils) is not installed";
    const Bytes program =
        line(10, Bytes{0xEB, 'i', '=', '1', 0x0E, 0, 0, 1, 0, 0, 0xCC, '2', 0x0E, 0, 0, 2, 0, 0}) +
        line(20, Bytes{0xF3, 'i'});
    const Bytes variables = Bytes{0x61, 0, 0, 5, 0, 0} + Bytes{0x42, 3, 0, 'a', 'b', 'c'} +
                            Bytes{0xE9, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 20, 0, 1} +
                            Bytes{0x80};
    const Bytes data = program + variables;
    const std::size_t n = data.size();
    const Bytes header = Bytes{0, 'p', 'r', 'o', 'g', ' ', ' ', ' ', ' ', ' ', ' '} +
                         Bytes{static_cast<std::uint8_t>(n),
                               static_cast<std::uint8_t>(n >> 8),
                               10,
                               0,
                               static_cast<std::uint8_t>(program.size()),
                               0};
    TempDir dir;
    dir.write("p.tap", tapeBlock(0x00, header) + tapeBlock(0xFF, data));
    const RunResult listed = runBinary(tools.listbasic, dir, {"p.tap"});
    EXPECT_EQ(listed.status, 0) << listed.err;

    HobetaFields fields;
    fields.type = 'B';
    fields.start = static_cast<std::uint16_t>(n);
    fields.length = static_cast<std::uint16_t>(program.size());
    const BasicParts parts = basicParts({fields, data});
    EXPECT_EQ(parts.variables.size(), variables.size());
    const std::string ours = listing(Bytes(parts.program.begin(), parts.program.end()));
    EXPECT_EQ(ours, "   10 FOR i=1 TO 2\n   20 NEXT i\n");
    EXPECT_EQ(listed.out, ours);
}

TEST(BasicListing, CutProgramListedAsFarAsItGoes) {
    const Bytes whole = line(10, Bytes{0xFB}) + line(20, Bytes{0xF5, '"', 'a', 'b', '"'});
    const struct {
        std::size_t size;
        const char* listing;
    } cuts[] = {
        {whole.size() - 3, "   10 CLS \n   20 PRINT \"a\n"}, // inside the last line
        {7, "   10 CLS \n"},                                 // the next line's header cut
        {2, ""},                                             // no whole line header
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.size);
        BasicListing result;
        EXPECT_EQ(listing(Bytes(whole.begin(), whole.begin() + cut.size), &result), cut.listing);
        EXPECT_TRUE(result.cut);
    }
}

// A BASIC file's data: the program (`length` bytes), its variables (up to `start`), then 0x80,
// 0xAA and the autostart line.
TEST(BasicListing, FilePartsProgramVariablesAutostart) {
    const Bytes program = line(10, Bytes{0xFB});
    const Bytes variables = {0x61, 0, 0, 5, 0, 0, 0x80};
    const Bytes data = program + variables + Bytes{0x80, 0xAA, 10, 0};
    const auto fields = [&](std::size_t start, std::size_t length) {
        HobetaFields f;
        f.type = 'B';
        f.start = static_cast<std::uint16_t>(start);
        f.length = static_cast<std::uint16_t>(length);
        return f;
    };
    const std::size_t whole = program.size() + variables.size();

    BasicParts parts = basicParts({fields(whole, program.size()), data});
    EXPECT_EQ(Bytes(parts.program.begin(), parts.program.end()), program);
    EXPECT_EQ(Bytes(parts.variables.begin(), parts.variables.end()), variables);
    EXPECT_TRUE(parts.autostart);
    EXPECT_EQ(parts.autostartLine, 10);
    EXPECT_FALSE(parts.cut);
    EXPECT_EQ(listing(Bytes(parts.program.begin(), parts.program.end())), "   10 CLS \n");

    Bytes noStart = data;
    noStart[whole + 3] = 0x80; // line 32768 and up: no autostart
    parts = basicParts({fields(whole, program.size()), noStart});
    EXPECT_FALSE(parts.autostart);

    parts = basicParts({fields(whole, program.size()), {data.data(), whole - 2}});
    EXPECT_TRUE(parts.cut);
    EXPECT_EQ(parts.program.size(), program.size());
    EXPECT_EQ(parts.variables.size(), variables.size() - 2);
    EXPECT_FALSE(parts.autostart);

    // A program length past the whole: the program is what there is, and the file is cut.
    parts = basicParts({fields(4, 9), data});
    EXPECT_TRUE(parts.cut);
    EXPECT_EQ(parts.program.size(), 4u);
    EXPECT_TRUE(parts.variables.empty());
}

} // namespace
} // namespace vorlak::test
