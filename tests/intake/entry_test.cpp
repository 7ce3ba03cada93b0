// Entries from open files: the console line, the record in the image, a full image, and the
// roll-back of a file that fails halfway.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "archive/hobeta_header.h"
#include "format/byte_order.h"
#include "implode/imploder.h"
#include "intake/add_entry.h"
#include "intake/add_file.h"
#include "intake_rig.h"
#include "support/e2e.h"
#include "support/format_bytes.h"

namespace vorlak {
namespace {

using test::IntakeRig;
using test::noiseBytes;

// GoogleTest builds a new fixture for each test, so the image starts empty every time; within one
// test, entries pile up in the same image.
class EntryTest : public ::testing::Test {
  protected:
    std::unique_ptr<IntakeRig> rig = std::make_unique<IntakeRig>();
    test::TempDir dir;

    std::string write(const std::string& name, const std::string& bytes) {
        dir.write(name, bytes);
        return dir.at(name);
    }
    // Only the bytes below appendPosition count as content, so whatever a roll-back leaves behind
    // beyond it does not show up in the comparisons.
    std::string content() const {
        return std::string(reinterpret_cast<const char*>(rig->image.bytes.data()),
                           rig->image.appendPosition);
    }
};

// name8 must point to at least 8 readable bytes: they are copied as they are, zero bytes included,
// and anything after the eighth is ignored.
std::array<std::uint8_t, TrdosFieldsSize> trdosFields(const char* name8, std::uint8_t type,
                                                      std::uint16_t length) {
    std::array<std::uint8_t, TrdosFieldsSize> fields{};
    std::copy_n(name8, 8, fields.begin());
    fields[EntryField::Type] = type;
    writeLe16(fields.data() + EntryField::Start, 0x8000);
    writeLe16(fields.data() + EntryField::Length, length);
    // Rounds up to whole sectors: 9 bytes give 264 / 256 = 1, 300 bytes give 2, and 0 bytes give
    // 0.
    fields[EntryField::Sectors] = static_cast<std::uint8_t>((length + 255) / 256);
    return fields;
}

// Opens path, runs addEntry for count bytes and returns the console output.
std::string runAddEntry(IntakeRig& rig, const std::string& path,
                        const std::array<std::uint8_t, TrdosFieldsSize>& fields,
                        std::uint32_t count, IntakeStatus expected) {
    File file;
    // A function that returns a value cannot use ASSERT_TRUE, so a failed open is recorded and the
    // run goes on.
    EXPECT_TRUE(openForReading(file, path.c_str()));
    testing::internal::CaptureStdout();
    InputSource source = fileInput(file);
    const IntakeStatus status = addEntry(rig.context, source, fields.data(), count);
    std::string out = testing::internal::GetCapturedStdout();
    closeFile(file);
    // Checked only after the capture has ended, so that a failure message reaches the real console
    // and not the string under test.
    EXPECT_EQ(status, expected);
    return out;
}

TEST_F(EntryTest, ImplodedEntryLineAndRecord) {
    const std::string path = write("abc", "ABCABCABC");
    const std::string out =
        runAddEntry(*rig, path, trdosFields("ELITE   ", 'C', 9), 9, IntakeStatus::Added);
    // 9 bytes pack into 6: the saving is 333 tenths of a percent; one fetch shows 90.
    EXPECT_EQ(out, "  Adding: ELITE    C  imploding %  \b\b90\b\b\b\b (33.3%), done.\n");

    const auto entries = test::parseEntries(content());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "ELITE   ");
    EXPECT_EQ(entries[0].type, 'C');
    EXPECT_EQ(entries[0].start, 0x8000u);
    EXPECT_EQ(entries[0].length, 9u);
    EXPECT_EQ(entries[0].sectors, 1u);
    EXPECT_EQ(entries[0].method, 3u);
    EXPECT_EQ(entries[0].packedSize, 6u);
    // The checksum is taken over the 9 unpacked bytes, not over the 6 packed ones.
    EXPECT_EQ(entries[0].crc, test::entryCrc("ABCABCABC"));
}

TEST_F(EntryTest, StoredAndEmptyEntries) {
    const std::string noise = noiseBytes(300, 7);
    const std::string path = write("noise", noise);
    EXPECT_EQ(runAddEntry(*rig, path, trdosFields("NOISE   ", 'C', 300), 300, IntakeStatus::Added),
              test::storedLine("NOISE   ", 'C', "\b\b99"));

    // Zero bytes: stored, nothing saved, shown as 0.0%.
    EXPECT_EQ(runAddEntry(*rig, path, trdosFields("EMPTY   ", 'C', 0), 0, IntakeStatus::Added),
              test::storedLine("EMPTY   ", 'C', "\b\b00"));
    // Both entries came from the same file; the second asked for none of its 300 bytes, and its
    // record still follows the first as a header without data.
    const auto entries = test::parseEntries(content());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].data, noise);
    EXPECT_EQ(entries[0].method, 0u);
    EXPECT_EQ(entries[1].packedSize, 0u);
    EXPECT_EQ(entries[1].crc, 0xFFFFFFFFu);
}

