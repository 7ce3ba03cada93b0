/*
 * Gives each test a scratch directory to run a program in, then compares what the run printed and
 * left on disk with what was expected. `expectCase` shows the whole path: it writes the starting
 * files, runs the program, checks both streams and the exit status, and compares the files on
 * disk. The file sets from before and after then go on to the unzip check. File sets travel as
 * maps from relative path to bytes, so building, snapshotting and comparing a directory share one
 * form.
 */
#include "support/e2e.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "built_paths.h"
#include "support/zip_check.h"

namespace vorlak::test {

namespace {

void removeTree(const std::string& path) {
    struct stat info;
    // `lstat` describes a symbolic link itself, so a link to a directory is unlinked below and its
    // target is left alone.
    if (::lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        ::chmod(path.c_str(), 0700); // tests may have taken permissions away
        if (DIR* dir = ::opendir(path.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                std::string name = entry->d_name;
                // Children go first, because `rmdir` only removes an empty directory.
                if (name != "." && name != "..") removeTree(path + "/" + name);
            }
            ::closedir(dir);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// Walks depth first and joins names with '/', so a file c in a/b gets the key "a/b/c". Directories
// get no key of their own, which leaves an empty one invisible to `differences`.
void collect(const std::string& root, const std::string& relative, FileMap& files) {
    std::string full = relative.empty() ? root : root + "/" + relative;
    DIR* dir = ::opendir(full.c_str());
    if (dir == nullptr) return;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string rel = relative.empty() ? name : relative + "/" + name;
        struct stat info;
        if (::lstat((root + "/" + rel).c_str(), &info) != 0) continue;
        // Whatever is neither a directory nor a regular file, such as a link or a pipe, falls
        // through both branches and is not recorded.
        if (S_ISDIR(info.st_mode)) {
            collect(root, rel, files);
        } else if (S_ISREG(info.st_mode)) {
            std::ifstream in(root + "/" + rel, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[rel] = bytes.str();
        }
    }
    ::closedir(dir);
}

// The environment's value when it has one, else the path this build was made with.
std::string fromEnv(const char* name, const char* built) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : built;
}

} // namespace

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vorlak-test-XXXXXX";
    // `mkdtemp` replaces the X's in place, so it needs a writable, terminated copy of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    removeTree(path_);
}

void TempDir::write(const std::string& relative, const std::string& bytes) const {
    std::string full = at(relative);
    // Creates the missing parents from the top down, starting after the temporary directory's own
    // path: for "a/b/c" it makes a, then a/b. The result of `mkdir` is ignored because a parent
    // may already exist; if one is really missing, opening the file fails and the check below
    // throws.
    for (std::size_t slash = full.find('/', path_.size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1)) {
        ::mkdir(full.substr(0, slash).c_str(), 0777);
    }
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + full);
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string TempDir::read(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TempDir::writeAll(const FileMap& files) const {
    for (const auto& [name, bytes] : files) write(name, bytes);
}

FileMap TempDir::files() const {
    FileMap files;
    collect(path_, "", files);
    return files;
}

// The child changes to the test directory before the exec, so a relative `binary` is looked up
// there and not in the caller's directory.
RunResult runBinary(const std::string& binary, const TempDir& dir,
                    const std::vector<std::string>& args) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        // `_exit` ends the child without running the exit handlers or flushing the stdio buffers
        // it inherited from the test process. Status 126 marks a failed `chdir`, 127 a failed
        // exec.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        execBinary(binary, args);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent's write ends have to be closed by now: a pipe reports end of file only when no
    // process holds its write end.
    RunResult result;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // Both pipes are drained together. Reading one to its end first could deadlock, with the child
    // blocked on the other, full pipe. There is no timeout, so a child that keeps its output open
    // keeps the test waiting.
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // Tests for any event, not just `POLLIN`, because a closed pipe may report only a
            // hang-up and still has to be read to see its end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // End of file and real errors retire the pipe; an interrupted read is left for the
            // next round.
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // `poll` skips negative descriptors, so the array keeps its order and still
                // matches `sinks`.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A normal exit with 3 gives 3; death by signal 9 gives 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult runUnvorlak(const TempDir& dir, const std::vector<std::string>& args) {
    return runBinary(unvorlakBinary(), dir, args);
}

void execBinary(const std::string& binary, const std::vector<std::string>& args) {
    // The pointers borrow from `binary` and `args`, which outlive the call. The casts only satisfy
    // the signature of `execv`, and the list must end in a null pointer.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
}

std::string vorlakBinary() {
    return fromEnv("VORLAK_BIN", VORLAK_BUILT_VORLAK);
}
std::string unvorlakBinary() {
    return fromEnv("UNVORLAK_BIN", VORLAK_BUILT_UNVORLAK);
}
std::string sourceDir() {
    return fromEnv("VORLAK_SOURCE_DIR", VORLAK_BUILT_SOURCE_DIR);
}

void expectCase(const CliCase& c) {
    // Adds the case's name to each failure reported below, which tells the rows of a table apart.
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.writeAll(c.before);
    RunResult result = runBinary(vorlakBinary(), dir, c.args);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, c.status);
    // With `unchanged` set, `after` is not looked at.
    expectFiles(dir, c.unchanged ? c.before : c.after);
    expectUnzipDecodesArchives(c.before, dir.files());
}

// "imploding %  " takes 13 columns, and the backspaces after `live` step back over it so that
// "storing" overwrites it. This works because each backspace pair and two digits in `live` leave
// the cursor where it was.
std::string storedLine(const std::string& name8, char type, const std::string& live) {
    return "  Adding: " + name8 + " " + std::string(1, type) + "  imploding %  " + live +
           "\b\b\b\b\b\b\b\b\b\b\b\b\bstoring   ( 0.0%), done.\n";
}

// With a and b present but a (with other bytes) and c expected, the result is "changed a; missing
// c; unexpected b; ".
std::string differences(const FileMap& actual, const FileMap& expected) {
    std::string text;
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        if (found == actual.end()) {
            text += "missing " + name + "; ";
        } else if (found->second != bytes) {
            text += "changed " + name + "; ";
        }
    }
    for (const auto& [name, bytes] : actual) {
        if (expected.count(name) == 0) text += "unexpected " + name + "; ";
    }
    return text;
}

void expectFiles(const TempDir& dir, const FileMap& expected) {
    // Comparing the summary with "" keeps file contents, often binary, out of the failure message.
    EXPECT_EQ(differences(dir.files(), expected), "");
}

} // namespace vorlak::test
