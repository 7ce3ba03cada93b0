// Keeping runs on one archive apart: the locks (platform/lock.h) of every directory the
// archive's files live in, taken before the archive is read and held until the run is done.
#pragma once

#include "platform/lock.h"

namespace vorlak {

// Locks the directories where the files of the archive typed names are made and where they
// are replaced: the directory of its one file B.$V and of the volumes B.$V0 to B.$V9 (the
// names its loader looks for) and, where one of them is a symbolic link, the directory the link
// leads to. For an archive in a disk image (image not null) the same for the image. Runs that
// reach one archive by different names, through a link in another directory, meet there. False
// when none could be locked; the run then goes on without.
[[nodiscard]] bool lockArchiveDirectories(DirectoryLocks& locks, const char* image,
                                          const char* typed, LockMode mode);

} // namespace vorlak
