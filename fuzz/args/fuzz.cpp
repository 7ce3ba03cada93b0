// The argument scan over arbitrary argument lists. The input is the arguments after the program
// name, each ended by a zero byte; the first byte chooses how many arguments are taken at most.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool isArgument(const char* p, const std::vector<const char*>& argv) {
    for (const char* a : argv)
        if (a == p) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t maxArguments = data[0] % 16 + 1;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < text.size() && arguments.size() < maxArguments;) {
        std::size_t end = text.find('\0', at);
        if (end == std::string::npos) end = text.size();
        arguments.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv{"vorlak"};
    for (const std::string& a : arguments) argv.push_back(a.c_str());

    vorlak::CommandLine line;
    const bool usable = vorlak::scanArguments(static_cast<int>(argv.size()), argv.data(), line);

    // Whatever was accepted stays inside the ranges the options take.
    require(line.intake.splitSize == 65280 ||
            (line.intake.splitSize > 256 && line.intake.splitSize < 65280));
    require(line.intake.startAddress < 65535);
    require(line.intake.typeLetter != 'B');
    require(std::strlen(line.requestedName) <= vorlak::RequestedNameSize);
    // The archive name and the patterns are arguments themselves, never copies or options.
    if (usable) {
        if (line.archiveName != nullptr) {
            require(isArgument(line.archiveName, argv));
            require(!vorlak::isOptionArgument(line.archiveName));
        } else {
            require(line.filePatterns.empty());
        }
        for (const char* p : line.filePatterns)
            require(isArgument(p, argv) && p != line.archiveName && !vorlak::isOptionArgument(p));
    }

    // A number of at most nine digits reads as the C library reads it.
    for (const std::string& a : arguments) {
        const char* p = a.c_str();
        if (std::strspn(p + std::strspn(p, " \t\n\v\f\r+-"), "0123456789") <= 9)
            require(vorlak::readNumber(p) == std::strtol(p, nullptr, 10));
    }
    return 0;
}
