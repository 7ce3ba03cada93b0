#include "intake/input_source.h"

#include <algorithm>
#include <cstring>

namespace vorlak {

std::size_t readInput(InputSource& source, std::uint8_t* destination, std::size_t n) {
    if (source.file != nullptr) return readBytes(*source.file, destination, n);
    // The head and the body read as one run of bytes.
    std::size_t done = 0;
    std::size_t start = 0; // where the part begins in that run
    for (const std::span<const std::uint8_t> part : {source.head, source.body}) {
        const std::size_t end = start + part.size();
        if (source.position < end && done < n) {
            const std::size_t count = std::min(n - done, end - source.position);
            std::memcpy(destination + done, part.data() + (source.position - start), count);
            done += count;
            source.position += count;
        }
        start = end;
    }
    return done;
}

bool rewindInput(InputSource& source) {
    if (source.file != nullptr) return rewindFile(*source.file);
    source.position = 0;
    return true;
}

} // namespace vorlak
