# Turns the assembled unpacker (BIN) into a C++ source (OUT) that defines unpackerCode().
file(READ "${BIN}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
  message(FATAL_ERROR "the assembled unpacker ${BIN} is empty")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
       bytes "${bytes}")
file(WRITE "${OUT}" "// Written at build time from the assembled unpacker; not a source file.
#include \"unpacker/unpacker_code.h\"

namespace vorlak {
namespace {
constexpr std::uint8_t Code[] = {
    ${bytes}
};
} // namespace

std::span<const std::uint8_t> unpackerCode() { return Code; }

} // namespace vorlak
")
