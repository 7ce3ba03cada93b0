// How unvorlak talks: data alone on standard output and diagnostics on standard error, the exit
// status of names that match nothing, output that cannot be written, and the conveniences of
// naming: -x, -C, an archive typed in another case, images on standard output.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "hand_archive.h"
#include "support/e2e.h"
#include "support/format_bytes.h"
#include "test_data.h"

namespace vorlak::test {
namespace {

// Runs unvorlak as a child process on small archives built in memory, then compares its standard
// output, standard error, exit status and the files left behind with what is expected. The
// builders are called once to write an archive into a TempDir and again to get the expected bytes,
// so they must return the same data on each call. Ordinary runs go through runUnvorlak, which
// returns both streams; runWithOutputOn serves the cases where standard output has to be a device
// or a terminal. The file size limit is tested by a fork of its own, because the limit must apply
// to the child alone.
const std::string Searching = "\nSearching Vorlak archive: TESTS   \n\n";

std::string dataA() {
    return textBytes(3000, 1);
}
// Must stay longer than the 4000 byte file limit set in FailedSystemCallsEndWithTheSystemsReason,
// or the write of B.$C there would succeed.
std::string dataB() {
    return textBytes(7000, 2);
}
// 500 bytes fill two sectors of 256, the sector count the hobetaFile expectations below pass for
// C.
std::string dataC() {
    return noiseBytes(500, 3);
}

// t.$V with the entries A.$C, B.$C and C.$C.
FileMap threeEntries() {
    // Entry names are padded with spaces to the eight characters of a TR-DOS name; unvorlak shows
    // them without the padding, as A.$C.
    return archiveFiles("t", "TESTS",
                        entryRecord(plainEntry("A       ", dataA())) +
                            entryRecord(plainEntry("B       ", dataB())) +
                            entryRecord(plainEntry("C       ", dataC())));
}

// The name is padded to 18 columns, so A.$C is followed by 14 spaces, one more space and OK. A
// name over 46 characters would be cut by the buffer and lose the end of the line.
std::string testLine(const std::string& name) {
    char line[64];
    std::snprintf(line, sizeof line, "    testing: %-18s OK\n", name.c_str());
    return line;
}

// Runs unvorlak with its standard output on the file at outputPath (a device, a terminal) and
// its standard error captured.
RunResult runWithOutputOn(const TempDir& dir, const std::vector<std::string>& args,
                          const std::string& outputPath) {
    // Only standard error comes back through a pipe. What the program prints goes to outputPath,
    // so out stays empty in the result.
    int errPipe[2];
    if (::pipe(errPipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        // Opened before the chdir, so a relative outputPath would be taken from the directory of
        // the test process, not from dir. O_NOCTTY keeps a terminal opened here from becoming the
        // controlling terminal.
        const int output = ::open(outputPath.c_str(), O_WRONLY | O_NOCTTY);
        const int devNull = ::open("/dev/null", O_RDONLY);
        // _exit leaves without flushing the stdio buffers copied from the test process, which
        // would print their content twice. The caller sees the failure as status 126.
        if (output < 0 || devNull < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
        ::dup2(devNull, 0);
        ::dup2(output, 1);
        ::dup2(errPipe[1], 2);
        ::close(errPipe[0]);
        // The signal dispositions and descriptors set up above carry over into the program that is
        // started.
        execBinary(unvorlakBinary(), args);
    }
    ::close(errPipe[1]);
    RunResult result;
    char buffer[4096];
    // The pipe is emptied before waitpid, since a child with more to say than the pipe holds would
    // block and never exit. Zero means end of file; an interrupted read is tried again, and any
    // other error ends the loop.
    for (ssize_t got; (got = ::read(errPipe[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) result.err.append(buffer, static_cast<std::size_t>(got));
        if (got < 0 && errno != EINTR) break;
    }
    ::close(errPipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets 128 plus the signal number, as shells report it: a
    // segmentation fault, signal 11, gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TEST(UnvorlakChannels, DataAloneOnStandardOutputAndTheStatusOfUnmatchedNames) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        // Not compared for the -l row, where the test looks at the start of the listing and at one
        // entry line instead.
        std::string out;
        std::string err;
        int status;
    };
    const std::string listed = Searching + "Archive: t.$V, internal name \"TESTS\"\n";
    const Row rows[] = {
        {"pipe, one name matching nothing",
         {"-p", "t", "nosuch"},
         "",
         "Warning: no entry matches nosuch\n",
         11},
        {"pipe, one name of two matching",
         {"-p", "t", "C.$C", "nosuch"},
         dataC(),
         "Warning: no entry matches nosuch\n",
         11},
        {"pipe, no archive",
         {"-p", "nosuch"},
         "",
         "\nError: no archive nosuch.$V (nor nosuch.$V0)\n",
         10},
        {"test, each unmatched name named",
         {"-t", "t", "x*", "A.$C", "y?"},
         Searching + testLine("A.$C") + "No errors in 1 tested entry.\n",
         "Warning: no entry matches x*\nWarning: no entry matches y?\n",
         11},
        {"excluded, one exclusion matching nothing",
         {"-tq", "t", "-x", "B*", "a*"},
         "No errors in 2 tested entries.\n",
         "Warning: no entry matches -x a*\n",
         11},
        {"excluded and chosen",
         {"-tq", "t", "-x", "B*"},
         "No errors in 2 tested entries.\n",
         "",
         0},
        {"everything excluded",
         {"-t", "t", "-x", "*"},
         Searching,
         "Warning: no entry selected\n",
         11},
        {"names in another case, -C",
         {"-tqC", "t", "a.$c", "-x", "B.$C"},
         "No errors in 1 tested entry.\n",
         "",
         0},
        {"names in another case without -C",
         {"-tq", "t", "a.$c"},
         "",
         "Warning: no entry matches a.$c\n",
         11},
        {"list", {"-l", "t", "C*", "D*"}, "", "Warning: no entry matches D*\n", 11},
        {"unusable command line",
         {"-k", "t"},
         "",
         "unvorlak: unknown option -k\nTry 'unvorlak --help' for more information.\n",
         255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.writeAll(threeEntries());
        const RunResult r = runUnvorlak(dir, row.args);
        if (row.args[0] == "-l") {
            // rfind with position 0 can match only at the start, so this asks whether the output
            // begins with the expected heading.
            EXPECT_EQ(r.out.rfind(listed, 0), 0u) << r.out;
            EXPECT_NE(r.out.find(" C.$C\n"), std::string::npos) << r.out;
        } else {
            EXPECT_EQ(r.out, row.out);
        }
        EXPECT_EQ(r.err, row.err);
        EXPECT_EQ(r.status, row.status);
        EXPECT_EQ(dir.files(), threeEntries()); // nothing written
    }
    // A worse status wins over 11: a damaged entry among the chosen ones.
    TempDir dir;
    FileMap damaged = threeEntries();
    // The first record follows the 17 byte Hobeta header directly. Changing the stored CRC leaves
    // the packed stream intact, so A still unpacks and fails on the comparison alone.
    damaged["t.$V"][17 + RecordCrc] ^= 0x01; // A's CRC
    dir.writeAll(damaged);
    // Both problems are reported, the unmatched name first, but the exit status can carry one of
    // them: 12 for the damage. The piped output stays empty because A failed its check.
    RunResult r = runUnvorlak(dir, {"-p", "t", "A.$C", "nosuch"});
    EXPECT_EQ(r.status, 12);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("Warning: no entry matches nosuch\n\nError: A.$C: bad CRC"))
        << r.err;
    // Without arguments the usage goes where diagnostics go; asked for, it is the output.
    r = runUnvorlak(dir, {});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("Usage: unvorlak ")) << r.err;
    r = runUnvorlak(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Ties the help text to the status 11 that the rows above expect.
    EXPECT_NE(r.out.find("\n  11   a NAME or -x NAME matches no entry"), std::string::npos);
}

// Writing to /dev/full fails with "No space left on device". Short output may sit in a buffer
// until the program flushes it, so a status of 13 also shows that a failure at the final flush is
// noticed.
TEST(UnvorlakChannels, OutputThatCannotBeWrittenExitsThirteen) {
    struct Row {
        std::vector<std::string> args;
        int status;
    };
    const std::string reason = "\nError: can't write standard output: No space left on device\n";
    for (const Row& row : std::vector<Row>{{{"-l", "t"}, 13},
                                           {{"-t", "t"}, 13},
                                           {{"-v", "t"}, 13},
                                           {{"-p", "t"}, 13},
                                           {{"--scl", "-", "t"}, 13},
                                           {{"--help"}, 13},
                                           // A warning on standard error flushes the listing.
                                           {{"-l", "t", "A*", "nosuch"}, 13},
                                           // Extraction writes its files; its lines are chatter.
                                           {{"-d", "out", "t"}, 0}}) {
        SCOPED_TRACE(row.args[0]);
        TempDir dir;
        dir.writeAll(threeEntries());
        const RunResult r = runWithOutputOn(dir, row.args, "/dev/full");
        EXPECT_EQ(r.status, row.status);
        // Just the row with four arguments has an unmatched name, and it is the last of them. The
        // warning must come out before the error about standard output.
        const std::string warning =
            row.args.size() > 3 ? "Warning: no entry matches " + row.args[3] + "\n" : "";
        EXPECT_EQ(r.err, row.status == 0 ? "" : warning + reason);
    }
}

TEST(UnvorlakChannels, FailedSystemCallsEndWithTheSystemsReason) {
    TempDir dir;
    dir.writeAll(threeEntries());
    // A regular file used as a directory in the paths below makes the system answer "Not a
    // directory".
    dir.write("afile", "x");
    RunResult r = runUnvorlak(dir, {"-d", "afile/sub", "t"});
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.err, "\nError: can't open directory afile/sub: Not a directory\n");
    r = runUnvorlak(dir, {"--trd", "afile/d.trd", "t"});
    EXPECT_EQ(r.status, 13);
    // For a disk image the message names the folder that could not be opened, afile, and not the
    // image path that was typed.
    EXPECT_EQ(r.err, "\nError: can't open directory afile: Not a directory\n");
    // A file the size limit does not let through (with the signal of the limit ignored, as a
    // careful caller has it).
    const pid_t child = ::fork();
    if (child == 0) {
        // By default, passing the limit kills the process with SIGXFSZ. Ignored, the signal lets
        // the write fail with "File too large", and both this setting and the limit survive the
        // exec.
        std::signal(SIGXFSZ, SIG_IGN);
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        // Opened after the chdir so that err.txt lands in dir, where the parent reads it. The size
        // limit covers this file too, but the message is far shorter than 4000 bytes.
        const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
        ::dup2(err, 2);
        ::dup2(::open("/dev/null", O_WRONLY), 1);
        struct rlimit limit = {4000, 4000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        execBinary(unvorlakBinary(), {"-d", "out", "t", "B.$C"});
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that could not enter the directory gives 126 here, and one killed by a signal gives
    // 0, so neither passes for 13.
    EXPECT_EQ(WEXITSTATUS(status), 13);
    EXPECT_EQ(dir.read("err.txt"), "Error: can't write B.$C: File too large\n");
}

TEST(UnvorlakArchiveName, FoundInAnotherCaseWhenOneMatches) {
    TempDir dir;
    dir.writeAll(
        archiveFiles("sub/GAMES", "GAMES   ", entryRecord(plainEntry("A       ", dataA()))));
    // Noise does not shrink, so the two entries need over 80000 bytes, more than the 65280 one
    // volume holds, and the archive becomes a series.
    const std::string big = entryRecord(plainEntry("N       ", noiseBytes(40000, 5), false)) +
                            entryRecord(plainEntry("M       ", noiseBytes(40000, 6), false));
    dir.writeAll(archiveFiles("Big", "BIG     ", big));
    // The expectations below speak of two volumes, so the test stops here if the series did not
    // split.
    ASSERT_EQ(dir.files().count("Big.$V1"), 1u);

    RunResult r = runUnvorlak(dir, {"-l", "sub/games"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Archive: sub/GAMES.$V, internal name \"GAMES\"\n"), std::string::npos)
        << r.out;
    // The typed volume number need not exist: big.$v7 leads to the series that starts at Big.$V0,
    // with the case of the suffix ignored as well.
    r = runUnvorlak(dir, {"-l", "big.$v7"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Archive: Big.$V0 to Big.$V1 (2 volumes), internal name \"BIG\"\n"),
              std::string::npos)
        << r.out;

    // Two archives that differ from the typed name only in case: both named, none taken.
    dir.writeAll(archiveFiles("sub/Games", "OTHER   ", big));
    // The second archive is a series, so it is listed by its first volume, Games.$V0, while the
    // single file GAMES.$V is listed as it is.
    r = runUnvorlak(dir, {"-t", "sub/games"});
    EXPECT_EQ(r.status, 10);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nError: no archive sub/games; these differ from it only in case: "
                     "sub/GAMES.$V, sub/Games.$V0\n");
    // The name as typed wins when it is there.
    r = runUnvorlak(dir, {"-tq", "sub/Games"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Two entries prove that the series Games was read, since GAMES holds one.
    EXPECT_EQ(r.out, "No errors in 2 tested entries.\n");
}

TEST(UnvorlakDiskImages, OnStandardOutputButNeverOnATerminal) {
    TempDir dir;
    dir.writeAll(archiveFiles("t", "TESTS",
                              entryRecord(plainEntry("NOTES   ", dataA())) +
                                  entryRecord(plainEntry("NOTES   ", dataB())) +
                                  entryRecord(plainEntry("notes   ", dataC()))));
    const FileMap before = dir.files();
    // Names are compared with case, so notes.$C does not clash with the two NOTES entries and one
    // warning is enough.
    const std::string same = "Warning: NOTES~2.$C has the same TR-DOS name as NOTES.$C; TR-DOS "
                             "reaches only NOTES.$C\n";
    for (const char* option : {"--trd", "--scl"}) {
        SCOPED_TRACE(option);
        // -q silences the progress line but not the warning about the shared name.
        RunResult file = runUnvorlak(dir, {"-q", option, "d.img", "t"});
        EXPECT_EQ(file.status, 0);
        EXPECT_EQ(file.err, same);
        RunResult piped = runUnvorlak(dir, {option, "-", "t"});
        EXPECT_EQ(piped.status, 0);
        // Compared inside EXPECT_TRUE so that a failure prints the size instead of the whole
        // binary image.
        EXPECT_TRUE(piped.out == dir.read("d.img")) << piped.out.size() << " bytes";
        // The progress line moves to standard error because standard output carries the image. The
        // entries take 12, 28 and 2 sectors, 42 together, which leaves 2502 of the 2544 on an
        // empty TR-DOS disk.
        EXPECT_EQ(piped.err, same + " writing: standard output: 3 files, 42 sectors, 2502 free\n");
        FileMap expected = before;
        expected["d.img"] = dir.read("d.img");
        EXPECT_EQ(dir.files(), expected) << "no file named -";
        // Removed so that the second option starts from the same files and meets no existing
        // d.img.
        ASSERT_EQ(::unlink(dir.at("d.img").c_str()), 0);
    }

    // This end stays with the test, while the child opens the other end by its ptsname path as
    // standard output. The skip below gives up just the terminal part; the image checks above have
    // already run.
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    const RunResult r = runWithOutputOn(dir, {"--trd", "-", "t"}, std::string(::ptsname(terminal)));
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.err, "\nError: standard output is a terminal; no disk image written there\n");
    // Once the other side is closed, a read gives the bytes written to it, or else nothing.
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    char byte = 0;
    // Zero is end of file and -1 an error such as nothing to read, so both mean that no byte
    // arrived.
    EXPECT_LE(::read(terminal, &byte, 1), 0) << "something reached the terminal";
    ::close(terminal);
    EXPECT_EQ(dir.files(), before);
}

TEST(UnvorlakOverwrite, NeverReplacesAFileOfTheArchiveBeingRead) {
    // An entry whose PC name is the archive's own file name.
    const std::string content = entryRecord([] {
                                    HandEntry e = plainEntry("t       ", "not an archive");
                                    // Type V makes the PC name t.$V, the same as the archive file,
                                    // while the content is plain text that would destroy the
                                    // archive if it were written over it.
                                    e.type = 'V';
                                    return e;
                                }()) +
                                entryRecord(plainEntry("C       ", dataC()));
    TempDir dir;
    dir.writeAll(archiveFiles("real/t", "TESTS", content));
    ASSERT_EQ(::symlink("real/t.$V", dir.at("t.$V").c_str()), 0);
    const std::string skipped = "Warning: t.$V is a file of the archive being read, skipped\n";
    // The archive read through a link: neither the link nor what it leads to is replaced, and
    // the folder of the volume is the same folder by any path.
    RunResult r = runUnvorlak(dir, {"-oq", "t"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, skipped);
    r = runUnvorlak(dir, {"-oq", "-d", "real/../real", "t", "t.$V"});
    EXPECT_EQ(r.err, skipped);
    r = runUnvorlak(dir, {"-oq", "-d", "real", "real/t"});
    EXPECT_EQ(r.err, skipped);
    // A disk image has no other entries to go on with, so the same clash is an error with status
    // 13 instead of a skip.
    r = runUnvorlak(dir, {"-oq", "--trd", "real/t.$V", "t"});
    EXPECT_EQ(r.status, 13);
    EXPECT_EQ(r.err, "\nError: real/t.$V is a file of the archive being read; not replaced\n");
    struct stat info;
    // lstat looks at the link itself; stat would follow it and could not show whether the link had
    // been replaced by a file.
    ASSERT_EQ(::lstat(dir.at("t.$V").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(dir.read("real/t.$V"), archiveFiles("real/t", "TESTS", content).at("real/t.$V"));
    EXPECT_EQ(dir.read("C.$C"), hobetaFile("C", 'C', 0, 500, 2, dataC()));
    // The copy in real comes from the run that extracted into the archive's own folder, so the
    // other entry was written there too.
    EXPECT_EQ(dir.read("real/C.$C"), dir.read("C.$C"));
    // Elsewhere the entry is written like any other.
    r = runUnvorlak(dir, {"-oq", "-d", "out", "t"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The 14 bytes of text fit in one sector.
    EXPECT_EQ(dir.read("out/t.$V"), hobetaFile("t", 'V', 0, 14, 1, "not an archive"));
}

} // namespace
} // namespace vorlak::test
