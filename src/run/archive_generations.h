// ArchiveGenerations: the archives one folder entry has made run after run. An entry's archive
// path holds the run's date stamp (in its name, with the appended date, or in a "%date%"
// folder); built again with other stamps, the path shows which characters vary from run to run
// and which stay. Every existing file of that shape is a generation of the same entry.
#pragma once

#include <string>
#include <vector>

namespace tarvelo::run {

class ArchiveGenerations {
  public:
    // `path`: this run's archive; `probes`: the same entry's path with other date stamps.
    ArchiveGenerations(std::string path, const std::vector<std::string>& probes);

    // False when every run writes the same path (no date in it), or when the stamp does not
    // keep its length (month names): then no other file counts as a generation.
    bool Dated() const { return dated_; }
    const std::string& Path() const { return path_; }
    // Whether `candidate` has the shape of this entry's archives (true for Path() itself).
    bool Matches(const std::string& candidate) const;
    // The existing regular files (never links) of that shape other than Path(), newest first.
    std::vector<std::string> Older() const;
    // Those of Older() beyond `keep` archives in all, Path() counted as the newest: what a run
    // that keeps `keep` generations removes.
    std::vector<std::string> Beyond(int keep) const;

  private:
    struct Component {
        std::string text;
        // Per character: whether it varies (a digit of the stamp); empty: the component is fixed.
        std::vector<bool> varies;
    };
    bool ComponentMatches(const Component& c, const std::string& name) const;

    std::string path_;
    std::vector<Component> components_;
    bool dated_ = false;
};

}  // namespace tarvelo::run
