// Benchmark data: a generated corpus of typical TR-DOS content and the adversarial classes, made
// here from fixed seeds, and a corpus read from the files of a directory (bench/run.sh gathers
// real Spectrum files there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlak::bench {

struct Entry {
    std::string kind;
    std::vector<std::uint8_t> data; // at most 65280 bytes
};

// About 1 MB: Z80-like code, 6912-byte screens with attributes, BASIC programs and text.
std::vector<Entry> typicalCorpus();

// Classes that push the match finder to its worst: random bytes over a small alphabet,
// periodic data just past the decline test, context-key collisions and long runs.
std::vector<Entry> adversarialClasses();

// Classes built from the packer's own context keys when the benchmark runs, so that they follow
// every change of key: random pairs (4K mode) and triples (8K mode) of the byte strings that
// share the key most of them share.
std::vector<Entry> keyCrowdingClasses();

// Every regular file of directory, in name order, as entries of at most 65280 bytes (a longer
// file gives several, as vorlak splits it).
std::vector<Entry> fileCorpus(const std::string& directory);

} // namespace vorlak::bench
