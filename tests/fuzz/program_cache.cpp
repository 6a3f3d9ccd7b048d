// The shader program binary the device kept from an earlier run, as read
// back from the cache folder before any of it reaches the driver.
#include "FuzzSupport.h"

#include "platform/d3d9_program_cache.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vorn::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The key a file holds (bytes 8 to 15) is taken as the expected one, so
    // that inputs reach the checks behind it.
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8 && 8 + i < size; ++i) key |= static_cast<std::uint64_t>(data[8 + i]) << (8 * i);
    const auto parsed = d3d9gl::parseProgramCache(data, size, key);
    if (parsed && d3d9gl::encodeProgramCache(*parsed, key) != std::vector<std::uint8_t>(data, data + size)) {
        __builtin_trap();
    }
    const std::string path = vorn::fuzz::writeScratch("program.bin", data, size);
    const auto read = d3d9gl::readProgramCache(path, key);
    if (read.has_value() != parsed.has_value()) __builtin_trap();
    return 0;
}
