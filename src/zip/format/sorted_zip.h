// TSortedZip: a list of entry records kept in the order of a TZipSortMode.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zip/format/name_index.h"
#include "zip/format/zip_header_info.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

using TZipHeaderPtr = std::shared_ptr<TZipHeaderInfo>;

class TSortedZip {
  public:
    explicit TSortedZip(TZipSortMode mode = TZipSortMode::ByNone, bool refuseDuplicates = false);

    // Orders two records by `mode`: negative, 0 or positive.
    static int Compare(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b);
    // Folder plus name, lower-cased (orders names as text).
    static std::string NameKey(const std::string& fullName);
    // What makes two names the same entry: the exact name where file names are case-sensitive,
    // else the lower-cased one. Name look-ups and the duplicate check use it.
    static std::string IdentityKey(const std::string& fullName);

    TZipSortMode SortMode() const { return mode_; }
    // Re-sorts the list (stable) by another mode.
    void SetSortMode(TZipSortMode mode);

    size_t size() const { return List().size(); }
    bool empty() const { return List().empty(); }
    // The record at `index` in sort order; out of range raises EListError "Index %d is out of
    // range".
    const TZipHeaderPtr& operator[](size_t index) const;
    const std::vector<TZipHeaderPtr>& Items() const;
    // The same records as a list of their own that later changes to this one leave as it is:
    // shared until then, so taking it costs nothing.
    std::shared_ptr<const std::vector<TZipHeaderPtr>> Shared() const;

    // Inserts the record at its sorted position (binary search). With duplicates refused, a record
    // whose key is already present raises EListError "Duplicate Object index".
    void Add(TZipHeaderPtr record);
    // Appends without sorting or duplicate check (an archive's directory in its own order).
    void Append(TZipHeaderPtr record);
    // Room for `count` records, so that appending a whole directory does not move the list.
    void Reserve(size_t count);
    void Clear();

    // The record whose folder plus name is the same name as `fullName` (IdentityKey), or null.
    TZipHeaderPtr FindByName(const std::string& fullName) const;
    // The same for a name given as folder and name.
    TZipHeaderPtr FindByName(std::string_view folder, std::string_view name) const;
    // True when a record with the same key under the list's mode is present.
    bool Contains(const TZipHeaderInfo& record) const;

  private:
    void EnsureSorted() const;
    const std::vector<TZipHeaderPtr>& List() const;
    // The list to change, no longer shared with what Shared handed out.
    std::vector<TZipHeaderPtr>& Own() const;
    void EnsureNameIndex() const;

    TZipSortMode mode_;
    bool refuseDuplicates_;
    mutable std::shared_ptr<std::vector<TZipHeaderPtr>> items_;  // null: empty
    mutable bool sorted_ = true;
    // The first record of each full name, so that name look-ups and the duplicate check stay
    // fast with 100,000 entries. Built on the first look-up, then kept up to date.
    mutable TNameIndex byName_;
    mutable bool nameIndexed_ = false;
};

}  // namespace tarvelo::zip
