// The fixed state of one run's intake, fresh for every test: the image, the buffers, the
// engine, the options and the listings, and the context over them. Large: allocate it.
#pragma once

#include "implode/imploder.h"
#include "intake/intake.h"
#include "intake/pattern_listings.h"

namespace vorlak::test {

struct IntakeRig {
    ArchiveImage image;
    EntryBuffers buffers;
    Imploder engine;
    IntakeOptions options;
    PatternListings listings;
    IntakeContext context{image, options, engine, buffers, listings};
};

} // namespace vorlak::test
