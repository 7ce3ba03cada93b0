/*
 * Fills a Hobeta header from an entry's fields and seals it last, once the other bytes stand.
 */
#include "hobeta_file.h"

#include <algorithm>

#include "format/byte_order.h"

namespace vorlak {

HobetaHeader makeHobetaHeader(const EntryFields& fields) {
    HobetaHeader header{};
    std::copy(fields.name.begin(), fields.name.end(), header.begin() + HobetaField::Name);
    header[HobetaField::Type] = fields.type;
    writeLe16(header.data() + HobetaField::Start, fields.start);
    writeLe16(header.data() + HobetaField::Length, fields.length);
    // The size is in whole sectors, so its low byte is zero: 3 sectors are 768, 0x0300.
    header[HobetaField::SizeLow] = 0;
    header[HobetaField::Sectors] = fields.sectors;
    (void)sealHobetaHeader(header.data());
    return header;
}

} // namespace vorlak
