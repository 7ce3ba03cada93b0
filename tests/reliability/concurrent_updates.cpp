#include "reliability/concurrent_updates.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "reliability/leftovers.h"
#include "support/e2e.h"
#include "support/format_bytes.h"

namespace vorlak::test {

const std::vector<MeetingKind>& meetingKinds() {
    static const std::vector<MeetingKind> kinds = {
        {"grow/grow", 60000, {10000, 8000}},           {"grow/keep", 60000, {10000, 100}},
        {"same file", 30000, {3000, 3000}, true},      {"series/series", 100000, {3000, 4000}},
        {"three writers", 60000, {2000, 3000, 10000}}, {"grow/read", 60000, {10000}, false, 2},
    };
    return kinds;
}

namespace {

// The TR-DOS name of the file a writer adds.
std::string stemOf(const MeetingKind& kind, std::size_t writer) {
    if (kind.sameFile) return "GAME";
    std::string stem = "F";
    stem += std::to_string(writer);
    return stem;
}

std::string inputName(const MeetingKind& kind, std::size_t writer) {
    return stemOf(kind, writer) + ".$C";
}

// Where reader k of a round in dir leaves what it read: beside dir, not in it.
std::string readerOutput(const TempDir& dir, int k) {
    std::string path = dir.path();
    path += ".read";
    path += std::to_string(k);
    return path;
}

// Starts one vorlak per writer and one unvorlak -p per reader, all held at a pipe until every
// one is forked, then let go together; returns the exit statuses, the writers' first.
std::vector<int> runTogether(const TempDir& dir, const MeetingKind& kind) {
    int gate[2];
    if (::pipe(gate) != 0) throw std::runtime_error("pipe failed");
    std::vector<pid_t> children;
    const int writers = static_cast<int>(kind.added.size());
    for (int c = 0; c < writers + kind.readers; ++c) {
        const pid_t child = ::fork();
        if (child < 0) throw std::runtime_error("fork failed");
        if (child == 0) {
            ::close(gate[1]);
            char byte;
            while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            const int devNull = ::open("/dev/null", O_RDWR);
            const int out = c < writers ? devNull
                                        : ::open(readerOutput(dir, c - writers).c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(devNull, 0);
            ::dup2(out, 1);
            ::dup2(devNull, 2);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            if (c < writers) {
                execBinary(vorlakBinary(), {"arch", inputName(kind, static_cast<std::size_t>(c))});
            }
            execBinary(unvorlakBinary(), {"-p", "arch"});
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]); // every child's read returns now
    std::vector<int> statuses;
    for (pid_t child : children) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    return statuses;
}

std::string readAndRemove(const std::string& path) {
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            bytes.append(buffer, got);
        }
        std::fclose(file);
    }
    std::remove(path.c_str());
    return bytes;
}

} // namespace

MeetingTally runMeetings(const MeetingKind& kind, int rounds) {
    MeetingTally tally;
    for (int round = 0; round < rounds; ++round) {
        const auto seed = static_cast<std::uint32_t>(round * 16 + 1);
        TempDir dir;
        const std::string old = storedEntriesOfSize(kind.oldSize, seed);
        dir.writeAll(archiveFiles("arch", "ARCH", old));
        std::string oldData;
        for (const EntryView& e : parseEntries(old)) oldData += e.data;
        std::vector<std::string> added;
        for (std::size_t w = 0; w < kind.added.size(); ++w) {
            const std::size_t n = kind.added[kind.sameFile ? 0 : w];
            added.push_back(
                noiseBytes(n, seed + 1 + static_cast<std::uint32_t>(kind.sameFile ? 0 : w)));
            dir.write(inputName(kind, w),
                      hobetaFile(stemOf(kind, w), 'C', 0, static_cast<unsigned>(n),
                                 static_cast<unsigned>((n + 255) / 256), added.back()));
        }

        const std::vector<int> statuses = runTogether(dir, kind);
        ++tally.rounds;
        tally.temporariesLeft += static_cast<int>(leftovers(dir.files()).size());
        const RunResult loaded = runBinary(unvorlakBinary(), dir, {"-p", "arch"});
        // A reader sees the archive before the update or after it, never a mix: with one writer
        // that is the old data or what is there now.
        for (int k = 0; k < kind.readers; ++k) {
            const std::string read = readAndRemove(readerOutput(dir, k));
            const int status = statuses[kind.added.size() + static_cast<std::size_t>(k)];
            if (status != 0 || (read != oldData && read != loaded.out)) ++tally.readsTorn;
        }
        if (loaded.status != 0 || loaded.out.compare(0, oldData.size(), oldData) != 0) {
            ++tally.archivesLost;
            continue;
        }
        // What follows the old entries is the data of the updates that made it, in the order
        // they committed: take each writer's data off where it stands.
        std::vector<bool> found(added.size(), false);
        std::size_t at = oldData.size();
        for (bool progress = true; progress && at < loaded.out.size();) {
            progress = false;
            for (std::size_t w = 0; w < added.size(); ++w) {
                if (found[w] || loaded.out.compare(at, added[w].size(), added[w]) != 0) continue;
                found[w] = true;
                at += added[w].size();
                progress = true;
                break;
            }
        }
        if (at != loaded.out.size()) ++tally.archivesLost; // something unaccounted for
        for (std::size_t w = 0; w < added.size(); ++w) {
            if (statuses[w] != 0) {
                ++tally.updatesFailed;
            } else if (!found[w]) {
                ++tally.updatesLost;
            }
        }
    }
    return tally;
}

} // namespace vorlak::test
