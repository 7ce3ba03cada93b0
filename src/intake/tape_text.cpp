/*
 * Words the outcome of reading a tape as the tail of a warning line. describeTapeCheck covers a
 * status of the whole tape, describeTapeNote one remark about a block or a pair of files; both
 * pick a sentence by enumerator and fill in its numbers through printed. What expected and found
 * stand for depends on the status or kind, so their order in the sentences varies.
 */
#include "intake/tape_text.h"

#include <cstdio>

namespace vorlak {

namespace {

// Every conversion in pattern must be for an unsigned long long, because all arguments are widened
// to that; unused ones are zero and snprintf ignores them. Text beyond 159 characters is cut.
std::string printed(const char* pattern, unsigned long long a, unsigned long long b = 0,
                    unsigned long long c = 0) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

std::string blockKind(std::uint8_t id) {
    switch (id) {
    case TzxId::StandardSpeed: return "standard data";
    case TzxId::TurboSpeed: return "turbo data";
    case TzxId::PureData: return "pure data";
    case TzxId::PureTone: return "pure tone";
    case TzxId::PulseSequence: return "pulse sequence";
    case TzxId::DirectRecording: return "direct recording";
    case TzxId::C64RomData: return "C64 ROM data";
    case TzxId::C64TurboData: return "C64 turbo data";
    case TzxId::CswRecording: return "CSW recording";
    case TzxId::GeneralizedData: return "generalized data";
    case TzxId::Snapshot: return "snapshot";
    // An id not listed above is shown in hex: 0x0A would read "unknown type 0x0A".
    default: return printed("unknown type 0x%02llX", id);
    }
}

// The header's name in quotes, without its trailing spaces; a zero byte shows as '?' (the
// printing shows the other control bytes so).
std::string quotedName(const TapeHeader& header) {
    // Only the padding at the end goes: inner spaces stay, and a name of nothing but spaces comes
    // out as an empty pair of quotes.
    std::size_t length = TapeNameSize;
    while (length > 0 && header.name[length - 1] == ' ') --length;
    std::string text = "\"";
    for (std::size_t i = 0; i < length; ++i)
        text += header.name[i] == 0 ? '?' : static_cast<char>(header.name[i]);
    return text + "\"";
}

std::string fileOrigin(const TapeFile& file) {
    if (file.headerBlock == NoBlock) return printed("block %llu (headerless data)", file.block);
    return printed("block %llu ", file.headerBlock) + quotedName(file.header);
}

} // namespace

std::string describeTapeCheck(const TapeCheck& check) {
    switch (check.status) {
    case TapeStatus::Valid: return "";
    case TapeStatus::NoSignature: return "no ZXTape! signature";
    case TapeStatus::PastEnd:
        return printed("block %llu runs past the end (%llu bytes, %llu left)", check.block,
                       check.expected, check.found);
    case TapeStatus::BadChecksum:
        // found is the checksum stored on the tape and expected the computed one, so they are
        // passed in the reverse order of the case above.
        return printed("block %llu has a bad checksum (0x%02llX stored, 0x%02llX computed)",
                       check.block, check.found, check.expected);
    case TapeStatus::TooLong:
        return printed("longer than any tape (%llu bytes, at most %llu)", check.found,
                       check.expected);
    }
    return "";
}

std::string describeTapeNote(const TapeCatalogue& catalogue, const TapeNote& note) {
    // This kind concerns two files, looked up by index in catalogue, so it leaves before the block
    // prefix is built. Both files get the same name, so asking for one is enough.
    if (note.kind == TapeNoteKind::SameName) {
        const TapeFile& file = catalogue.files[note.file];
        const TapeFile& other = catalogue.files[note.otherFile];
        char name[TapeFileNameSize];
        tapeFileName(file, name);
        return fileOrigin(file) + " and " + fileOrigin(other) + " both become " + name;
    }
    const std::string skipping =
        printed("skipping block %llu (", note.block) + blockKind(note.id) + "): ";
    switch (note.kind) {
    case TapeNoteKind::NoFileBlock:
    case TapeNoteKind::UnknownBlock: return skipping + "it holds no file";
    case TapeNoteKind::Empty:
        // Only 1 takes the singular; 0 reads "0 bytes".
        return skipping + printed(note.found == 1
                                      ? "%llu byte, too short for a flag and a checksum"
                                      : "%llu bytes, too short for a flag and a checksum",
                                  note.found);
    case TapeNoteKind::PartialLastByte:
        return skipping + printed("not a standard block: its last byte has %llu bits", note.found);
    case TapeNoteKind::BadChecksum:
        return skipping +
               printed("not a standard block: bad checksum (0x%02llX stored, 0x%02llX computed)",
                       note.found, note.expected);
    case TapeNoteKind::UnknownFlag:
        return skipping + printed("flag byte 0x%02llX, neither header nor data", note.found);
    case TapeNoteKind::NotAHeader:
        return skipping + printed("header flag on %llu bytes, not %llu", note.found, note.expected);
    case TapeNoteKind::UnknownHeaderType:
        return skipping + "header " + quotedName(note.header) +
               printed(" of unknown type %llu", note.found);
    case TapeNoteKind::HeaderWithoutData:
        return skipping + "header " + quotedName(note.header) + " with no data block after it";
    case TapeNoteKind::LengthMismatch:
        // expected is the length the header announces: 100 against a block of 90 reads "for 100
        // bytes, the data block after it holds 90".
        return skipping + "header " + quotedName(note.header) +
               printed(" for %llu bytes, the data block after it holds %llu", note.expected,
                       note.found);
    case TapeNoteKind::TooLong:
        return skipping + printed("%llu bytes, more than a TR-DOS file holds (%llu)", note.found,
                                  note.expected);
    // Returned above; named here so that a compiler can still warn about a kind the switch leaves
    // out.
    case TapeNoteKind::SameName: break;
    }
    return "";
}

} // namespace vorlak
