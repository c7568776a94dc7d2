// One libFuzzer program; ZUDURED_FUZZ_TARGET names the entry point it drives.

#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const fuzz::Target *target = [] {
        const fuzz::Target *t = fuzz::findTarget(ZUDURED_FUZZ_TARGET);
        if (!t) {
            std::fprintf(stderr, "no fuzz target %s\n", ZUDURED_FUZZ_TARGET);
            std::exit(2);
        }
        return t;
    }();
    target->run(data, size);
    return 0;
}
