// Runs the real binaries in fresh temporary directories and reports exactly what they did:
// the stdout bytes, the exit status and every file left behind.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vorlak::test {

using FileMap = std::map<std::string, std::string>; // relative path -> bytes

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;
    void writeAll(const FileMap& files) const;
    // Every regular file below the directory (links not followed), by relative path.
    FileMap files() const;

  private:
    std::string path_;
};

struct RunResult {
    std::string out; // standard output, byte for byte
    std::string err; // standard error (vorlak writes nothing there, unvorlak its diagnostics)
    int status = -1; // exit status 0..255, or 128 + signal
};

// Runs binary with args in dir (as the working directory), stdin from /dev/null.
RunResult runBinary(const std::string& binary, const TempDir& dir,
                    const std::vector<std::string>& args);

// Runs unvorlak with args in dir.
RunResult runUnvorlak(const TempDir& dir, const std::vector<std::string>& args);

// In a forked child: replaces the process with binary and args; exits 127 when exec fails.
[[noreturn]] void execBinary(const std::string& binary, const std::vector<std::string>& args);

// The built programs and the source tree; $VORLAK_BIN, $UNVORLAK_BIN and $VORLAK_SOURCE_DIR
// name others.
std::string vorlakBinary();
std::string unvorlakBinary();
std::string sourceDir();

// One row of a command-line table: files before, arguments, exact stdout, status, and the
// exact set of files afterwards (same as before when `after` is left empty and `unchanged`).
struct CliCase {
    std::string name;
    FileMap before;
    std::vector<std::string> args;
    std::string out;
    int status = 0;
    FileMap after;
    bool unchanged = false; // expect exactly `before` afterwards
};

// Runs the case through vorlak and checks every expectation with gtest assertions.
void expectCase(const CliCase& c);

// The console line of an entry that ends up stored: its name and type, the live percentage bytes
// exactly as given (a backspace pair and two digits per block fetched), then the saving.
std::string storedLine(const std::string& name8, char type, const std::string& live);

// The names in which two sets of files differ, as "missing N; ", "changed N; " and
// "unexpected N; " ("" when they are the same), for short failure messages.
std::string differences(const FileMap& actual, const FileMap& expected);

// Fails the test, naming the files, unless dir holds exactly the expected files.
void expectFiles(const TempDir& dir, const FileMap& expected);

} // namespace vorlak::test
