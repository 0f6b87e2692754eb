// The open(2) flags of each FileHandle mode, shared by FileHandle and FileBatch.
#pragma once

#include "platform/file_handle.h"

namespace tarvelo::platform::posix {

int OpenFlags(FileHandle::Mode mode);

// Reading opens never wait, so a named pipe put where a file was cannot block them. A regular file
// that another process holds a lease on (a file server's client caching it, say) then fails with
// EWOULDBLOCK, and the holder has just been told to write its changes back and let go. This opens
// such a file for reading once that is done (the kernel bounds the wait), through a descriptor
// that pins the inode first, so it is still never a pipe. Returns -1 with errno set otherwise.
int OpenReadingAfterLeaseBreak(int folder, const char* name);

}  // namespace tarvelo::platform::posix
