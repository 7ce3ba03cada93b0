/*
 * Checks how vorlak's command line is read: which arguments are options, what values they take and
 * what the remaining ones mean. Most cases go through scan(), which puts a program name in front,
 * calls scanArguments and returns its verdict together with the CommandLine it filled; readNumber
 * and isOptionArgument are also tested directly. Each scan starts from a new CommandLine, so no
 * setting carries over from one case to the next.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vorlak {
namespace {

TEST(ReadNumber, ReadsLikeTheOptionsDo) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Leading white space is skipped, one sign is taken, and reading stops at the first character
    // that is no digit, so "0x8000" gives 0 and "4k" gives 4. Past 32 bits the remainder is kept:
    // 99999999999 - 23 * 4294967296 = 1215752191.
    const Case cases[] = {
        {"4000", 4000},
        {"  \t\n\v\f\r12", 12},
        {"+7", 7},
        {"-1", -1},
        {"0x8000", 0},
        {"4k", 4},
        {"", 0},
        {"k4", 0},
        {"- 5", 0},
        {"65535", 65535},
        {"2147483647", 2147483647},
        // Accumulated in 32 bits and wrapped, never undefined.
        {"2147483648", -2147483647 - 1},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-2147483648", -2147483647 - 1},
        {"99999999999", 1215752191},
    };
    for (const Case& c : cases) EXPECT_EQ(readNumber(c.text), c.value) << '"' << c.text << '"';
}

struct Scan {
    bool usable;
    CommandLine line;
};

// The vector is gone once the caller has its result, while the string literals live on: the result
// may point at the texts but not into the array. No null pointer closes the array, so the count
// alone bounds it.
Scan scan(std::vector<const char*> args) {
    args.insert(args.begin(), "vorlak");
    Scan result;
    result.usable = scanArguments(static_cast<int>(args.size()), args.data(), result.line);
    return result;
}

TEST(ScanArguments, UnusableCommandLines) {
    // Rows fail for a missing value at the end, a shortened keyword, an unknown one or a bare
    // sign. Each needs at least two arguments, because the message prints args[0] and args[1].
    const std::vector<std::vector<const char*>> cases = {
        {"arch", "-split"}, {"arch", "-sta", "10"}, {"-n", "arch"}, {"-nam", "x", "arch"},
        {"-foo", "arch"},   {"-", "arch"},          {"/", "arch"},  {"arch", "/NAME"},
    };
    for (const auto& args : cases) EXPECT_FALSE(scan(args).usable) << args[0] << ' ' << args[1];
}

TEST(ScanArguments, ValuesAttachedOrConsumed) {
    Scan s = scan({"-split", "1000", "arch", "a", "b"});
    ASSERT_TRUE(s.usable);
    EXPECT_STREQ(s.line.archiveName, "arch");
    ASSERT_EQ(s.line.filePatterns.size(), 2u);
    EXPECT_STREQ(s.line.filePatterns[0], "a");
    EXPECT_STREQ(s.line.filePatterns[1], "b");
    EXPECT_EQ(s.line.intake.splitSize, 1000);

    // A consumed value is never an option, the archive or a pattern, whatever it looks like.
    s = scan({"-name", "-split", "arch"});
    ASSERT_TRUE(s.usable);
    EXPECT_STREQ(s.line.requestedName, "-split");
    EXPECT_STREQ(s.line.archiveName, "arch");
    EXPECT_TRUE(s.line.filePatterns.empty());

    s = scan({"-split4000", "/NAMEdisk1", "-extC", "arch", "-start", "", "x"});
    ASSERT_TRUE(s.usable);
    EXPECT_EQ(s.line.intake.splitSize, 4000);
    EXPECT_STREQ(s.line.requestedName, "disk1");
    EXPECT_EQ(s.line.intake.typeLetter, 'C');
    EXPECT_EQ(s.line.intake.startAddress, 0); // "" reads as 0, which is accepted
    ASSERT_EQ(s.line.filePatterns.size(), 1u);

    // -splitter is -split with the value "ter"; -extra is -ext with "ra".
    s = scan({"-splitter", "-extra", "arch"});
    ASSERT_TRUE(s.usable);
    // "ter" has no digits and reads as 0, which is no usable size, so the default of 65280 stays.
    EXPECT_EQ(s.line.intake.splitSize, 65280);
    EXPECT_EQ(s.line.intake.typeLetter, 'r');
}

// A '/' starts an option only when the argument holds no other '/': absolute paths are names.
TEST(ScanArguments, AbsolutePathsAreNamesNotOptions) {
    Scan s = scan({"/home/me/games", "/external/loader.bin", "/NAME", "disk1", "/split4000",
                   "/mnt/disks/x.trd/*", "-name", "/a/b"});
    ASSERT_TRUE(s.usable);
    EXPECT_STREQ(s.line.archiveName, "/home/me/games");
    ASSERT_EQ(s.line.filePatterns.size(), 2u);
    EXPECT_STREQ(s.line.filePatterns[0], "/external/loader.bin");
    EXPECT_STREQ(s.line.filePatterns[1], "/mnt/disks/x.trd/*");
    EXPECT_EQ(s.line.intake.typeLetter, 0); // "/external..." is no -ext
    EXPECT_EQ(s.line.intake.splitSize, 4000);
    EXPECT_STREQ(s.line.requestedName, "/a/b"); // a value is consumed whatever it holds

    // A second slash matters only when the argument begins with '/', so "-a/b" is still an option.
    // "/" and "-" count as options too, though scanArguments then refuses them.
    const struct {
        const char* argument;
        bool option;
    } cases[] = {{"/", true},    {"/NAME", true},   {"/ext", true}, {"-a/b", true}, {"//", false},
                 {"/a/", false}, {"/ext/x", false}, {"a/b", false}, {"-", true}};
    for (const auto& c : cases) EXPECT_EQ(isOptionArgument(c.argument), c.option) << c.argument;
}

TEST(ScanArguments, OptionLimits) {
    struct Case {
        std::vector<const char*> args;
        std::uint16_t split, start;
        std::uint8_t type;
    };
    // Split sizes from 257 to 65279 and start addresses from 0 to 65534 are taken; a number
    // outside leaves the earlier value, so 1000 and the 100 before "-5" survive. "0x8000" reads as
    // 0, which is in range and replaces 100. A type beginning with 'B' works differently: it sets
    // the letter back to 0, even after "X".
    const Case cases[] = {
        {{"-split", "256"}, 65280, 0, 0},
        {{"-split", "65280"}, 65280, 0, 0},
        {{"-split", "257"}, 257, 0, 0},
        {{"-split", "65279"}, 65279, 0, 0},
        {{"-split", "1000", "-split", "70000"}, 1000, 0, 0},
        {{"-start", "65535"}, 65280, 0, 0},
        {{"-start", "-1"}, 65280, 0, 0},
        {{"-start", "65534"}, 65280, 65534, 0},
        {{"-start", "100", "-start", "0x8000"}, 65280, 0, 0},
        {{"-start", "100", "-start", "-5"}, 65280, 100, 0},
        {{"-ext", "B"}, 65280, 0, 0},
        {{"-ext", "Basic"}, 65280, 0, 0},
        {{"-ext", "b"}, 65280, 0, 'b'},
        {{"-ext", "Code"}, 65280, 0, 'C'},
        {{"-ext", "X", "-ext", "B"}, 65280, 0, 0},
        {{"-ext", ""}, 65280, 0, 0},
        {{"-NAME", "x", "-Split", "300", "-START", "5", "-eXt", "q"}, 300, 5, 'q'},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = c.args;
        args.push_back("arch");
        Scan s = scan(args);
        ASSERT_TRUE(s.usable);
        EXPECT_EQ(s.line.intake.splitSize, c.split) << c.args[0] << ' ' << c.args[1];
        EXPECT_EQ(s.line.intake.startAddress, c.start) << c.args[0] << ' ' << c.args[1];
        EXPECT_EQ(s.line.intake.typeLetter, c.type) << c.args[0] << ' ' << c.args[1];
    }
}

TEST(ScanArguments, NameIsCutToEight) {
    Scan s = scan({"-name", "VERYLONGNAME", "arch"});
    EXPECT_STREQ(s.line.requestedName, "VERYLONG");
    s = scan({"-name", "", "arch"});
    EXPECT_STREQ(s.line.requestedName, "");
}

TEST(ScanArguments, NoArchiveNameIsLeftToTheDriver) {
    // Usable says nothing about an archive being named: archiveName stays null, and the caller has
    // to test for that before using it.
    Scan s = scan({"-split", "4000"});
    EXPECT_TRUE(s.usable);
    EXPECT_EQ(s.line.archiveName, nullptr);
}

TEST(ScanArguments, BootIsASwitchWithoutValue) {
    for (const char* option : {"-boot", "-BOOT", "/Boot"}) {
        Scan s = scan({option, "d.trd/GAMES", "a"});
        ASSERT_TRUE(s.usable) << option;
        EXPECT_TRUE(s.line.boot) << option;
        EXPECT_STREQ(s.line.archiveName, "d.trd/GAMES");
        EXPECT_EQ(s.line.filePatterns.size(), 1u);
    }
    // Consumed as another option's value, it is that value.
    Scan s = scan({"-name", "-boot", "arch"});
    ASSERT_TRUE(s.usable);
    EXPECT_FALSE(s.line.boot);
    EXPECT_STREQ(s.line.requestedName, "-boot");
    // Unlike -split, -boot accepts no text joined to it, and like the other keywords it cannot be
    // shortened.
    EXPECT_FALSE(scan({"-booty", "arch"}).usable);
    EXPECT_FALSE(scan({"-boo", "arch"}).usable);
}

} // namespace
} // namespace vorlak
