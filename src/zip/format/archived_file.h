// What the writer reports of each file its archive holds: the file as it was read, so that
// whatever comes after the archive (emptying, archive marks) can tell whether it changed since.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tarvelo::zip {

// Size (as read), modification time to the nanosecond, inode and device.
using TArchivedIdentity = platform::ArchivedState;

inline TArchivedIdentity IdentityOf(const platform::FileInfo& info) {
    TArchivedIdentity identity;
    identity.size = info.size;
    identity.mtime = info.mtime;
    identity.mtimeNs = info.mtimeNs;
    identity.inode = info.inode;
    identity.device = info.device;
    return identity;
}

// A file chosen by file selection, as it was listed.
struct TSelectedFile {
    std::string path;
    TArchivedIdentity identity;
};

}  // namespace tarvelo::zip
