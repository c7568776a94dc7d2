#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Entry points shared by the libFuzzer harnesses (fuzz/) and by the replay
// of every input that once crashed or hung (tst_fuzzregressions). Each one
// drives one reader of outside input with arbitrary bytes and aborts, naming
// the broken rule on standard error, when that reader's own rules do not
// hold for what it returned.
namespace fuzz {

struct Target {
    const char *name;    // also the folder of its inputs: tests/fuzz-regressions/<name>/
    void (*run)(const uint8_t *data, size_t size);
};

const std::vector<Target> &targets();
// Null when there is no target of that name.
const Target *findTarget(const char *name);

} // namespace fuzz
