// Packing and reading speed against zlib on a generated corpus, the cost of the adversarial
// classes against the corpus, and the engine's fixed memory. Prints one table.
//
//   engine_bench                 all benchmarks, then the table
//   engine_bench --pack-archive  packs ten full entries once and exits (for peak memory)
//   engine_bench --pack-corpus   packs the corpus once and exits (for counting instructions)
//   --real DIR                   also the files of DIR as a corpus of their own, the measure
//                                the classes are held against ("x real")
//   --classes                    lists the adversarial classes by number
//   --pack-once SET              packs SET once and prints its size, for counting instructions
//                                in packEntry: corpus, real (with --real) or a class number
#include "corpus.h"
#include "explode/explode.h"
#include "implode/imploder.h"
#include "implode/pack_entry.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vorlak::bench {
namespace {

// The engine lives in static storage, as in the program.
Imploder engine;

std::size_t totalSize(const std::vector<Entry>& entries) {
    std::size_t n = 0;
    for (const Entry& e : entries) n += e.data.size();
    return n;
}

void packAll(benchmark::State& state, const std::vector<Entry>* entries) {
    std::vector<std::uint8_t> out(MaxEntrySize);
    std::size_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const Entry& e : *entries) {
            const auto n = static_cast<std::uint32_t>(e.data.size());
            packed += packEntry(engine, e.data.data(), n, out.data(), n).packedSize;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["in"] = static_cast<double>(totalSize(*entries));
    state.counters["out"] = static_cast<double>(packed);
}

void zlibAll(benchmark::State& state, const std::vector<Entry>* entries, int level) {
    std::vector<Bytef> out(compressBound(MaxEntrySize));
    std::size_t packed = 0;
    for (auto _ : state) {
        packed = 0;
        for (const Entry& e : *entries) {
            uLongf n = static_cast<uLongf>(out.size());
            compress2(out.data(), &n, e.data.data(), static_cast<uLong>(e.data.size()), level);
            packed += n;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["in"] = static_cast<double>(totalSize(*entries));
    state.counters["out"] = static_cast<double>(packed);
}

struct PackedEntry {
    std::vector<std::uint8_t> stream;
    std::uint32_t size;
    std::uint8_t flags;
};

void explodeAll(benchmark::State& state, const std::vector<Entry>* entries) {
    std::vector<PackedEntry> packed;
    std::size_t in = 0;
    std::vector<std::uint8_t> buffer(MaxEntrySize);
    for (const Entry& e : *entries) {
        const auto n = static_cast<std::uint32_t>(e.data.size());
        const PackResult r = packEntry(engine, e.data.data(), n, buffer.data(), n);
        if (r.method != MethodImploded) continue;
        packed.push_back({{buffer.begin(), buffer.begin() + r.packedSize}, n, r.flags});
        in += n;
    }
    bool ok = true;
    for (auto _ : state) {
        for (const PackedEntry& p : packed) {
            ok &= explodeStream(p.stream.data(), p.stream.size(), p.size, p.flags, buffer.data()) ==
                  ExplodeResult::Ok;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    if (!ok) state.SkipWithError("a stream did not read back");
    state.counters["in"] = static_cast<double>(in);
}

// Collects the runs and prints them as one table at the end, with each pack benchmark's cost per
// byte against packing the corpus.
class TableReporter : public benchmark::BenchmarkReporter {
  public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            // CPU time: the figures are steadier on a shared machine.
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto counter = [&](const char* name) {
                auto it = run.counters.find(name);
                return it == run.counters.end() ? 0.0 : it->second.value;
            };
            rows_.push_back(
                {run.benchmark_name(), counter("in"), counter("out"), seconds, run.error_occurred});
        }
    }
    void Finalize() override {
        double corpusNsPerByte = 0;
        double realNsPerByte = 0;
        for (const Row& r : rows_) {
            if (r.name == "pack corpus") corpusNsPerByte = 1e9 * r.seconds / r.in;
            if (r.name == "pack real corpus") realNsPerByte = 1e9 * r.seconds / r.in;
        }
        std::printf("\n%-34s %9s %9s %7s %9s %8s %9s %7s\n", "benchmark", "in", "out", "out %",
                    "MB/s", "ns/byte", "x corpus", realNsPerByte > 0 ? "x real" : "");
        for (const Row& r : rows_) {
            const double nsPerByte = 1e9 * r.seconds / r.in;
            std::printf("%-34s %9.0f ", r.name.c_str(), r.in);
            if (r.out > 0) {
                std::printf("%9.0f %6.1f%%", r.out, 100.0 * r.out / r.in);
            } else {
                std::printf("%9s %7s", "-", "-");
            }
            std::printf(" %9.1f %8.2f", r.in / r.seconds / 1e6, nsPerByte);
            if (r.name.starts_with("pack ") && corpusNsPerByte > 0) {
                std::printf(" %9.2f", nsPerByte / corpusNsPerByte);
                if (realNsPerByte > 0) std::printf(" %7.2f", nsPerByte / realNsPerByte);
            }
            std::printf("%s\n", r.failed ? "  FAILED" : "");
        }
    }

  private:
    struct Row {
        std::string name;
        double in, out, seconds;
        bool failed;
    };
    std::vector<Row> rows_;
};

void printMemory() {
    std::printf("fixed engine state: sizeof(Imploder) = %zu bytes (window %zu, match index %zu, "
                "bit writer %zu)\n",
                sizeof(Imploder), sizeof(Imploder::window), sizeof(MatchIndex), sizeof(BitWriter));
}

// Ten full entries, the most one archive holds: for measuring peak resident memory.
int packArchive(const std::vector<Entry>& corpus) {
    static std::uint8_t input[MaxEntrySize];
    static std::uint8_t output[MaxEntrySize];
    std::size_t packed = 0;
    std::size_t source = 0;
    std::size_t offset = 0;
    for (int i = 0; i < 10; ++i) {
        for (std::size_t n = 0; n < MaxEntrySize; ++n) {
            if (offset == corpus[source].data.size()) {
                source = (source + 1) % corpus.size();
                offset = 0;
            }
            input[n] = corpus[source].data[offset++];
        }
        packed += packEntry(engine, input, MaxEntrySize, output, MaxEntrySize).packedSize;
    }
    std::printf("packed 10 x %u bytes into %zu bytes\n", MaxEntrySize, packed);
    printMemory();
    return 0;
}

// FNV-1a over bytes, continuing from `hash`.
std::uint64_t fnv1a(std::uint64_t hash, const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3u;
    return hash;
}

// The corpus once, as one iteration of "pack corpus", with a hash of everything packEntry
// returned (the header fields and the bytes delivered), so that a change to the engine can be
// shown to leave its output alone.
int packCorpus(const std::vector<Entry>& corpus) {
    static std::uint8_t output[MaxEntrySize];
    std::size_t packed = 0;
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const Entry& e : corpus) {
        const auto n = static_cast<std::uint32_t>(e.data.size());
        const PackResult r = packEntry(engine, e.data.data(), n, output, n);
        const std::uint8_t fields[] = {static_cast<std::uint8_t>(r.packedSize),
                                       static_cast<std::uint8_t>(r.packedSize >> 8),
                                       static_cast<std::uint8_t>(r.crc),
                                       static_cast<std::uint8_t>(r.crc >> 8),
                                       static_cast<std::uint8_t>(r.crc >> 16),
                                       static_cast<std::uint8_t>(r.crc >> 24),
                                       r.method,
                                       r.flags};
        hash = fnv1a(fnv1a(hash, fields, sizeof fields), output, r.packedSize);
        packed += r.packedSize;
    }
    std::printf("packed %zu bytes into %zu bytes, output hash %016llx\n", totalSize(corpus), packed,
                static_cast<unsigned long long>(hash));
    return 0;
}

// One set packed once, nothing else: run under callgrind with collection only inside
// packEntry, the instructions it reports are the engine's for this many bytes.
int packOnce(const char* name, const std::vector<Entry>& entries) {
    static std::uint8_t output[MaxEntrySize];
    std::size_t packed = 0;
    for (const Entry& e : entries) {
        const auto n = static_cast<std::uint32_t>(e.data.size());
        packed += packEntry(engine, e.data.data(), n, output, n).packedSize;
    }
    std::printf("%s: packed %zu bytes into %zu bytes\n", name, totalSize(entries), packed);
    return 0;
}

// Takes "--real DIR" out of the arguments; "" when there is none.
std::string takeRealDirectory(int& argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--real") != 0) continue;
        std::string directory = argv[i + 1];
        for (int j = i; j + 2 <= argc; ++j) argv[j] = argv[j + 2];
        argc -= 2;
        return directory;
    }
    return "";
}

} // namespace
} // namespace vorlak::bench

