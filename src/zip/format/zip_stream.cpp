// TZipStream's shared reading helper.
#include "zip/format/zip_stream.h"

namespace tarvelo::zip {

bool TZipStream::ReadFully(void* data, size_t size) {
    auto* p = static_cast<unsigned char*>(data);
    while (size > 0) {
        size_t n = Read(p, size);
        if (n == 0)
            return false;
        p += n;
        size -= n;
    }
    return true;
}

}  // namespace tarvelo::zip