TEST_F(EntryTest, NameAndTypeBytesAreMadeSafeForTheConsole) {
    const std::string path = write("x", "ABCABCABC");
    // Control bytes and bytes from 128 up become '?'; a zero byte ends the name early.
    const auto fields = trdosFields("\x01\xE9"
                                    "A\x1b\0xyz",
                                    0, 9);
    const std::string out = runAddEntry(*rig, path, fields, 9, IntakeStatus::Added);
    EXPECT_EQ(out.substr(0, 21), "  Adding:     ??A? ? ");
    // The archive keeps the bytes as they were.
    EXPECT_EQ(content().substr(0, 9), std::string("\x01\xE9"
                                                  "A\x1b\0xyz\0",
                                                  9));

    // Byte 0x7f passes through to the entry line unchanged, unlike in the path warnings tested
    // further down, while 0x80 and 0x9b are replaced. Only the first 8 bytes of this literal are
    // used.
    const auto del = trdosFields("\x7f"
                                 "BC\x80\x9b     ",
                                 0x1b, 9);
    EXPECT_EQ(runAddEntry(*rig, path, del, 9, IntakeStatus::Added).substr(0, 21), "  Adding: \x7f"
                                                                                  "BC??    ? ");
}

TEST_F(EntryTest, ShortReadSkipsWithoutALine) {
    const std::string path = write("short", "12345");
    // One byte more is asked for than the file holds. The warning stands alone, with no
    // half-finished Adding line before it, and no header is left in the image.
    EXPECT_EQ(runAddEntry(*rig, path, trdosFields("SHORT   ", 'C', 6), 6, IntakeStatus::Skipped),
              "Warning: read error occured, skipping file\n");
    EXPECT_EQ(rig->image.appendPosition, 0u);
}

TEST_F(EntryTest, FullImage) {
    const std::string path = write("noise", noiseBytes(100, 3));
    const auto fields = trdosFields("NOISE   ", 'C', 100);
    const struct {
        std::uint32_t freeBytes;
        IntakeStatus status;
        std::uint32_t appended; // bytes the image grew by
        const char* lineEnd;
    } rows[] = {
        {122, IntakeStatus::Added, 122, ", done.\n"}, // exactly header and data
        {121, IntakeStatus::ImageFull, 22, "\n"},     // the header fits, the data do not
        {22, IntakeStatus::ImageFull, 22, "\n"},
        {21, IntakeStatus::ImageFull, 0, "\n"}, // not even the header
        {0, IntakeStatus::ImageFull, 0, "\n"},
    };
    for (const auto& row : rows) {
        // Moving the position is enough to make the image look nearly full; the bytes before it
        // need no real content. An entry here takes 22 bytes of header and 100 of stored noise,
        // 122 in all.
        rig->image.appendPosition = ArchiveCapacity - row.freeBytes;
        const std::string out = runAddEntry(*rig, path, fields, 100, row.status);
        // addEntry does not undo a header it has already appended: with 121 bytes free the image
        // still grows by 22. Taking it back is left to the file level, as the next test shows.
        EXPECT_EQ(rig->image.appendPosition, ArchiveCapacity - row.freeBytes + row.appended)
            << row.freeBytes;
        const std::string stored = test::storedLine("NOISE   ", 'C', "\b\b99");
        // The 8 characters cut off are the ending ", done." and its newline, which each row
        // replaces with its own ending.
        EXPECT_EQ(out, stored.substr(0, stored.size() - 8) + row.lineEnd) << row.freeBytes;
    }
}

