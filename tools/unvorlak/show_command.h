// unvorlak --show: screens become PNG pictures (NAME.png, in -d DIR or the current directory,
// under extraction's rules for existing files) and BASIC programs their listings on standard
// output. Whatever holds the files (an archive's entries, a disk image's catalogue) walks them
// and hands each one to showFile.
#pragma once

#include <cstddef>
#include <span>

#include "options.h"
#include "platform/directory.h"
#include "platform/file_identity.h"
#include "run_state.h"
#include "show/trdos_file.h"

namespace vorlak {

struct ShowTarget {
    const UnvorlakOptions* options = nullptr;
    std::span<const FileIdentity> keep; // files never to write over: those being read
    Directory directory;
    bool directoryOpen = false;
    bool directoryFailed = false;
    std::size_t shown = 0;
    int status = UnvorlakStatus::Done;
    ShowBuffers* buffers = nullptr; // the run's: a picture and its PNG
};

// A target for options, writing over none of the run's files being read.
[[nodiscard]] ShowTarget makeShowTarget(UnvorlakRun& run, const UnvorlakOptions& options);

// Shows file, named pcName (its Hobeta file name, "SCREEN.$C") in messages. A file that is
// neither a screen nor a BASIC program is passed over, with a warning when NAMES chose it.
void showFile(ShowTarget& target, const TrdosFile& file, const char* pcName);

// Closes what showing opened and returns the status: 11 when nothing could be shown.
[[nodiscard]] int finishShow(ShowTarget& target);

} // namespace vorlak
