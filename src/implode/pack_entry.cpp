#include "implode/pack_entry.h"

#include "format/crc32.h"
#include "implode/block_loop.h"
#include "implode/literal_sample.h"

#include <algorithm>

namespace vorlak {

std::uint32_t implodeEntry(Imploder& engine, CompressionMode mode, const std::uint8_t* source,
                           std::uint32_t length, std::uint8_t* destination,
                           std::uint32_t capacity) {
    engine.input = source;
    engine.bytesLeft = length;
    engine.total = length;
    engine.destination = {destination, capacity};
    implodeData(engine, mode);
    return capacity - engine.destination.capacityLeft;
}

PackResult packEntry(Imploder& engine, const std::uint8_t* source, std::uint32_t length,
                     std::uint8_t* destination, std::uint32_t capacity) {
    const std::uint32_t crc = crc32(source, length);
    const std::uint8_t flags = sampleLiterals(source, length);
    // A stream as long as the data is stored instead, so nothing beyond `length` bytes is ever
    // worth delivering; a stream cut there comes out exactly `length` long.
    const std::uint32_t usable = std::min(capacity, length);
    const std::uint32_t delivered =
        implodeEntry(engine, chooseMode(flags, length), source, length, destination, usable);
    if (delivered < usable) {
        return {static_cast<std::uint16_t>(delivered), crc, MethodImploded, flags};
    }
    // Only a caller breaking the contract passes less room than `length`: nothing is written
    // past the room it gave.
    std::copy_n(source, usable, destination);
    return {static_cast<std::uint16_t>(length), crc, MethodStored, flags};
}

} // namespace vorlak
