// TOutputFile: one extracted file, written to a temporary file beside its final place and moved
// there only when it is complete and correct, never through a symbolic link.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_handle.h"

namespace tarvelo::zip {

class TOutputFile {
  public:
    enum class Existing { None, File, Link, Folder, Other };

    TOutputFile() = default;
    ~TOutputFile() { Discard(); }
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // What is at `path` now (without following a final symbolic link); for a file also its
    // modification time and whether the owner may write it.
    static Existing Inspect(const std::string& path, int64_t* mtime = nullptr,
                            bool* readOnly = nullptr);

    // Creates the folders of `relativeFolder` ("a/b") below `root`. A component that exists as
    // a symbolic link or as something other than a folder stops it: false, with `error` saying
    // which.
    static bool MakeFolders(const std::string& root, const std::string& relativeFolder,
                            std::string& error);

    // Creates the temporary file in `finalPath`'s folder and sets it to `size` bytes in
    // advance. False (errno set) when it cannot be created.
    bool Create(const std::string& finalPath, uint64_t size);
    // Writes all bytes or raises ECantWriteUCF.
    void Write(const uint8_t* data, size_t size);
    // Starts the content over.
    void Rewind();
    // Closes the file (flushing it to disk when `sync`); the temporary path stays valid for
    // setting times and attributes until Place().
    bool Close(bool sync);
    const std::string& TempPath() const { return tempPath_; }
    // Moves the finished file over the final path (replacing a file or link there).
    bool Place();
    // Removes the temporary file, if any.
    void Discard();

  private:
    platform::FileHandle file_;
    std::string tempPath_;
    std::string finalPath_;
    uint64_t written_ = 0;
};

}  // namespace tarvelo::zip
