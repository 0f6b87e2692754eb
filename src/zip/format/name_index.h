// TNameIndex: finds entry records by the identity of their full name (folder plus name) without
// building that name: an open-addressed table of the records themselves, so that 100,000 entries
// cost no allocation each to index, look up or drop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "zip/format/zip_header_info.h"

namespace tarvelo::zip {

class TNameIndex {
  public:
    using Record = std::shared_ptr<TZipHeaderInfo>;

    // Adds `record` unless one with the same name is indexed; returns that one, or null when
    // `record` was added.
    const Record* Insert(const Record& record);
    // The record whose full name is `folder` followed by `name`, or null.
    const Record* Find(std::string_view folder, std::string_view name) const;
    void Reserve(size_t count);
    void Clear();
    size_t size() const { return count_; }

    // A hash of folder plus name with ASCII letter case ignored (so equal for every name that
    // differs from another in letter case only, wherever names are case-sensitive or not).
    static uint64_t FoldedHash(std::string_view folder, std::string_view name);

    // Folder plus name in the order names are sorted (ASCII letter case ignored), without
    // joining them: negative, 0 or positive.
    static int CompareNames(std::string_view folderA, std::string_view nameA,
                            std::string_view folderB, std::string_view nameB);

  private:
    struct Slot {
        uint64_t hash = 0;
        Record record;  // null: free
    };
    size_t SlotOf(uint64_t hash, std::string_view folder, std::string_view name) const;
    void Rehash(size_t capacity);

    std::vector<Slot> slots_;  // a power of two long, at most half full
    size_t count_ = 0;
};

}  // namespace tarvelo::zip
