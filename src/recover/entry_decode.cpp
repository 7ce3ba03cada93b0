#include "recover/entry_decode.h"

#include <cstring>

#include "explode/explode.h"
#include "format/crc32.h"
#include "format/stream_format.h"

namespace vorlak {

namespace {

DecodedEntry decodeAs(const EntryFields& fields, const std::uint8_t* data, std::uint32_t size,
                      std::uint8_t* out) {
    DecodedEntry decoded{EntryCheck::Ok, size, 0};
    switch (static_cast<EntryMethod>(fields.method)) {
    case EntryMethod::Stored:
        if (fields.packedSize != size) {
            decoded.check = EntryCheck::SizeMismatch;
            return decoded;
        }
        if (size > 0) std::memcpy(out, data, size);
        break;
    case EntryMethod::Imploded:
        switch (explodeStream(data, fields.packedSize, size, fields.flags, out)) {
        case ExplodeResult::Ok: break;
        case ExplodeResult::Truncated: decoded.check = EntryCheck::StreamEnds; return decoded;
        case ExplodeResult::Overrun: decoded.check = EntryCheck::StreamOverrun; return decoded;
        case ExplodeResult::BadFlags: decoded.check = EntryCheck::BadFlags; return decoded;
        }
        break;
    default: decoded.check = EntryCheck::BadMethod; return decoded;
    }
    decoded.crc = crc32(out, size);
    if (decoded.crc != fields.crc) decoded.check = EntryCheck::BadCrc;
    return decoded;
}

} // namespace

DecodedEntry decodeEntry(const EntryFields& fields, const std::uint8_t* data, std::uint8_t* out) {
    const SizeCandidates candidates = unpackedSizes(fields);
    const DecodedEntry first = decodeAs(fields, data, candidates.sizes[0], out);
    if (first.check == EntryCheck::Ok || first.check == EntryCheck::BadMethod) return first;
    for (std::size_t i = 1; i < candidates.count; ++i) {
        const DecodedEntry other = decodeAs(fields, data, candidates.sizes[i], out);
        if (other.check == EntryCheck::Ok) return other;
    }
    return first;
}

} // namespace vorlak
