#include "platform/process.h"
#include "unvorlak.h"

int main(int argc, char** argv) {
    vorlak::ignoreWriteSignals();
    static vorlak::UnvorlakRun run;
    return vorlak::runUnvorlak(argc, argv, run);
}
