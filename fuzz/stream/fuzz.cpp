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
                result == ExplodeResult::Overrun || result == ExplodeResult::BadFlags ||
                result == ExplodeResult::WrongEnd,
            "a defined result");
    // An empty entry needs no stream at all, and has none.
    if (unpacked == 0 && flags <= 1)
        require((result == ExplodeResult::Ok) == (streamSize == 0), "empty entry");
    const bool direct = (flags & 0x40) != 0 && (flags & 3) != 3;
    const auto readAgain = [&](const std::uint8_t* bytes, std::size_t n, StreamEnd end,
                               std::uint8_t* into) {
        return direct ? explodeStreamInMode(bytes, n, unpacked,
                                            static_cast<CompressionMode>(flags & 3), into, end)
                      : explodeStream(bytes, n, unpacked, flags, into, end);
    };
    // Read without its end checked, a stream gives the same data; the end check only refuses.
    std::unique_ptr<std::uint8_t[]> again(new std::uint8_t[unpacked + 1]);
    if (result == ExplodeResult::Ok || result == ExplodeResult::WrongEnd) {
        require(readAgain(stream, streamSize, StreamEnd::Ignored, again.get()) ==
                        ExplodeResult::Ok &&
                    std::memcmp(out.get(), again.get(), unpacked) == 0,
                "the end check changes no data");
    }
    // A stream that ends exactly no longer does with more bytes behind it.
    if (result == ExplodeResult::Ok) {
        std::unique_ptr<std::uint8_t[]> longer(new std::uint8_t[streamSize + 4]);
        if (streamSize > 0) std::memcpy(longer.get(), stream, streamSize);
        std::memset(longer.get() + streamSize, 0, 4);
        require(readAgain(longer.get(), streamSize + 1, StreamEnd::Exact, again.get()) ==
                    ExplodeResult::WrongEnd,
                "a byte behind the end is refused");
        require(readAgain(longer.get(), streamSize + 4, StreamEnd::Ignored, again.get()) ==
                        ExplodeResult::Ok &&
                    std::memcmp(out.get(), again.get(), unpacked) == 0,
                "trailing bits are ignored when asked");
    }
    return 0;
}
