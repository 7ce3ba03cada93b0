// unvorlak's listing, testing and extraction of an arbitrary archive. Input: byte 0 chooses the
// command line; the rest is the archive's content, written as a well-formed one-file archive so
// the fuzzer gets straight to the entries (the loader target covers the volumes themselves).
// Extraction and images go into out/, and nothing may appear anywhere else.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_image.h"
#include "archive/hobeta_header.h"
#include "common/fuzz_support.h"
#include "format/byte_order.h"
#include "platform/console.h"
#include "unvorlak/unvorlak.h"

using namespace vorlak;
using fuzz::require;
namespace fs = std::filesystem;

namespace {

void writeArchive(const std::string& path, const std::uint8_t* content, std::size_t n) {
    const std::size_t sectors = (n + 255) / 256;
    std::vector<std::uint8_t> file(HobetaHeaderSize + sectors * 256, 0);
    std::memcpy(file.data(), "ARCHIVE VRK", 11);
    writeLe16(file.data() + HobetaField::Length, static_cast<std::uint16_t>(n));
    file[HobetaField::Sectors] = static_cast<std::uint8_t>(sectors);
    sealHobetaHeader(file.data());
    std::memcpy(file.data() + HobetaHeaderSize, content, n);
    fuzz::writeFile(path, file.data(), file.size());
}

} // namespace

// The program's diagnostics are dropped at their source; libFuzzer, the sanitizers and
// require() still report on standard error.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceStdout();
    silenceErrorPrint(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > VolumeCapacity) return 0;
    static std::unique_ptr<UnvorlakRun> run;
    run = std::make_unique<UnvorlakRun>(); // a fresh run each time, as the program has
    const fs::path dir = fuzz::scratchDirectory();
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());

    const std::string base = (dir / "B").string();
    writeArchive(base + ".$V", data + 1, size - 1);
    const std::string out = (dir / "out").string(), image = out + "/disk";
    static const std::vector<std::vector<std::string>> commands = {
        {"-l"},           {"-t"},          {"-d", out},        {"-r", "-d", out},
        {"-p"},           {"-lq"},         {"-t", "", "*.$C"}, {"-o", "-d", out, "", "?*", "*.$B"},
        {"--trd", image}, {"--scl", image}};
    std::vector<const char*> argv{"unvorlak"};
    bool named = false;
    for (const std::string& a : commands[(data[0] & 15u) % commands.size()]) {
        if (a.empty()) named = true;
        argv.push_back(a.empty() ? base.c_str() : a.c_str());
    }
    if (!named) argv.push_back(base.c_str());
    const int descriptors = fuzz::openDescriptors();
    const int status = runUnvorlak(static_cast<int>(argv.size()), argv.data(), *run);
    require(fuzz::openDescriptors() == descriptors, "no file left open");
    require(status == -1 || (status >= 0 && status <= 6) || (status >= 10 && status <= 14),
            "a defined status");
    // Whatever the entries are called, files appear in out/ only, as plain files.
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        require(name == "B.$V" || (name == "out" && entry.is_directory()),
                "nothing beside the archive but out/");
    }
    if (fs::exists(out)) {
        for (const auto& entry : fs::directory_iterator(out))
            require(entry.is_regular_file() && !entry.is_symlink(), "only plain files in out/");
    }
    return 0;
}
