// Writing a disk's catalogue: an entry's fields, where a .trd file starts, the .trd system
// sector and the .scl sum. The image builder and the update both write through these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archive/hobeta_header.h"

namespace vorlak {

// Writes the fields into the catalogue entry at entry (a .trd entry or an .scl header).
void writeCatalogueFields(std::uint8_t* entry, const HobetaFields& fields);

// .trd: the entry's file starts at sector, counted from track 0, sector 0.
void writeTrdFileStart(std::uint8_t* entry, std::uint32_t sector);

// .trd: ends the catalogue after count entries (deleted ones included) and brings the system
// sector up to date: the files end before sector firstFree of the disk's diskSectors, and
// deletedNow more of them are deleted.
void closeTrdCatalogue(std::uint8_t* image, std::size_t count, std::uint32_t firstFree,
                       std::uint32_t diskSectors, std::size_t deletedNow);

// .scl: writes the sum of the first end bytes behind them; returns the size of the image.
std::size_t sealSclImage(std::uint8_t* image, std::size_t end);

} // namespace vorlak
