// The open(2) flags of each FileHandle mode, shared by FileHandle and FileBatch.
#pragma once

#include "platform/file_handle.h"

namespace tarvelo::platform::posix {

int OpenFlags(FileHandle::Mode mode);

}  // namespace tarvelo::platform::posix
