// WritePrivateFile: an owner-only file replaced whole or not at all.
#include "run/private_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "platform/platform.h"

namespace tarvelo::run {

bool WritePrivateFile(const std::string& path, const std::string& text) {
    // The temporary file is created owner-only and keeps that mode when renamed into place.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    const std::string temp = platform::CreateTempFile(folder, ".tarvelo");
    if (temp.empty()) {
        return false;
    }
    auto fail = [&temp] {
        const int error = errno;
        std::remove(temp.c_str());
        errno = error;
        return false;
    };
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return fail();
        }
        out << text;
        out.flush();
        if (!out) {
            return fail();
        }
    }
    if (!platform::RenameReplace(temp, path)) {
        return fail();
    }
    return true;
}

}  // namespace tarvelo::run
