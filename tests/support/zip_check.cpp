#include "support/zip_check.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>
#include <vector>

#include "support/format_bytes.h"
#include "support/zip_wrap.h"

namespace vorlak::test {

namespace {

bool requireUnzip() {
    const char* value = std::getenv("VORLAK_REQUIRE_UNZIP");
    return value != nullptr && std::string(value) == "1";
}

// One line in the tally file, when there is one. O_APPEND keeps the lines of test processes
// running at once whole.
void tallyDecoded() {
    const char* tally = std::getenv("VORLAK_UNZIP_TALLY");
    if (tally == nullptr || *tally == '\0') return;
    const int fd = ::open(tally, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (fd < 0) return;
    const char line[] = "1\n";
    (void)!::write(fd, line, sizeof line - 1);
    ::close(fd);
}

// What unzip -p wrote for the ZIP file, or nothing when unzip failed.
std::optional<std::string> unzipOutput(const std::string& zip, std::string& complaint) {
    TempDir dir;
    dir.write("stream.zip", zip);
    const RunResult run = runBinary(unzipProgram(), dir, {"-p", "stream.zip"});
    if (run.status != 0) {
        complaint = "unzip exited with " + std::to_string(run.status) + ": " + run.err;
        return std::nullopt;
    }
    return run.out;
}

// False, with a failure when unzip is required, when there is no unzip to run.
bool haveUnzip() {
    if (!unzipProgram().empty()) return true;
    if (requireUnzip()) ADD_FAILURE() << "VORLAK_REQUIRE_UNZIP=1 but no unzip was found";
    return false;
}

// The sizes an entry's data may have: its length, or for a BASIC file start + 4 (program,
// variables and the autostart trailer) first; a length that does not fit the sector count
// stands for whole sectors.
std::vector<std::uint32_t> possibleSizes(const EntryView& entry) {
    auto inSectors = [&](std::uint32_t length) {
        return (length + 255) / 256 == entry.sectors ? length : entry.sectors * 256u;
    };
    std::vector<std::uint32_t> sizes;
    if (entry.type == 'B') sizes.push_back(inSectors(entry.start + 4));
    const std::uint32_t plain = inSectors(entry.length);
    if (sizes.empty() || sizes[0] != plain) sizes.push_back(plain);
    return sizes;
}

// The base of an archive file name ("arch.$V" for arch.$V and arch.$V3) and its volume digit.
struct VolumeName {
    std::string base;
    std::optional<int> digit;
};
std::optional<VolumeName> volumeName(const std::string& name) {
    const std::size_t at = name.rfind(".$");
    if (at == std::string::npos || at + 3 > name.size()) return std::nullopt;
    const char letter = name[at + 2];
    if (letter != 'V' && letter != 'v') return std::nullopt;
    if (name.size() == at + 3) return VolumeName{name, std::nullopt};
    const char digit = name[at + 3];
    if (name.size() != at + 4 || digit < '0' || digit > '9') return std::nullopt;
    return VolumeName{name.substr(0, at + 3), digit - '0'};
}

// The content of a volume file: the bytes its Hobeta length field counts.
std::string volumeContent(const std::string& file) {
    if (file.size() < 17) return {};
    return file.substr(17, le16(file, 11));
}

// The content of the archive at base: the one file, or the series from volume 0 up to the
// first volume that is not full (later ones may be left from an older, longer series).
std::string seriesContent(const FileMap& files, const std::string& base) {
    std::string content;
    for (char digit = '0'; digit <= '9'; ++digit) {
        const auto found = files.find(base + digit);
        if (found == files.end()) break;
        const std::string volume = volumeContent(found->second);
        content += volume;
        if (volume.size() < VolumeBytes) break;
    }
    return content;
}

// An archive found in the files: where it was, and its content.
struct Archive {
    std::string label;
    std::string content;
};

bool isImageName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".trd" || tail == ".scl";
}

// One file of a disk image's catalogue and its data bytes (as many as the image holds).
struct ImageFile {
    std::string name; // 8 bytes
    char type = 0;
    unsigned start = 0, length = 0;
    std::string data;
};

// The files of a .scl image (signature, count, 14-byte headers, then the data in whole
// sectors) or of a .trd image (the catalogue of 16-byte entries in track 0, a first name byte
// of 0 ending it and 1 marking a deleted file); nothing for other bytes.
std::vector<ImageFile> imageFiles(const std::string& image) {
    std::vector<ImageFile> files;
    if (image.compare(0, 8, "SINCLAIR") == 0 && image.size() > 9) {
        const std::size_t count = static_cast<unsigned char>(image[8]);
        std::size_t data = 9 + 14 * count;
        for (std::size_t k = 0; k < count && 9 + 14 * (k + 1) <= image.size(); ++k) {
            const std::size_t at = 9 + 14 * k;
            const std::size_t bytes = 256u * static_cast<unsigned char>(image[at + 13]);
            files.push_back({image.substr(at, 8), image[at + 8], le16(image, at + 9),
                             le16(image, at + 11),
                             data < image.size() ? image.substr(data, bytes) : std::string()});
            data += bytes;
        }
        return files;
    }
    for (std::size_t at = 0; at + 16 <= std::min<std::size_t>(image.size(), 2048); at += 16) {
        if (image[at] == 0) break;
        if (image[at] == 1) continue;
        const std::size_t offset = 4096u * static_cast<unsigned char>(image[at + 15]) +
                                   256u * static_cast<unsigned char>(image[at + 14]);
        const std::size_t bytes = 256u * static_cast<unsigned char>(image[at + 13]);
        files.push_back({image.substr(at, 8), image[at + 8], le16(image, at + 9),
                         le16(image, at + 11),
                         offset < image.size() ? image.substr(offset, bytes) : std::string()});
    }
    return files;
}

// The archives stored in an image: volumes are files of type 'V' with "RK" in the start field;
// a series goes on in the files named "********" after its first volume, up to a short volume.
std::vector<Archive> imageArchives(const std::string& imageName, const std::string& image) {
    std::vector<Archive> archives;
    bool open = false;
    for (const ImageFile& file : imageFiles(image)) {
        if (file.type != 'V' || file.start != ('R' | ('K' << 8))) continue;
        const std::string content = file.data.substr(0, file.length);
        if (file.name != "********") {
            archives.push_back({imageName + ": " + file.name, content});
        } else if (open) {
            archives.back().content += content;
        } else {
            continue;
        }
        open = file.length >= VolumeBytes;
    }
    return archives;
}

void expectEntryDecodes(const std::string& archive, const EntryView& entry) {
    std::string complaint;
    for (std::uint32_t size : possibleSizes(entry)) {
        const CompressionMode mode = chooseMode(static_cast<std::uint8_t>(entry.flags), size);
        const std::optional<std::string> out =
            unzipOutput(zipOfStream(entry.data, mode, size, ~entry.crc), complaint);
        if (out && out->size() == size && entryCrc(*out) == entry.crc) {
            tallyDecoded();
            return;
        }
        if (out) complaint = "unzip wrote " + std::to_string(out->size()) + " other bytes";
    }
    ADD_FAILURE() << archive << ": unzip does not decode entry '" << entry.name << "' ("
                  << complaint << ")";
}

} // namespace

std::string zipOfStream(const std::string& stream, CompressionMode mode, std::uint32_t unpackedSize,
                        std::uint32_t crc) {
    return zipFile(
        {{"data", zipImplodedData(stream, mode), true, zipImplodeFlags(mode), crc, unpackedSize}});
}

std::uint32_t standardCrc(const std::string& data) {
    return ~entryCrc(data);
}

std::string unzipProgram() {
    const char* chosen = std::getenv("VORLAK_UNZIP");
    if (chosen != nullptr && *chosen != '\0') return ::access(chosen, X_OK) == 0 ? chosen : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t from = 0; from <= dirs.size();) {
        std::size_t colon = dirs.find(':', from);
        if (colon == std::string::npos) colon = dirs.size();
        const std::string candidate =
            (colon == from ? std::string(".") : dirs.substr(from, colon - from)) + "/unzip";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        from = colon + 1;
    }
    return "";
}

