// The console message of a failed archive load, shared by every program that opens archives.
#pragma once

#include "archive/error_code.h"

namespace vorlak {

// Prints "\nError: ", the code's message with volumeName where it has "%s", and "\n".
void printLoadError(ErrorCode code, const char* volumeName);

} // namespace vorlak
