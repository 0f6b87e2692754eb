// Where things are on a POSIX system: archivers in the usual bin folders, XDG base folders.
#include "platform/system_places.h"

#include <cstdlib>
#include <initializer_list>

#include "platform/platform.h"

namespace tarvelo::platform {

namespace {

std::string EnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string FirstInstalled(std::initializer_list<const char*> candidates) {
    for (const char* candidate : candidates) {
        if (FileExists(candidate)) {
            return candidate;
        }
    }
    return *candidates.begin();
}

}  // namespace

std::string DefaultArchiverPath(ArchiverProgram program) {
    switch (program) {
        case ArchiverProgram::WinRAR:
            return FirstInstalled({"/usr/bin/rar", "/usr/local/bin/rar"});
        case ArchiverProgram::SevenZip:
            return FirstInstalled({"/usr/bin/7z", "/usr/bin/7zz"});
        case ArchiverProgram::WinZip:
            // There is no WinZip command-line tool for Linux; a run reports the missing program.
            return "/usr/bin/wzzip";
    }
    return "";
}

std::string ApplicationConfigFolder(const std::string& application) {
    std::string config = EnvironmentValue("XDG_CONFIG_HOME");
    if (config.empty()) {
        config = EnvironmentValue("HOME") + "/.config";
    }
    return config + "/" + application + "/";
}

std::string ApplicationStateFolder(const std::string& application) {
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules require.
    std::string state = EnvironmentValue("XDG_STATE_HOME");
    if (state.empty() || state[0] != '/') {
        state = EnvironmentValue("HOME") + "/.local/state";
    }
    if (state.back() != '/') {
        state += '/';
    }
    return state + application + "/";
}

std::string ApplicationRuntimeFolder(const std::string& application) {
    std::string runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    if (runtime.empty() || runtime[0] != '/') {
        return {};
    }
    if (runtime.back() != '/') {
        runtime += '/';
    }
    return runtime + application + "/";
}

}  // namespace tarvelo::platform