void expectUnzipDecodes(const std::string& stream, CompressionMode mode, const std::string& data) {
    if (!haveUnzip()) return;
    std::string complaint;
    const auto size = static_cast<std::uint32_t>(data.size());
    const std::optional<std::string> out =
        unzipOutput(zipOfStream(stream, mode, size, standardCrc(data)), complaint);
    if (!out) {
        ADD_FAILURE() << complaint;
    } else if (*out != data) {
        ADD_FAILURE() << "unzip decoded " << out->size() << " bytes other than the " << size
                      << " packed";
    } else {
        tallyDecoded();
    }
}

void expectUnzipDecodes(const std::uint8_t* stream, std::size_t streamSize, CompressionMode mode,
                        const std::uint8_t* data, std::size_t size) {
    expectUnzipDecodes(std::string(reinterpret_cast<const char*>(stream), streamSize), mode,
                       std::string(reinterpret_cast<const char*>(data), size));
}

void expectUnzipDecodesArchives(const FileMap& before, const FileMap& after) {
    auto changed = [&](const std::string& name, const std::string& bytes) {
        const auto old = before.find(name);
        return old == before.end() || old->second != bytes;
    };
    std::vector<Archive> archives;
    std::vector<std::string> ones, series;
    for (const auto& [name, bytes] : after) {
        if (!changed(name, bytes)) continue;
        if (isImageName(name)) {
            // Archives the image had before the run are not the run's.
            const auto old = before.find(name);
            const std::vector<Archive> oldOnes =
                old == before.end() ? std::vector<Archive>{} : imageArchives(name, old->second);
            for (Archive& archive : imageArchives(name, bytes)) {
                bool known = false;
                for (const Archive& o : oldOnes) known = known || o.content == archive.content;
                if (!known) archives.push_back(std::move(archive));
            }
            continue;
        }
        const std::optional<VolumeName> volume = volumeName(name);
        if (!volume) continue;
        std::vector<std::string>& list = volume->digit ? series : ones;
        if (list.empty() || list.back() != volume->base) list.push_back(volume->base);
    }
    for (const std::string& base : ones) archives.push_back({base, volumeContent(after.at(base))});
    for (const std::string& base : series) archives.push_back({base, seriesContent(after, base)});
    if (archives.empty() || !haveUnzip()) return;
    for (const Archive& archive : archives) {
        for (const EntryView& entry : parseEntries(archive.content)) {
            if (entry.method == 3) expectEntryDecodes(archive.label, entry);
        }
    }
}

RunResult runVorlak(const TempDir& dir, const std::vector<std::string>& args) {
    const FileMap before = dir.files();
    RunResult result = runBinary(vorlakBinary(), dir, args);
    expectUnzipDecodesArchives(before, dir.files());
    return result;
}

} // namespace vorlak::test
