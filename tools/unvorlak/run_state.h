// Everything one run of unvorlak owns, once, with a fixed size, and its exit statuses.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "archive/archive_loader.h"
#include "archive/archive_messages.h"
#include "archive/archive_state.h"
#include "archive/hobeta_header.h"
#include "format/stream_format.h"
#include "image/image_builder.h"
#include "name_table.h"
#include "recover/image_source.h"
#include "recover/recovery.h"
#include "recover/source_files.h"
#include "recover/volume_set.h"
#include "show/screen_png.h"

namespace vorlak {

namespace UnvorlakStatus {
constexpr int Done = 0;
// 1 to 6: the ErrorCode of a failed load.
constexpr int NoArchive = 10;
constexpr int NothingMatches = 11;
constexpr int Damaged = 12;
constexpr int WriteFailed = 13;
constexpr int DiskFull = 14;
constexpr int Unusable = -1;  // 255 to the shell
constexpr int PlainDisk = -2; // not returned: the disk image holds files but no archive
} // namespace UnvorlakStatus

// The entries the command line chooses: NAMES (the arguments after the archive and the further
// disks of its series), -x NAMES, and whether their letters match in either case.
struct NameChoice {
    std::span<const char* const> names;
    std::span<const char* const> excluded;
    bool ignoreCase = false;
};

struct UnvorlakRun {
    ArchiveState archive;
    ArchiveFiles files;      // the files the archive was read from
    VolumeSet volumes;       // the archive's files as found
    RecoveryReport recovery; // what was wrong with them, and what was lost
    LoadedImage imageBuffer; // a disk image the archive is read from
    std::array<std::uint8_t, LoaderBufferSize> loaderBuffer{};
    NameChoice choice;                       // what the command line chooses
    NameTable names;                         // the PC name of every entry, by index
    std::array<bool, MaxEntries> selected{}; // the entries NAMES chose, by index
    std::size_t selectedCount = 0;
    // An extracted file: its Hobeta header, then its data in whole sectors.
    std::array<std::uint8_t, HobetaHeaderSize + MaxEntrySize> file{};
    DiskImage disk;
    ShowBuffers show; // --show: a screen's picture and its PNG
    // The data -p writes, gathered until every entry has been checked: room for a full
    // archive's content unpacked at twice its size, beyond which -p decodes twice instead.
    std::array<std::uint8_t, 2 * ArchiveCapacity> pipeHold{};
    MessageBuffer message{}; // the text of an outcome being reported
};

// The unpacked data of an entry go right behind the header's place in the file buffer.
inline std::uint8_t* fileData(UnvorlakRun& run) {
    return run.file.data() + HobetaHeaderSize;
}

} // namespace vorlak
