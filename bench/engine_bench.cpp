// Packing and reading speed against zlib on a generated corpus, the cost of the adversarial
// classes against the corpus, and the engine's fixed memory. Prints one table.
//
//   engine_bench                 all benchmarks, then the table
//   engine_bench --pack-archive  packs ten full entries once and exits (for peak memory)
//   engine_bench --pack-corpus   packs the corpus once and exits (for counting instructions)
#include "corpus.h"
#include "explode/explode.h"
#include "implode/imploder.h"
#include "implode/pack_entry.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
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
        for (const Row& r : rows_) {
            if (r.name == "pack corpus") corpusNsPerByte = 1e9 * r.seconds / r.in;
        }
        std::printf("\n%-34s %9s %9s %7s %9s %8s %9s\n", "benchmark", "in", "out", "out %", "MB/s",
                    "ns/byte", "x corpus");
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

} // namespace
} // namespace vorlak::bench

int main(int argc, char** argv) {
    using namespace vorlak::bench;
    static const std::vector<Entry> corpus = typicalCorpus();
    if (argc > 1 && std::strcmp(argv[1], "--pack-archive") == 0) return packArchive(corpus);
    if (argc > 1 && std::strcmp(argv[1], "--pack-corpus") == 0) return packCorpus(corpus);

    static const std::vector<Entry> classes = adversarialClasses();
    static std::vector<std::vector<Entry>> single;
    for (const Entry& e : classes) single.push_back({e});

    benchmark::RegisterBenchmark("pack corpus", packAll, &corpus);
    benchmark::RegisterBenchmark("zlib -6 corpus", zlibAll, &corpus, 6);
    benchmark::RegisterBenchmark("zlib -9 corpus", zlibAll, &corpus, 9);
    benchmark::RegisterBenchmark("explode corpus", explodeAll, &corpus);
    for (const auto& one : single) {
        benchmark::RegisterBenchmark(("pack " + one[0].kind).c_str(), packAll, &one);
    }
    benchmark::Initialize(&argc, argv);
    std::printf("corpus: %zu entries, %zu bytes\n", corpus.size(), totalSize(corpus));
    printMemory();
    TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
