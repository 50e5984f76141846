// The Linux release binary links the C++ runtime in (see src/CMakeLists.txt).
// That runtime, built against a newer C library than the oldest one the
// binary is meant for, names arc4random (glibc 2.36) from std::random_device,
// which the program never uses. Defining it here keeps the binary's needs at
// glibc 2.35, with the same source of randomness: the kernel's getrandom.
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

// Never called by the program itself; kept correct for the runtime's sake.
extern "C" std::uint32_t arc4random() {
    std::uint32_t value = 0;
    for (;;) {
        ssize_t got = getrandom(&value, sizeof value, 0);
        if (got == static_cast<ssize_t>(sizeof value)) return value;
        if (got < 0 && errno != EINTR) std::abort(); // as the C library's own does
    }
}
