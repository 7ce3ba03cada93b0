// Names that intake derives or passes over: archive volumes, plain files' TR-DOS fields and
// the piece counter.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "archive/entry_header.h"
#include "format/byte_order.h"
#include "intake/plain_naming.h"
#include "intake/volume_name.h"

namespace vorlak {
namespace {

// The rows fix the rule as a dot, a dollar sign and a V in either case, followed by at most one
// more character at the end of the name. That character may be a dot, as in "x.$v.", and the part
// before may be empty, as in ".$V". Without the dot in front, or with two characters after the V,
// the name is not passed over.
TEST(VolumeName, ArchiveExtensionsArePassedOver) {
    const struct {
        const char* name;
        bool passedOver;
    } rows[] = {
        {"OLD.$V", true},    {"OLD.$V1", true},  {"notes.$v", true}, {"notes.$vx", true},
        {"B.$V9", true},     {".$V", true},      {"x.$v.", true},    {"notes.$vxy", false},
        {"notes.$w", false}, {"GAME.$C", false}, {"$V", false},      {"V", false},
        {"", false},         {"a.$Vx.y", false}, {"a$V", false},     {"a.V", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(isArchiveVolumeName(row.name), row.passedOver) << row.name;
    }
}

struct PlainFields {
    std::string name;
    char type;
};

// A typeLetter of 0 leaves the type to be taken from the path; another value overrides it.
PlainFields plainFields(const char* path, std::uint8_t typeLetter = 0) {
    IntakeOptions options;
    options.typeLetter = typeLetter;
    options.startAddress = 0x1234;
    std::array<std::uint8_t, TrdosFieldsSize> header{};
    // Filled with a byte that no row expects, so a name or type field left unwritten shows up as a
    // mismatch instead of passing as zero.
    header.fill(0xEE);
    makePlainHeader(path, options, header.data());
    EXPECT_EQ(readLe16(header.data() + EntryField::Start), 0x1234) << path;
    // The name field has no terminator, so its length of 8 is given and the padding spaces stay
    // part of the compared text.
    return {std::string(reinterpret_cast<const char*>(header.data()), 8),
            static_cast<char>(header[EntryField::Type])};
}

// The name is what follows the last slash, backslash or colon, cut or padded to 8 characters; the
// type is the first character after the last dot in it. So "archive.tar.gz" gives "archive." and
// 'g', while "dir.d/noext" gets the default 'C' because its dot belongs to the directory. An empty
// extension, as in "README.", also gives 'C'.
TEST(PlainNaming, NameAndTypeComeFromTheFileName) {
    const struct {
        const char* path;
        const char* name;
        char type;
    } rows[] = {
        {"FILE", "FILE    ", 'C'},           {"LONGNAME.TXT", "LONGNAME", 'T'},
        {"longname.txt", "longname", 't'},   {"VERYLONGNAME.DAT", "VERYLONG", 'D'},
        {"archive.tar.gz", "archive.", 'g'}, {"README.", "README  ", 'C'},
        {"README", "README  ", 'C'},         {".profile", "        ", 'p'},
        {"GAME.B", "GAME    ", 'B'},         {"dir/sub/x.bin", "x       ", 'b'},
        {"dir.d/noext", "noext   ", 'C'},    {"..\\games\\ELITE.$C", "ELITE   ", '$'},
        {"A:disk.scr", "disk    ", 's'},     {"dir/", "        ", 'C'},
    };
    for (const auto& row : rows) {
        const PlainFields fields = plainFields(row.path);
        EXPECT_EQ(fields.name, row.name) << row.path;
        EXPECT_EQ(fields.type, row.type) << row.path;
    }
}

TEST(PlainNaming, TypeLetterOptionReplacesTheExtension) {
    EXPECT_EQ(plainFields("GAME.B", 'X').type, 'X');
    EXPECT_EQ(plainFields("README", 'b').type, 'b');
}

// The name of piece `piece` (counting from 1) of a file whose first piece is called `name`.
std::string pieceName(const std::string& name, int piece) {
    std::array<std::uint8_t, 8> bytes{};
    // The name must have at most 8 characters, or the copy would run past the array.
    std::copy(name.begin(), name.end(), bytes.begin());
    PieceCounter counter = startPieceCounter(bytes.data());
    // Piece 1 keeps the name unchanged, so piece n takes n - 1 steps, all sharing the one counter
    // started from the first name.
    for (int n = 1; n < piece; ++n) advancePieceName(bytes.data(), counter);
    return std::string(bytes.begin(), bytes.end());
}

// No digit stands for zero, so piece p shows the number p - 1: piece 28 is 27 = 1 * 26 + 1, "AA",
// and piece 704 is 703, one past the 26 + 676 shorter numbers, "AAA". Digits grow leftwards from
// the eighth character, over padding or over the name itself, as in "LONGNaaa".
TEST(PlainNaming, PiecesCountInBijectiveBase26) {
    const struct {
        const char* first;
        int piece;
        const char* name;
    } rows[] = {
        {"FILE    ", 1, "FILE    "},
        {"FILE    ", 2, "FILE   A"},
        {"FILE    ", 3, "FILE   B"},
        {"FILE    ", 4, "FILE   C"},
        {"FILE    ", 27, "FILE   Z"},
        {"FILE    ", 28, "FILE  AA"},
        {"FILE    ", 53, "FILE  AZ"},
        {"FILE    ", 54, "FILE  BA"},
        {"FILE    ", 703, "FILE  ZZ"},
        {"FILE    ", 704, "FILE AAA"},
        {"FILE    ", 18279, "FILE ZZZ"},
        {"FILE    ", 18280, "FILEAAAA"},
        // An upper-case eighth character switches the counter to lower case.
        {"LONGNAME", 2, "LONGNAMa"},
        {"LONGNAME", 27, "LONGNAMz"},
        {"LONGNAME", 28, "LONGNAaa"},
        {"LONGNAME", 704, "LONGNaaa"},
        {"longname", 2, "longnamA"},
        {"longname", 28, "longnaAA"},
        {"        ", 2, "       A"},
        {"archive.", 2, "archiveA"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(pieceName(row.first, row.piece), row.name) << row.first << " #" << row.piece;
    }
}

} // namespace
} // namespace vorlak
