// What emptying the source folders may delete: the files the entry's own archive holds, as they
// were archived, never a destination of the run that lies inside a source folder.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace tarvelo::run {

// `folder` as the file system resolves it (links, "." and "..", repeated or trailing
// delimiters), so that two spellings of one folder compare equal. The part that does not exist
// yet is kept as written.
std::string ResolvedFolder(const std::string& folder);

// True when the resolved `inner` is the resolved `outer` or lies below it.
bool IsSameOrBelow(const std::string& inner, const std::string& outer);

// The folders of `destinations` that are `source` or lie below it, resolved: emptying `source`
// must keep them and everything in them (the archives of this run and of earlier ones).
std::vector<std::string> DestinationsInside(const std::string& source,
                                            const std::vector<std::string>& destinations);

// A file an archive holds, with the state it was read in: emptying deletes it only while it is
// still in that state, and only such a file loses its archive attribute.
struct ArchivedFile {
    std::string path;
    platform::ArchivedState state;
};

}  // namespace tarvelo::run
