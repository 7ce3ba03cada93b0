// Showing arbitrary TR-DOS files. Input: byte 0 picks the type (bit 0: BASIC, else CODE) and,
// for CODE, the size (bit 1: a 6144-byte bitmap, else a 6912-byte screen); bytes 1-4 are the
// start and length fields of a BASIC file; the rest is the file's data.
#include <cstring>
#include <string>
#include <vector>

#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "show/basic_listing.h"
#include "show/screen_png.h"

using namespace vorlak;
using fuzz::require;

namespace {

// Passed to listBasic as its text sink, with the caller's std::string as context. Appending by
// size rather than up to a terminator lets a zero byte reach the string, where the check below can
// find it.
void collect(void* context, const char* text, std::size_t size) {
    static_cast<std::string*>(context)->append(text, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    TrdosFile file;
    // file.data only views this vector, so it has to outlive every use of file.
    const std::vector<std::uint8_t> bytes(data + 5, data + size);
    file.data = bytes;
    if (data[0] & 1) {
        file.fields.type = 'B';
        file.fields.start = readLe16(data + 1);
        file.fields.length = readLe16(data + 3);
        require(shownKind(file) == ShownKind::Basic, "a BASIC file is a program");
        const BasicParts parts = basicParts(file);
        require(parts.program.size() + parts.variables.size() <= bytes.size(), "parts inside");
        // Either condition is enough: with start 100 and length 120 the parts count as cut even if
        // 200 bytes are there.
        require(parts.cut ==
                    (bytes.size() < file.fields.start || file.fields.length > file.fields.start),
                "cut when the data fall short");
        std::string text;
        const BasicListing listing = listBasic(parts.program, {collect, &text});
        require(std::memchr(text.data(), '\0', text.size()) == nullptr, "no zero byte listed");
        std::size_t lines = 0;
        for (const char c : text) {
            // Bytes from 0x80 up fail whether char is signed (negative, below the space) or
            // unsigned (above '~').
            require(c == '\n' || (c >= ' ' && c <= '~'), "printable ASCII");
            lines += c == '\n' ? 1 : 0;
        }
        require(lines == listing.lines, "one text line per program line");
        return 0;
    }
    file.fields.type = 'C';
    file.fields.length = data[0] & 2 ? ScreenBitmapSize : ScreenSize;
    // first() below needs at least that many bytes; longer data passes, and only the leading part
    // is drawn.
    if (bytes.size() < file.fields.length) return 0;
    require(shownKind(file) != ShownKind::None, "a screen is shown");
    // Static, so the buffers are reused and still hold the previous input's picture when the next
    // is drawn.
    static ShowBuffers buffers;
    drawScreen(file.data.first(file.fields.length), buffers.picture);
    for (const std::uint8_t pixel : buffers.picture.pixels) require(pixel < 16, "a colour index");
    require(encodeScreenPng(buffers.picture, buffers.png), "every picture encodes");
    require(std::memcmp(buffers.png.bytes.data(), "\x89PNG", 4) == 0, "a PNG signature");
    return 0;
}
