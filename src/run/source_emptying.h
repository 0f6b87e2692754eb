// What emptying the source folders may delete: files the entry's own archive selected, never a
// destination of the run that lies inside a source folder.
#pragma once

#include <string>
#include <vector>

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

// The files of a source folder that the built-in writer takes with an entry's masks, so that
// emptying deletes those and keeps the ones its masks leave out.
class MaskSelection {
  public:
    MaskSelection(const std::string& root, const std::string& fileMask,
                  const std::string& excludeMask);

    // False when a mask names files in a way this does not follow (a folder part, a walk
    // switch): the folder is then not emptied at all.
    bool Understood() const { return understood_; }
    // True when the file `path` (below the root, named `name`) is selected by the masks.
    bool Takes(const std::string& path, const std::string& name) const;

  private:
    std::string root_;
    std::vector<std::string> include_;
    std::vector<std::string> exclude_;
    bool understood_ = true;
};

}  // namespace tarvelo::run
