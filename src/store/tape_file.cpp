/*
 * Reads a tape image whole into a reusable buffer and lists the files found in it.
 */
#include "store/tape_file.h"

#include <cstring>
#include <string_view>

namespace vorlak {

TapeLoad loadTapeFile(const char* path, TapeFormat format, LoadedTape& tape) {
    // The previous tape's size and lists go first, because a failed read returns without setting
    // them again.
    tape.size = 0;
    tape.catalogue.files.clear();
    tape.catalogue.notes.clear();
    const WholeFile whole = readWholeFile(path, tape.bytes, TapeMaxSize);
    TapeLoad load{whole.outcome, whole.error, {}};
    if (whole.outcome == WholeRead::TooLong) {
        load.check = {TapeStatus::TooLong, 0, TapeMaxSize, whole.size};
    } else if (whole.outcome == WholeRead::Read) {
        // "tapes/demo.tap" gives "demo.tap"; a path without a slash is used whole.
        const char* slash = std::strrchr(path, '/');
        const std::string_view name = slash != nullptr ? slash + 1 : path;
        tape.size = static_cast<std::size_t>(whole.size);
        load.check = readTape(tape.content(), format, name, tape.catalogue);
    }
    return load;
}

} // namespace vorlak
