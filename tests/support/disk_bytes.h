// TR-DOS disk images built byte by byte for tests, independently of the programs' own code:
// an 80-track two-sided .trd with its files laid from track 1 on, or an .scl file list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorlak::test {

struct DiskFile {
    std::string name; // space-padded to 8
    char type = 'C';
    unsigned start = 0;
    unsigned length = 0;
    std::string data;     // padded with zeros to the sectors
    unsigned sectors = 0; // 0: as many as data needs
    bool deleted = false; // .trd: first name byte 0x01
};

// Catalogue entry i of a .trd starts at byte 16 x i; the system sector at 0x800.
constexpr std::size_t TrdSystemSector = 0x800;
constexpr std::size_t TrdBytes = 655360;

std::string trdImage(const std::vector<DiskFile>& files, const std::string& label = "TESTDISK");

// The files' 14-byte headers after "SINCLAIR" and the count, the sectors, and the sum.
std::string sclImage(const std::vector<DiskFile>& files);

// The .scl sum of the first n bytes: each byte added up.
std::uint32_t sclByteSum(const std::string& bytes, std::size_t n);

// The .scl sum over the image but its last four bytes, stored again after a test changed it.
void resealScl(std::string& image);

} // namespace vorlak::test
