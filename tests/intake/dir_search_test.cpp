// The directory search as intake uses it: which names a pattern delivers, and in what order.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "intake/intake.h"
#include "intake_rig.h"
#include "platform/dir_search.h"
#include "platform/path_limits.h"
#include "platform/system_calls.h"
#include "support/e2e.h"
#include "support/format_bytes.h"

namespace vorlak {
namespace {

std::vector<std::string> found(const std::string& pattern) {
    DirSearch search;
    std::vector<std::string> names;
    const char* name = nullptr;
    if (searchFirst(search, pattern.c_str(), name)) {
        do names.emplace_back(name);
        while (searchNext(search, name));
    }
    searchClose(search);
    return names;
}

using Names = std::vector<std::string>;

TEST(DirSearch, DirectoryPrefixEndsAtTheLastSlash) {
    EXPECT_EQ(directoryPrefixLength("a/b/c*"), 4u);
    EXPECT_EQ(directoryPrefixLength("/x"), 1u);
    EXPECT_EQ(directoryPrefixLength("plain"), 0u);
    EXPECT_EQ(directoryPrefixLength("..\\games\\*.$C"), 0u);
    EXPECT_EQ(directoryPrefixLength("A:*.$C"), 0u);
}

TEST(DirSearch, RegularFilesInByteOrderOfTheirNames) {
    test::TempDir dir;
    for (const char* name : {"b", "B", "a", "_x", "a.$C", "\xc3\xa9t\xc3\xa9", "Z"})
        dir.write(name, "x");
    dir.write("sub/inner", "x");
    ASSERT_EQ(::mkfifo(dir.at("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::symlink("a", dir.at("link-to-file").c_str()), 0);
    ASSERT_EQ(::symlink("sub", dir.at("link-to-dir").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", dir.at("dangling").c_str()), 0);

    EXPECT_EQ(found(dir.path() + "/*"),
              (Names{"B", "Z", "_x", "a", "a.$C", "b", "link-to-file", "\xc3\xa9t\xc3\xa9"}));
    EXPECT_EQ(found(dir.path() + "/?"), (Names{"B", "Z", "a", "b"}));
    EXPECT_EQ(found(dir.path() + "/a.$c"), Names{}); // letter case counts
    EXPECT_EQ(found(dir.path() + "/a.$C"), Names{"a.$C"});
    EXPECT_EQ(found(dir.path() + "/sub"), Names{});
    EXPECT_EQ(found(dir.path() + "/fifo"), Names{});
    EXPECT_EQ(found(dir.path() + "/missing/*"), Names{});
}

TEST(DirSearch, DotFilesOnlyForALiteralDot) {
    test::TempDir dir;
    for (const char* name : {".profile", ".x", "seen"}) dir.write(name, "x");
    EXPECT_EQ(found(dir.path() + "/*"), Names{"seen"});
    EXPECT_EQ(found(dir.path() + "/?profile"), Names{});
    EXPECT_EQ(found(dir.path() + "/.*"), (Names{".profile", ".x"}));
    EXPECT_EQ(found(dir.path() + "/.profile"), Names{".profile"});
}

TEST(DirSearch, DirectoryPartIsTakenLiterally) {
    test::TempDir dir;
    dir.write("dd/x", "x");
    dir.write("d*/y", "x");
    dir.write("a\\b", "x");
    EXPECT_EQ(found(dir.path() + "/d*/*"), Names{"y"});
    EXPECT_EQ(found(dir.path() + "/d?/*"), Names{});
    // A backslash is an ordinary character of the name, not a separator or an escape.
    EXPECT_EQ(found(dir.path() + "/a\\b"), Names{"a\\b"});
    EXPECT_EQ(found(dir.path() + "/a\\*"), Names{"a\\b"});
}

// A listing keeps the order it was given (a disk image's catalogue order); a name without
// wildcards is found by its text, each of its copies in that order.
TEST(NameListing, MatchesInDeliveryOrder) {
    NameListing listing;
    for (const char* name : {"boot.$B", "ELITE.$C", "boot.$B", "A.$C", "[x]", ".$B"})
        addListingName(listing, name);
    sortListing(listing);
    const auto matched = [&](const char* pattern) {
        std::vector<std::uint32_t> matches;
        matchListing(listing, pattern, matches);
        return matches;
    };
    using Indexes = std::vector<std::uint32_t>;
    EXPECT_EQ(matched("boot.$B"), (Indexes{0, 2}));
    EXPECT_EQ(matched("A.$C"), Indexes{3});
    EXPECT_EQ(matched("a.$C"), Indexes{});
    EXPECT_EQ(matched("*.$C"), (Indexes{1, 3}));
    EXPECT_EQ(matched("*"), (Indexes{0, 1, 2, 3, 4})); // not ".$B": a leading dot is literal
    EXPECT_EQ(matched(".$B"), Indexes{5});
    EXPECT_EQ(matched("[x]"), Indexes{}); // a bracket is a wildcard, as in the search
    EXPECT_EQ(matched(""), Indexes{});
}

// However many patterns search a directory, a run reads it once.
TEST(DirSearch, EachDirectoryIsReadOncePerRun) {
    test::TempDir dir;
    for (const char* name : {"A.$C", "B.$C", "C.$C"}) dir.write(name, "plain");
    static int opened = 0;
    opened = 0;
    systemCalls().opendir = [](const char* path) {
        ++opened;
        return ::opendir(path);
    };
    auto rig = std::make_unique<test::IntakeRig>();
    testing::internal::CaptureStdout();
    for (const char* name : {"/A.$C", "/B.$C", "/C.$C", "/?.$C", "/D.$C", "/A.$C"})
        EXPECT_EQ(addPattern(rig->context, (dir.path() + name).c_str()), IntakeStatus::Added);
    const std::string out = testing::internal::GetCapturedStdout();
    resetSystemCalls();
    EXPECT_EQ(opened, 1);
    Names names;
    const std::string content(reinterpret_cast<const char*>(rig->image.bytes.data()),
                              rig->image.appendPosition);
    for (const test::EntryView& entry : test::parseEntries(content)) names.push_back(entry.name);
    EXPECT_EQ(names, (Names{"A       ", "B       ", "C       ", "A       ", "B       ", "C       ",
                            "A       "}))
        << out;
}

// A directory chain so deep that a long name in it no longer fits a path, though short ones do.
TEST(DirSearch, JoinedPathTooLongIsSkippedWithAWarning) {
    test::TempDir dir;
    const std::string component(200, 'd');
    std::string prefix = dir.path() + "/";
    int fd = ::open(dir.path().c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(fd, 0);
    while (prefix.size() + component.size() + 1 + 20 <= MaxPathLength) {
        ASSERT_EQ(::mkdirat(fd, component.c_str(), 0700), 0);
        const int inner = ::openat(fd, component.c_str(), O_DIRECTORY | O_RDONLY);
        ::close(fd);
        ASSERT_GE(inner, 0);
        fd = inner;
        prefix += component + "/";
    }
    const std::string longName(MaxPathLength - prefix.size() + 1, 'L');
    for (const std::string& name : {longName, std::string("short.bin")}) {
        const int file = ::openat(fd, name.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(file, 0) << name.size();
        ASSERT_EQ(::write(file, "data", 4), 4);
        ::close(file);
    }
    ::close(fd);

    auto rig = std::make_unique<test::IntakeRig>();
    testing::internal::CaptureStdout();
    EXPECT_EQ(addPattern(rig->context, (prefix + "*").c_str()), IntakeStatus::Added);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "Warning: path too long, skipping file " + prefix + longName + "\n");
    EXPECT_NE(out.find("  Adding: short    b"), std::string::npos);
    EXPECT_EQ(rig->image.appendPosition, 22u + 4u);

    // The temporary directory's removal goes by full paths; this one has none.
    const int deepest = ::open(prefix.c_str(), O_DIRECTORY | O_RDONLY);
    ASSERT_GE(deepest, 0);
    EXPECT_EQ(::unlinkat(deepest, longName.c_str(), 0), 0);
    ::close(deepest);
}

} // namespace
} // namespace vorlak