int main(int argc, char** argv) {
    using namespace vorlak::bench;
    static const std::vector<Entry> corpus = typicalCorpus();
    if (argc > 1 && std::strcmp(argv[1], "--pack-archive") == 0) return packArchive(corpus);
    if (argc > 1 && std::strcmp(argv[1], "--pack-corpus") == 0) return packCorpus(corpus);

    const std::string realDirectory = takeRealDirectory(argc, argv);
    static const std::vector<Entry> real =
        realDirectory.empty() ? std::vector<Entry>{} : fileCorpus(realDirectory);
    static const std::vector<Entry> classes = [] {
        std::vector<Entry> all = adversarialClasses();
        for (Entry& e : keyCrowdingClasses()) all.push_back(std::move(e));
        return all;
    }();
    if (argc > 1 && std::strcmp(argv[1], "--classes") == 0) {
        for (std::size_t k = 0; k < classes.size(); ++k) {
            std::printf("%zu\t%s\n", k, classes[k].kind.c_str());
        }
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "--pack-once") == 0) {
        const std::string set = argv[2];
        if (set == "corpus") return packOnce("corpus", corpus);
        if (set == "real") return real.empty() ? 2 : packOnce("real corpus", real);
        const std::size_t k = std::strtoul(set.c_str(), nullptr, 10);
        if (k >= classes.size()) return 2;
        return packOnce(classes[k].kind.c_str(), {classes[k]});
    }

    static std::vector<std::vector<Entry>> single;
    for (const Entry& e : classes) single.push_back({e});

    benchmark::RegisterBenchmark("pack corpus", packAll, &corpus);
    benchmark::RegisterBenchmark("zlib -6 corpus", zlibAll, &corpus, 6);
    benchmark::RegisterBenchmark("zlib -9 corpus", zlibAll, &corpus, 9);
    benchmark::RegisterBenchmark("explode corpus", explodeAll, &corpus);
    if (!real.empty()) {
        benchmark::RegisterBenchmark("pack real corpus", packAll, &real);
        benchmark::RegisterBenchmark("zlib -6 real corpus", zlibAll, &real, 6);
        benchmark::RegisterBenchmark("zlib -9 real corpus", zlibAll, &real, 9);
        benchmark::RegisterBenchmark("explode real corpus", explodeAll, &real);
    }
    for (const auto& one : single) {
        benchmark::RegisterBenchmark(("pack " + one[0].kind).c_str(), packAll, &one);
    }
    benchmark::Initialize(&argc, argv);
    std::printf("corpus: %zu entries, %zu bytes\n", corpus.size(), totalSize(corpus));
    if (!real.empty()) {
        std::printf("real corpus: %zu entries, %zu bytes from %s\n", real.size(), totalSize(real),
                    realDirectory.c_str());
    }
    printMemory();
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
