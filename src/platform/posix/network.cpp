// Sockets: ending a connection at once.
#include <sys/socket.h>

#include "platform/platform.h"

namespace tarvelo::platform {

void ShutDownConnection(int64_t socket) {
    ::shutdown(static_cast<int>(socket), SHUT_RDWR);  // a socket already closed just says so
}

}  // namespace tarvelo::platform
