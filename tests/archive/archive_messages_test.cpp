// The texts the programs print for what loading and writing an archive came to.
#include "archive/archive_messages.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace vorlak {
namespace {

// A byte that can't be shown becomes a question mark, so the name keeps its width of 8: 0x01,
// 0xE9, 0x1F and 0x00 are replaced, while 0x7F passes through unchanged. The zero byte must be
// replaced too, or the C string would end inside the name and lose the closing line breaks.
TEST(ArchiveMessages, SearchingLineShowsBytesOutsidePrintableAsciiAsQuestionMarks) {
    MessageBuffer text;
    const InternalName plain = {'G', 'A', 'M', 'E', 'S', ' ', ' ', ' '};
    EXPECT_STREQ(searchingMessage(plain, text), "\nSearching Vorlak archive: GAMES   \n\n");
    const InternalName odd = {'A', 0x01, 'B', 0xE9, 'C', 0x7F, 0x1F, 0x00};
    EXPECT_EQ(std::string(searchingMessage(odd, text)),
              "\nSearching Vorlak archive: A?B?C\x7F??\n\n"); // always 8 characters
}

TEST(ArchiveMessages, LoadErrorsNameTheVolumeWhereTheMessageHasAPlace) {
    // Every case is handed the same volume name, but the texts for UnexpectedEnd and TooLong have
    // no place for it and must come out without it.
    const struct {
        ErrorCode code;
        const char* text;
    } cases[] = {
        {ErrorCode::CantOpenArchive, "\nError: can't open archive dir/B.$V0\n"},
        {ErrorCode::InvalidHobeta, "\nError: invalid Hobeta file dir/B.$V0\n"},
        {ErrorCode::UnexpectedEnd, "\nError: unexpected archive end\n"},
        {ErrorCode::MissingVolume, "\nError: probably missing volume dir/B.$V0\n"},
        {ErrorCode::TooLong, "\nError: too long archive (10 volumes max!)\n"},
        {ErrorCode::NotVorlak, "\nError: dir/B.$V0 isn't a Vorlak archive!\n"},
    };
    MessageBuffer text;
    for (const auto& c : cases) {
        EXPECT_STREQ(loadErrorMessage(c.code, "dir/B.$V0", text), c.text);
    }
}

TEST(ArchiveMessages, WriteFailuresOfEachKind) {
    WriteResult failed;
    std::strcpy(failed.volume.data(), "out/W.$V3");
    MessageBuffer text;
    failed.outcome = WriteOutcome::CantCreate;
    EXPECT_STREQ(writeFailureMessage(failed, text),
                 "\nFatal Error: Can't create/update out/W.$V3\n");
    // Only the outcome changes here; the volume name copied in above is used again.
    failed.outcome = WriteOutcome::WriteError;
    EXPECT_STREQ(writeFailureMessage(failed, text),
                 "\nFatal Error writing out/W.$V3 (disk is fool?)\n");
}

TEST(ArchiveMessages, LongestVolumeNameIsShownWhole) {
    WriteResult failed{WriteOutcome::WriteError};
    const std::string name(MaxPathLength, 'n');
    // The extra byte is the terminating zero, so the volume array must have room for MaxPathLength
    // + 1 characters.
    std::memcpy(failed.volume.data(), name.data(), name.size() + 1);
    MessageBuffer text;
    // This text puts 38 characters around the name and the one below 33, so the buffer needs at
    // least MaxPathLength + 39 bytes, counting the terminating zero.
    EXPECT_EQ(std::string(writeFailureMessage(failed, text)),
              "\nFatal Error writing " + name + " (disk is fool?)\n");
    EXPECT_EQ(std::string(loadErrorMessage(ErrorCode::NotVorlak, name.c_str(), text)),
              "\nError: " + name + " isn't a Vorlak archive!\n");
}

} // namespace
} // namespace vorlak
