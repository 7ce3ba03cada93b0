#include "store/tape_file.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vorlak {

TapeLoad loadTapeFile(const char* path, TapeFormat format, LoadedTape& tape) {
    TapeLoad load;
    tape.size = 0;
    tape.catalogue.files.clear();
    tape.catalogue.notes.clear();
    File file;
    // Refusing a file that is no regular one, or one that ends early, sets no errno: 0 then.
    errno = 0;
    if (!openForReading(file, path)) {
        load.error = errno;
        return load;
    }
    std::uint64_t size = 0;
    if (!fileSize(file, size)) {
        load.read = WholeRead::CantSize;
        load.error = errno;
    } else if (size > TapeMaxSize) {
        load.read = WholeRead::TooLong;
        load.check = {TapeStatus::TooLong, 0, TapeMaxSize, size};
    } else {
        const auto n = static_cast<std::size_t>(size);
        if (tape.bytes.size() < n) tape.bytes.resize(n);
        load.read =
            readBytes(file, tape.bytes.data(), n) == n ? WholeRead::Read : WholeRead::CantRead;
        if (load.read == WholeRead::CantRead) load.error = errno;
    }
    closeFile(file);
    if (load.read == WholeRead::Read) {
        const char* slash = std::strrchr(path, '/');
        const std::string_view name = slash != nullptr ? slash + 1 : path;
        tape.size = static_cast<std::size_t>(size);
        load.check = readTape(tape.content(), format, name, tape.catalogue);
    }
    return load;
}

} // namespace vorlak
