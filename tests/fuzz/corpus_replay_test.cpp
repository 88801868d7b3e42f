// Feeds every input of a fuzz target's corpus to the target's own harness: what the fuzzer
// kept must keep passing here, under the sanitizers. A harness stops the process on a fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A corpus emptied by mistake must not pass.
#ifndef KF_FUZZ_MIN_INPUTS
#define KF_FUZZ_MIN_INPUTS 1
#endif

namespace kf {
namespace {

TEST(KF_FUZZ_SUITE, CorpusPassesTheHarness) {
    int inputs = 0;
    for (const auto& file : std::filesystem::directory_iterator(KF_FUZZ_CORPUS)) {
        SCOPED_TRACE(file.path().string());
        const std::string bytes = test::ReadFileBytes(file.path());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                         bytes.size()),
                  0);
        ++inputs;
    }
    EXPECT_GE(inputs, KF_FUZZ_MIN_INPUTS);
}

}  // namespace
}  // namespace kf
