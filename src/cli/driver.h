// One archiving run: banner, scan, open, add, write.
#pragma once

namespace vorlak {

// Runs vorlak with the process arguments (program name first) and returns the exit status:
// 0 written, 1..6 the error of loading the archive, 10 nothing added, -1 usage or failed write.
[[nodiscard]] int runVorlak(int argc, const char* const* argv);

} // namespace vorlak