std::string hobeta(const std::string& data, unsigned sectors) {
    return test::hobetaFile("GAME", 'C', 0, static_cast<unsigned>(data.size()), sectors, data);
}

TEST_F(EntryTest, FileThatDoesNotFitLeavesTheImageAsItWas) {
    const std::string path = write("GAME.$C", hobeta(noiseBytes(1000, 5), 4));
    // The 1021 free bytes are 22 for the header and 999 for data, one short of the 1000 needed.
    rig->image.appendPosition = ArchiveCapacity - 1021; // room for the header, not the data
    testing::internal::CaptureStdout();
    EXPECT_EQ(addFile(rig->context, path.c_str()), IntakeStatus::ImageFull);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rig->image.appendPosition, ArchiveCapacity - 1021);
}

// A plain file that fails in its third of five pieces takes its first two pieces with it.
TEST_F(EntryTest, FailingPieceRemovesTheWholeFile) {
    rig->options.splitSize = 300;
    const std::string before = "earlier entries";
    // With something already in the image, a roll-back to zero would be caught: it has to return
    // to where this file began.
    ASSERT_EQ(
        rig->image.append(reinterpret_cast<const std::uint8_t*>(before.data()), before.size()),
        AppendResult::Appended);

    // Shrunk between the size and the read: the size says 1500 bytes, only 700 are there.
    const std::string path = write("shrunk.bin", noiseBytes(700, 9));
    File file;
    ASSERT_TRUE(openForReading(file, path.c_str()));
    testing::internal::CaptureStdout();
    InputSource source = fileInput(file);
    // The size is passed in directly because addFile takes only a path and leaves no way to state
    // a wrong one. Pieces one and two use 600 of the 700 bytes, and the third finds 100 where it
    // needs 300.
    EXPECT_EQ(addOpenFile(rig->context, source, path.c_str(), 1500), IntakeStatus::Skipped);
    const std::string out = testing::internal::GetCapturedStdout();
    closeFile(file);
    // The lines of the first two pieces stay on the console although their entries are removed.
    // The second piece is told apart by an A in the last place of its 8-character name.
    EXPECT_EQ(out, test::storedLine("shrunk  ", 'b', "\b\b99") +
                       test::storedLine("shrunk A", 'b', "\b\b99") +
                       "Warning: read error occured, skipping file\n");
    EXPECT_EQ(content(), before);

    // The image filling up in the third piece removes the file just the same.
    const std::string whole = write("whole.bin", noiseBytes(1500, 9));
    // Each stored piece takes 22 + 300 = 322 bytes, so two fit and 100 bytes remain: enough for
    // the third header, but not for its data.
    rig->image.appendPosition = ArchiveCapacity - 2 * 322 - 100;
    testing::internal::CaptureStdout();
    EXPECT_EQ(addFile(rig->context, whole.c_str()), IntakeStatus::ImageFull);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rig->image.appendPosition, ArchiveCapacity - 2 * 322 - 100);
}

TEST_F(EntryTest, WarningsShowControlBytesOfThePathAsQuestionMarks) {
    // Bytes 0x01, 0x7f and 0x1b are replaced, but the two bytes of the UTF-8 letter are kept.
    // Without its escape byte, the rest of the terminal sequence prints as ordinary text.
    const std::string missing = dir.at("no\x01such\x7f\xc3\xa9\x1b[2J");
    testing::internal::CaptureStdout();
    EXPECT_EQ(addFile(rig->context, missing.c_str()), IntakeStatus::Skipped);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: can't open file " + dir.path() + "/no?such?\xc3\xa9?[2J\n");

    // The header survives the cut, so the file is still recognised as Hobeta, but 900 bytes cannot
    // hold the 17 of the header and the 1000 of data it declares.
    const std::string corrupt = write("bad\x02.$C", hobeta(noiseBytes(1000, 5), 4).substr(0, 900));
    testing::internal::CaptureStdout();
    EXPECT_EQ(addFile(rig->context, corrupt.c_str()), IntakeStatus::Skipped);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: skipping corrupted Hobeta file " + dir.path() + "/bad?.$C\n");
    EXPECT_EQ(rig->image.appendPosition, 0u);
}

} // namespace
} // namespace vorlak
