// Names of archive volumes, which intake never takes as input.
#pragma once

namespace vorlak {

// True when name ends in ".$V", or has ".$V" followed by one more character (the volumes
// B.$V0 .. B.$V9 among them); the letter V in either case.
[[nodiscard]] bool isArchiveVolumeName(const char* name);

} // namespace vorlak
