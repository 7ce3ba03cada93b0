#include "cli/driver.h"

// The status reaches the shell modulo 256, so -1 arrives as 255.
int main(int argc, char** argv) {
    return vorlak::runVorlak(argc, argv);
}
