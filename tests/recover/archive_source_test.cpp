// Where the archive typed on unvorlak's command line is, and which of the arguments after it
// are further disks of its series: decided from the names and the files that stand there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "recover/archive_source.h"
#include "support/e2e.h"

namespace vorlak {
namespace {

// One command line and the classification expected of it. The paths in typed and following are
// relative and are joined to the temporary directory before use; moreImages counts the leading
// arguments of following that are taken as further disks.
struct SourceCase {
    const char* name;
    std::string typed;
    std::vector<std::string> following;
    ArchiveSourceKind kind;
    std::size_t moreImages;
    const char* image; // the first disk, relative to the directory ("" for host files)
    bool named;
};

TEST(ArchiveSource, ClassifiesTheArchiveOnce) {
    test::TempDir dir;
    for (const char* file : {"a.trd", "b.SCL", "c.trd", "GAMES.$V"}) dir.write(file, "x");
    // Further disks are the unbroken run of image names right after the archive, whether or not
    // they exist: b.SCL and gone.trd count, X.$C ends the run, and c.trd behind it is only a name.
    // A missing first disk is accepted as lost only if some disk in that run exists, as c.trd
    // does; otherwise the archive is taken as host files.
    const std::vector<SourceCase> cases = {
        {"host archive", "GAMES", {"*.$C"}, ArchiveSourceKind::HostFiles, 0, "", false},
        {"host archive, image names after it",
         "GAMES",
         {"a.trd"},
         ArchiveSourceKind::HostFiles,
         0,
         "",
         false},
        {"one image", "a.trd", {"*.$B"}, ArchiveSourceKind::OneImage, 0, "a.trd", false},
        {"one image, archive named",
         "a.trd/GAMES",
         {},
         ArchiveSourceKind::OneImage,
         0,
         "a.trd",
         true},
        {"slashes doubled", "a.trd//GAMES", {}, ArchiveSourceKind::OneImage, 0, "a.trd", true},
        {"several images, then names",
         "a.trd",
         {"b.SCL", "gone.trd", "X.$C", "c.trd"},
         ArchiveSourceKind::SeveralImages,
         2,
         "a.trd",
         false},
        {"lost first disk",
         "gone.trd",
         {"lost.scl", "c.trd", "X.$C"},
         ArchiveSourceKind::LostFirstDisk,
         2,
         "gone.trd",
         false},
        {"no disk there at all",
         "gone.trd",
         {"lost.scl"},
         ArchiveSourceKind::HostFiles,
         0,
         "",
         false},
        {"an image after a name is a name",
         "gone.trd",
         {"X.$C", "a.trd"},
         ArchiveSourceKind::HostFiles,
         0,
         "",
         false},
        {"a directory named like an image",
         "d.trd",
         {"a.trd"},
         ArchiveSourceKind::LostFirstDisk,
         1,
         "d.trd",
         false},
    };
    // This must exist before the loop runs; otherwise d.trd would simply be missing, like
    // gone.trd, and the case would no longer show that a directory does not count as a disk.
    std::filesystem::create_directory(dir.at("d.trd"));
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string typed = dir.at(c.typed);
        std::vector<std::string> paths;
        for (const std::string& f : c.following) paths.push_back(dir.at(f));
        std::vector<const char*> following;
        // The pointers are taken only once paths is complete, because its growth could move the
        // strings and leave earlier pointers dangling.
        for (const std::string& p : paths) following.push_back(p.c_str());
        const ArchiveSource source = classifyArchive(typed.c_str(), following);
        EXPECT_EQ(source.kind, c.kind);
        EXPECT_EQ(source.moreImages, c.moreImages);
        // A lost first disk still counts as being in images, although its file cannot be found.
        EXPECT_EQ(inImages(source), c.kind != ArchiveSourceKind::HostFiles);
        // For host files the expected image is the empty string itself, not the empty name joined
        // to the directory.
        const std::string image = *c.image != '\0' ? dir.at(c.image) : "";
        EXPECT_EQ(source.place.image.data(), image);
        EXPECT_EQ(source.place.named, c.named);
    }
}

} // namespace
} // namespace vorlak
