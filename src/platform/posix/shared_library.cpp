// SharedLibrary over dlopen: opened once, on first use, with its symbols kept to itself.
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace tarvelo::platform {

// Construction only stores the three strings; dlopen waits until Symbol or UnavailableReason first
// asks Handle, which caches the handle or the error text for later calls.
SharedLibrary::SharedLibrary(std::string label, std::string fileName, std::string whatNeedsIt)
    : label_(std::move(label)),
      fileName_(std::move(fileName)),
      whatNeedsIt_(std::move(whatNeedsIt)) {}

void* SharedLibrary::Handle() const {
    std::call_once(once_, [this] {
        handle_ = dlopen(fileName_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            // dlerror clears its message when read, so it is called once and the text is kept.
            const char* why = dlerror();
            error_ = label_ + " (" + fileName_ +
                     ") cannot be loaded: " + (why != nullptr ? why : "not found") + "; " +
                     whatNeedsIt_;
        }
    });
    return handle_;
}

void* SharedLibrary::Symbol(const char* name) const {
    void* handle = Handle();
    return handle == nullptr ? nullptr : dlsym(handle, name);
}

std::string SharedLibrary::UnavailableReason() const {
    // Handle must run before error_ is read, because the load attempt fills it.
    return Handle() == nullptr ? error_ : std::string();
}

}  // namespace tarvelo::platform
