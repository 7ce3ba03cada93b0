#include "unvorlak.h"

int main(int argc, char** argv) {
    static vorlak::UnvorlakRun run;
    return vorlak::runUnvorlak(argc, argv, run);
}
