// FileHold: a test's barrier inside another process's work on a file. It takes a write lease on
// the file, so the next open of it by any other process (tarvelo-run reading a source, 7-Zip
// reading it for us) blocks in the kernel until the hold lets go; the holder sees that the open
// is waiting. A test that must stop a run while the run is reading its sources waits for that,
// sends its signal and then lets go: no timing, and no data that only "takes a while".
#pragma once

#include <string>

namespace tarvelo::test {

class FileHold {
  public:
    // Holds `path` (an existing regular file the test owns). Check Held() before relying on it.
    explicit FileHold(const std::string& path);
    ~FileHold();
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Waits until another process's open of the file is blocked on the hold (up to `seconds`).
    bool WaitUntilOpened(int seconds = 60);
    // Lets the blocked open (and every later one) go on.
    void Release();

  private:
    int fd_ = -1;
};

}  // namespace tarvelo::test
