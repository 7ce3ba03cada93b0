#include "lost_report.h"

#include "pc_name.h"
#include "platform/console.h"
#include "wildcard.h"

namespace vorlak {

namespace {

bool chosen(const UnvorlakOptions& options, const char* name) {
    if (options.patterns.empty()) return true;
    for (const char* pattern : options.patterns) {
        if (matchesPattern(pattern, name)) return true;
    }
    return false;
}

} // namespace

void printLost(const UnvorlakRun& run, const UnvorlakOptions& options, std::size_t index,
               std::size_t& next, LostCount& count) {
    const RecoveryReport& report = run.recovery;
    for (; next < report.lostCount && report.lost[next].before <= index; ++next) {
        const LostEntry& lost = report.lost[next];
        const unsigned volume = lost.volume;
        if (lost.cause == LostCause::NoWholeEntry) {
            if (!options.patterns.empty()) continue;
            count.bytes += lost.bytes;
            consolePrint("    testing: %-18s lost in volume %u: %u bytes hold no whole entry\n",
                         "?", volume, static_cast<unsigned>(lost.bytes));
            continue;
        }
        const PcName name = hobetaFileName(lost.fields);
        if (!chosen(options, name.data())) continue;
        ++count.entries;
        const char* why = lost.cause == LostCause::MissingVolume   ? "missing"
                          : lost.cause == LostCause::DamagedHeader ? "its header is damaged"
                                                                   : "its content ends inside it";
        consolePrint("    testing: %-18s lost in volume %u (%s)\n", name.data(), volume, why);
    }
}

} // namespace vorlak
