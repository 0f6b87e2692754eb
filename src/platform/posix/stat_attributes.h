// Shared by the POSIX files: turning stat results into Windows-style attribute bits.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace tarvelo::platform::posix {

// The last component of a path, ignoring trailing slashes ("/a/b/" gives "b").
std::string BaseName(const std::string& path);

// R, H and D bits from a stat result and the item's name (A is added by the caller).
uint32_t AttributesFromStat(const struct stat& st, const std::string& name);

// fstatat relative to the current folder, also for paths longer than PATH_MAX.
int StatPath(const std::string& path, struct stat& st, int atFlags);

// The archive attribute from an already known stat result, so listings stat only once.
bool ArchiveBitFromStat(const std::string& path, const struct stat& st);
// The same through an open descriptor of the file.
bool ArchiveBitFromDescriptor(int fd, const struct stat& st);
// The extended attribute that records the last backup, and the archive attribute from its
// value as read (`length` < 0: the read failed, as when there is no record).
const char* ArchiveRecordName();
constexpr size_t kArchiveRecordRoom = 128;
bool ArchiveBitFromRecord(const char* value, long length, const struct stat& st);

}  // namespace tarvelo::platform::posix
