/*
 * Unpacks an entry into the caller's buffer and judges the result by its CRC. Each attempt at one
 * size goes through decodeAs; decodeEntry chooses between the sizes the fields allow. checkEntry
 * keeps the outcome in EntryLearnt, so a later call can skip the work or go straight to the
 * confirmed size.
 */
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
        // memcpy must not get a null pointer, even for zero bytes.
        if (size > 0) std::memcpy(out, data, size);
        break;
    case EntryMethod::Imploded:
        switch (explodeStream(data, fields.packedSize, size, fields.flags, out)) {
        case ExplodeResult::Ok: break;
        case ExplodeResult::Truncated: decoded.check = EntryCheck::StreamEnds; return decoded;
        case ExplodeResult::Overrun: decoded.check = EntryCheck::StreamOverrun; return decoded;
        case ExplodeResult::BadFlags: decoded.check = EntryCheck::BadFlags; return decoded;
        case ExplodeResult::WrongEnd:
            decoded.check = EntryCheck::StreamEndsElsewhere;
            return decoded;
        }
        break;
    default: decoded.check = EntryCheck::BadMethod; return decoded;
    }
    // Reached only with size bytes in out; the early returns above leave crc at 0.
    decoded.crc = crc32(out, size);
    if (decoded.crc != fields.crc) decoded.check = EntryCheck::BadCrc;
    return decoded;
}

} // namespace

DecodedEntry decodeEntry(const EntryFields& fields, const std::uint8_t* data, std::uint8_t* out) {
    const SizeCandidates candidates = unpackedSizes(fields);
    if (candidates.count == 1) return decodeAs(fields, data, candidates.sizes[0], out);
    // The larger size first: when it holds it is taken, and the smaller need not be tried.
    const std::size_t larger = candidates.sizes[1] > candidates.sizes[0] ? 1 : 0;
    const DecodedEntry first = decodeAs(fields, data, candidates.sizes[larger], out);
    // A bad method does not depend on the size, so a second try would fail alike.
    if (first.check == EntryCheck::Ok || first.check == EntryCheck::BadMethod) return first;
    const DecodedEntry second = decodeAs(fields, data, candidates.sizes[1 - larger], out);
    if (second.check == EntryCheck::Ok) return second;
    // Both failed: report sizes[0]. With sizes 300 and 500, larger is 1, so second describes 300.
    // out holds what the last try left, whichever result is returned.
    return larger == 0 ? first : second;
}

DecodedEntry decodeEntryAs(const EntryFields& fields, const std::uint8_t* data, std::uint32_t size,
                           std::uint8_t* out) {
    return decodeAs(fields, data, size, out);
}

DecodedEntry checkEntry(EntryLearnt& learnt, const EntryFields& fields, const std::uint8_t* data,
                        std::uint8_t* out, bool wantData) {
    // Returns without touching out. Past this point a known result is Ok, so its size is the
    // confirmed one.
    if (learnt.decoded && (!wantData || learnt.result.check != EntryCheck::Ok))
        return learnt.result;
    const DecodedEntry result = learnt.decoded ? decodeAs(fields, data, learnt.result.size, out)
                                               : decodeEntry(fields, data, out);
    learnt = {true, result};
    return result;
}

} // namespace vorlak
