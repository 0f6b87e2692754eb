// SharedLibrary: a library the program is not linked with, opened the first time one of its
// functions is needed, so that starts which never need it do not pay for loading it.
#pragma once

#include <mutex>
#include <string>

namespace tarvelo::platform {

class SharedLibrary {
  public:
    // `label` names the library in messages, `fileName` is what the dynamic loader looks for,
    // and `whatNeedsIt` ends the message when it cannot be loaded.
    SharedLibrary(std::string label, std::string fileName, std::string whatNeedsIt);
    ~SharedLibrary() = default;  // left loaded: its functions may still be called at exit
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The library's function `name` (loading the library on the first call), or null when the
    // library or the function is missing.
    template <typename Fn>
    Fn Find(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }
    // Why the library cannot be used ("<label> (<file>) cannot be loaded: <reason>; <what needs
    // it>"), or empty when it can.
    std::string UnavailableReason() const;

  private:
    void* Symbol(const char* name) const;
    void* Handle() const;

    std::string label_;
    std::string fileName_;
    std::string whatNeedsIt_;
    mutable std::once_flag once_;
    mutable void* handle_ = nullptr;
    mutable std::string error_;
};

}  // namespace tarvelo::platform
