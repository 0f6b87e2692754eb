// The system's random source, for salts and keys that must not be guessed.
#include <sys/random.h>

#include <cerrno>

#include "platform/platform.h"

namespace tarvelo::platform {

bool SystemRandomBytes(void* data, size_t size) {
    auto* out = static_cast<unsigned char*>(data);
    while (size > 0) {
        const ssize_t n = getrandom(out, size, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        out += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace tarvelo::platform
