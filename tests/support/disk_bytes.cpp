/*
 * Lays out two kinds of disk image from the same file list. Both take a file's catalogue fields
 * from fields() and its padded sectors from sectorData(), which agree because each asks
 * sectorsOf() for the count. trdImage writes into an image of fixed size and adds each file's
 * position, while sclImage appends piece by piece and seals the result with a sum.
 */
#include "support/disk_bytes.h"

#include "support/format_bytes.h"

namespace vorlak::test {

namespace {

unsigned sectorsOf(const DiskFile& file) {
    return file.sectors != 0 ? file.sectors : static_cast<unsigned>((file.data.size() + 255) / 256);
}

// name[8], type, start, length, sectors: what both catalogues hold.
std::string fields(const DiskFile& file) {
    std::string bytes = (file.name + std::string(8, ' ')).substr(0, 8);
    if (file.deleted) bytes[0] = '\x01';
    bytes += file.type;
    bytes += std::string(4, '\0');
    putLe16(bytes, 9, file.start);
    putLe16(bytes, 11, file.length);
    bytes += static_cast<char>(sectorsOf(file));
    return bytes;
}

std::string sectorData(const DiskFile& file) {
    std::string data = file.data;
    // An explicit sector count smaller than the data needs cuts the data off here.
    data.resize(sectorsOf(file) * 256u, '\0');
    return data;
}

} // namespace

std::string trdImage(const std::vector<DiskFile>& files, const std::string& label) {
    std::string image(TrdBytes, '\0');
    // Counts sectors across the whole disk, 16 to a track. After a first file of 12 sectors it is
    // 28, stored as sector 12 of track 1.
    unsigned next = 16; // track 1, sector 0
    unsigned deleted = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string entry =
            fields(files[i]) + static_cast<char>(next % 16) + static_cast<char>(next / 16);
        image.replace(16 * i, 16, entry);
        const std::string data = sectorData(files[i]);
        // Files must fit in the 2544 sectors after track 0, or the image grows past its size or
        // replace throws.
        image.replace(256u * next, data.size(), data);
        next += sectorsOf(files[i]);
        deleted += files[i].deleted ? 1 : 0;
    }
    const std::size_t system = TrdSystemSector;
    image[system + 0xE1] = static_cast<char>(next % 16);
    image[system + 0xE2] = static_cast<char>(next / 16);
    image[system + 0xE3] = 0x16;
    image[system + 0xE4] = static_cast<char>(files.size());
    putLe16(image, system + 0xE5, 2560 - next);
    image[system + 0xE7] = 0x10;
    image.replace(system + 0xEA, 9, std::string(9, ' '));
    image[system + 0xF4] = static_cast<char>(deleted);
    image.replace(system + 0xF5, 8, (label + std::string(8, ' ')).substr(0, 8));
    return image;
}

std::string sclImage(const std::vector<DiskFile>& files) {
    std::string image = "SINCLAIR";
    image += static_cast<char>(files.size());
    for (const DiskFile& file : files) image += fields(file);
    for (const DiskFile& file : files) image += sectorData(file);
    // Room for the sum, which resealScl writes over the last four bytes and leaves out of the
    // adding.
    image += std::string(4, '\0');
    resealScl(image);
    return image;
}

std::uint32_t sclByteSum(const std::string& bytes, std::size_t n) {
    std::uint32_t sum = 0;
    // Without the cast, bytes from 0x80 up would count as negative where char is signed.
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<unsigned char>(bytes[i]);
    return sum;
}

void resealScl(std::string& image) {
    putLe32(image, image.size() - 4, sclByteSum(image, image.size() - 4));
}

} // namespace vorlak::test
