// The console texts of what opening and writing an archive came to, for the programs that
// report it. Each fills the caller's buffer and returns it; nothing here prints.
#pragma once

#include <array>

#include "archive/archive_state.h"
#include "archive/error_code.h"
#include "archive/volume_writer.h"

namespace vorlak {

// Room for the longest text: a message of a few dozen characters around a path.
using MessageBuffer = std::array<char, MaxPathLength + 64>;

// "\nSearching Vorlak archive: NAME\n\n", name bytes outside 32..127 shown as '?'.
const char* searchingMessage(const InternalName& name, MessageBuffer& text);

// "\nError: ", the code's message with volume in place of "%s", and "\n".
const char* loadErrorMessage(ErrorCode code, const char* volume, MessageBuffer& text);

// The fatal message of a failed write (not Written), naming result.volume.
const char* writeFailureMessage(const WriteResult& result, MessageBuffer& text);

} // namespace vorlak
