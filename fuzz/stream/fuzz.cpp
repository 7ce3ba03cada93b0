// The stream reader with an arbitrary stream, unpacked size and flags. Input: the unpacked size
// (16 bits, up to 65280), the flags byte (any value; with bit 6 set the low two bits name the
// mode directly instead), then the stream. The output buffer is exactly the unpacked size, so
// any write past it is caught; the stream is the fuzzer's own buffer, so is any read past it.
#include <cstring>
#include <memory>

#include "common/fuzz_support.h"
#include "explode/explode.h"
#include "format/byte_order.h"

using namespace vorlak;
using fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint32_t unpacked = readLe16(data) % (MaxEntrySize + 1);
    const std::uint8_t flags = data[2];
    const std::uint8_t* stream = data + 3;
    const std::size_t streamSize = size - 3;
    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[unpacked + (unpacked == 0 ? 1 : 0)]);

    ExplodeResult result;
    if (flags & 0x40 && (flags & 3) != 3) {
        result = explodeStreamInMode(stream, streamSize, unpacked,
                                     static_cast<CompressionMode>(flags & 3), out.get());
    } else {
        result = explodeStream(stream, streamSize, unpacked, flags, out.get());
        require((result == ExplodeResult::BadFlags) == (flags > 1), "bad flags are refused");
    }
    require(result == ExplodeResult::Ok || result == ExplodeResult::Truncated ||
                result == ExplodeResult::Overrun || result == ExplodeResult::BadFlags,
            "a defined result");
    // An empty entry needs no stream at all.
    if (unpacked == 0 && flags <= 1) require(result == ExplodeResult::Ok, "empty entry");
    // Bits after the last token are ignored: more stream bytes change nothing once it is Ok.
    if (result == ExplodeResult::Ok && unpacked > 0) {
        std::unique_ptr<std::uint8_t[]> longer(new std::uint8_t[streamSize + 4]);
        std::memcpy(longer.get(), stream, streamSize);
        std::memset(longer.get() + streamSize, 0xFF, 4);
        std::unique_ptr<std::uint8_t[]> again(new std::uint8_t[unpacked]);
        const ExplodeResult second =
            flags & 0x40 && (flags & 3) != 3
                ? explodeStreamInMode(longer.get(), streamSize + 4, unpacked,
                                      static_cast<CompressionMode>(flags & 3), again.get())
                : explodeStream(longer.get(), streamSize + 4, unpacked, flags, again.get());
        require(second == ExplodeResult::Ok && std::memcmp(out.get(), again.get(), unpacked) == 0,
                "trailing bits are ignored");
    }
    return 0;
}
