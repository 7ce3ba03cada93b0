#include "platform/process.h"
#include "unvorlak.h"

int main(int argc, char** argv) {
    vorlak::ignoreWriteSignals();
    // All zero at start: the run's buffers take no room in the program file.
    static constinit vorlak::UnvorlakRun run{};
    return vorlak::runUnvorlak(argc, argv, run);
}
