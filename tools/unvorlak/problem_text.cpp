/*
 * Words the problems of reading an archive, one line of text for each. problemText picks a format
 * by kind and fills it from two file names, an entry name and two numbers whose meaning changes
 * with the kind. For a disk that can't be read it adds the reason worded by imageTroubleText. Both
 * return fixed-size arrays by value, without a newline, and text that doesn't fit is cut.
 */
#include "problem_text.h"

#include <cstdarg>
#include <cstdio>

#include "pc_name.h"
#include "platform/reason.h"

namespace vorlak {

namespace {

[[gnu::format(printf, 2, 3)]] void put(ProblemLine& line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(line.data(), line.size(), format, args);
    va_end(args);
}

// The state arrives as one of a problem's plain numbers, hence the cast; a value outside the
// enumeration also reads as "not found".
const char* nextVolumeText(std::uint64_t state) {
    switch (static_cast<NextVolume>(state)) {
    case NextVolume::Unusable: return "unusable";
    case NextVolume::Unreadable: return "unreadable";
    case NextVolume::Missing: return "missing";
    case NextVolume::NotFound: break;
    }
    return "not found";
}

} // namespace

// The result is made to follow "can't be read" directly, so the texts worded here bring their own
// ": ". It stays empty for Unnamed, which gives "X can't be read: its volumes are lost".
TroubleText imageTroubleText(const ImageTrouble& trouble) {
    TroubleText text{};
    const ImageLoad& load = trouble.load;
    switch (trouble.kind) {
    case ImageTroubleKind::Unnamed: break;
    case ImageTroubleKind::NoImageFile:
        std::snprintf(text.data(), text.size(), ": no such image file");
        break;
    case ImageTroubleKind::Load:
        switch (load.read) {
        case WholeRead::Read: {
            std::array<char, 160> check{};
            describeImageCheck(load.check, check);
            std::snprintf(text.data(), text.size(), ": %s", check.data());
            break;
        }
        case WholeRead::CantOpen:
        case WholeRead::CantSize:
        case WholeRead::CantRead:
            // No ": " is added here, unlike in the other cases. What reasonSuffix returns lives
            // until the end of the statement, long enough for the copy.
            std::snprintf(text.data(), text.size(), "%s", reasonSuffix(load.error).data());
            break;
        case WholeRead::TooLong:
            std::snprintf(text.data(), text.size(), ": longer than any disk image");
            break;
        }
        break;
    }
    return text;
}

ProblemLine problemText(const Problem& problem) {
    ProblemLine line{};
    const char* file = problem.file.data();
    const char* other = problem.other.data();
    // Widened to the type that %llu expects, whatever the width of the stored numbers.
    const auto a = static_cast<unsigned long long>(problem.n[0]);
    const auto b = static_cast<unsigned long long>(problem.n[1]);
    // Made for every kind, before it is known whether the text uses it.
    const PcName entry = hobetaFileName(problem.entry);
    switch (problem.kind) {
    case ProblemKind::Unreadable: put(line, "%s can't be read", file); break;
    case ProblemKind::TooShort:
        put(line, "%s is too short for a volume: %llu bytes", file, a);
        break;
    case ProblemKind::HeaderChecksum:
        put(line, "%s: header checksum is %04llX, should be %04llX", file, a, b);
        break;
    case ProblemKind::SizeField:
        put(line, "%s: size field %llu is no whole number of sectors; %llu sectors read", file, a,
            b);
        break;
    case ProblemKind::BytesAfterData:
        put(line, "%s: %llu byte%s after the last sector, ignored", file, a, a == 1 ? "" : "s");
        break;
    case ProblemKind::CutShort:
        put(line, "%s: cut short: %llu of %llu data bytes present", file, a, b);
        break;
    case ProblemKind::LengthField:
        put(line, "%s: length field %llu does not fit %llu sectors; read to the last sector", file,
            a, b);
        break;
    // The first number is a choice here, not a quantity: 0 names the short mark at bytes 8 to 10,
    // anything else the long one from byte 0. Both formats take just the file.
    case ProblemKind::NoMark:
        put(line,
            a == 0 ? "%s: no archive mark (\"VRK\" at header bytes 8 to 10)"
                   : "%s: no archive mark (\"********VRK\" at header bytes 0 to 10)",
            file);
        break;
    // The first number is the offset and the second the bytes skipped; SearchCut and BytesSkipped
    // below have them the other way round.
    case ProblemKind::DamagedHeader:
        put(line, "%s: lost: its entry header at offset %llu of %s is damaged; %llu bytes skipped",
            entry.data(), a, file, b);
        break;
    case ProblemKind::SearchCut:
        put(line,
            "%s: %llu bytes at offset %llu searched in part only: too many entry headers in "
            "them lead nowhere",
            file, a, b);
        break;
    case ProblemKind::BytesSkipped:
        put(line, "%s: %llu bytes at offset %llu skipped: no whole entry in them", file, a, b);
        break;
    // The second number is a NextVolume state: 3 and Missing give "it continues into volume 3,
    // which is missing".
    case ProblemKind::ContinuesIntoVolume:
        put(line, "%s: lost: it continues into volume %llu, which is %s", entry.data(), a,
            nextVolumeText(problem.n[1]));
        break;
    case ProblemKind::ContentEndsInside:
        put(line, "%s: lost: the content of %s ends inside it", entry.data(), file);
        break;
    case ProblemKind::VolumeMissing: put(line, "volume %llu is missing: no %s", a, file); break;
    case ProblemKind::VolumesMissing:
        put(line, "volumes %llu to %llu are missing: no %s to %s", a, b, file, other);
        break;
    case ProblemKind::FilesBehind:
        put(line, "%s ends the archive (length %llu): %s and later files not read", file, a, other);
        break;
    // The second number only tells whether the entry has a name to show; when it is 0, the text
    // says "an entry header" instead.
    case ProblemKind::LengthRunsOn:
        put(line, "%s: length field %llu, yet %s runs on past it; read as %u", file, a,
            b != 0 ? entry.data() : "an entry header", static_cast<unsigned>(VolumeCapacity));
        break;
    case ProblemKind::OutOfOrder:
        put(line, "%s follows %s: the volumes are out of order; read in this order", file, other);
        break;
    case ProblemKind::TooManyEntries:
        put(line, "too many entries to hold; the rest is left out");
        break;
    case ProblemKind::EntryInside:
        put(line, "%s: damaged: an entry found at offset %llu of %s lies inside it", entry.data(),
            a, file);
        break;
    // The number is that of the volume looked for and not found, not that of the full one.
    case ProblemKind::FullLastVolume:
        put(line, "%s is full: possibly incomplete: no volume %llu found", file, a);
        break;
    // The braces confine the array to this case; without them the later labels would jump past its
    // initialization, which C++ does not allow.
    case ProblemKind::ImageChecksum: {
        std::array<char, 160> text{};
        describeImageCheck(problem.check, text);
        put(line, "%s: %s", file, text.data());
        break;
    }
    // The reason goes between the two halves of the sentence, as in "X can't be read: no such
    // image file: its volumes are lost".
    case ProblemKind::DiskLost:
        put(line, "%s can't be read%s: its volumes are lost", file,
            imageTroubleText(problem.trouble).data());
        break;
    case ProblemKind::DiskLostNumbered:
        put(line, "%s can't be read%s: its volumes are lost (numbered here as volume %llu)", file,
            imageTroubleText(problem.trouble).data(), a);
        break;
    case ProblemKind::BeginsLater:
        put(line,
            "volume 0 is missing: %s begins with later volumes of a series (numbered here from 1)",
            file);
        break;
    case ProblemKind::PastVolume9: put(line, "%s: volumes past volume 9 not read", file); break;
    // An empty second name is replaced by "the series", so the sentence still has an object.
    case ProblemKind::NoVolumeOfSeries:
        put(line, "%s holds no volume of %s", file, other[0] != '\0' ? other : "the series");
        break;
    }
    return line;
}

} // namespace vorlak
