// Ordering, insertion and look-up of TSortedZip lists.
#include "zip/format/sorted_zip.h"

#include <algorithm>

#include "util/ascii_case.h"
#include "zip/format/zip_exceptions.h"

namespace tarvelo::zip {

namespace {

// Keeps entry records in one shared vector that is sorted only when an ordered access needs it.
// Changes go through Own, which first copies the vector if a list handed out by Shared still holds
// it. A separate name index, built on first need, answers name look-ups independently of the sort
// order. Because sorting and indexing are put off, even const calls can change the mutable state.
int CompareText(const std::string& a, const std::string& b) {
    return util::CompareTextAscii(a, b);
}

// Comparing instead of subtracting avoids wrap-around with unsigned 64-bit sizes and offsets.
template <typename T>
int CompareValues(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Compression percentage: how much smaller the data is than the file, 0 for empty files.
int64_t Rate(const TZipHeaderInfo& r) {
    // Also avoids a division by zero.
    if (r.UncompressedSize() == 0)
        return 0;
    // The quotient is truncated before the subtraction: 333 of 1000 bytes gives 100 - 33 = 67.
    // Data that grew gives a negative rate: 1200 of 1000 gives -20. Working in double keeps the
    // multiplication by 100 from overflowing.
    return 100 - static_cast<int64_t>(static_cast<double>(r.CompressedSize()) * 100.0 /
                                      static_cast<double>(r.UncompressedSize()));
}

}  // namespace

TSortedZip::TSortedZip(TZipSortMode mode, bool refuseDuplicates)
    : mode_(mode), refuseDuplicates_(refuseDuplicates) {}

std::string TSortedZip::NameKey(const std::string& fullName) {
    return util::AsciiLower(fullName);
}

// On case-sensitive systems "A.txt" and "a.txt" are two entries, though ByName order treats them
// as equal.
std::string TSortedZip::IdentityKey(const std::string& fullName) {
    return kCaseSensitiveNames ? fullName : NameKey(fullName);
}

int TSortedZip::Compare(TZipSortMode mode, const TZipHeaderInfo& a, const TZipHeaderInfo& b) {
    switch (mode) {
        case TZipSortMode::ByName:
            return TNameIndex::CompareNames(a.Folder(), a.FileName(), b.Folder(), b.FileName());
        case TZipSortMode::ByFileName:
            return CompareText(a.FileName(), b.FileName());
        case TZipSortMode::ByDirectoryName:
            return CompareText(a.Folder(), b.Folder());
        case TZipSortMode::ByDate:
            return CompareValues(a.ModDateTime, b.ModDateTime);
        case TZipSortMode::ByCompressedSize:
            return CompareValues(a.CompressedSize(), b.CompressedSize());
        case TZipSortMode::ByUnCompressedSize:
            return CompareValues(a.UncompressedSize(), b.UncompressedSize());
        case TZipSortMode::ByRate:
            return CompareValues(Rate(a), Rate(b));
        case TZipSortMode::ByNone:
            // Orders by place in the archive: offsets count only within one disk, so the disk
            // number is compared first.
            if (a.DiskNumberStart() != b.DiskNumberStart()) {
                return CompareValues(a.DiskNumberStart(), b.DiskNumberStart());
            }
            return CompareValues(a.RelativeOffset(), b.RelativeOffset());
    }
    return 0;
}

void TSortedZip::SetSortMode(TZipSortMode mode) {
    if (mode == mode_)
        return;
    // Only marks the list; the sort waits for the next ordered access. The name index does not
    // depend on order and stays valid.
    mode_ = mode;
    sorted_ = false;
}

const std::vector<TZipHeaderPtr>& TSortedZip::List() const {
    // Lets a list without a vector return a reference without allocating one.
    static const std::vector<TZipHeaderPtr> none;
    return items_ ? *items_ : none;
}

std::vector<TZipHeaderPtr>& TSortedZip::Own() const {
    if (!items_) {
        items_ = std::make_shared<std::vector<TZipHeaderPtr>>();
    } else if (items_.use_count() > 1) {
        // Copies the pointers, not the records, so a handed-out list keeps its length and order
        // while both still see changes made to a record.
        items_ = std::make_shared<std::vector<TZipHeaderPtr>>(*items_);
    }
    return *items_;
}

void TSortedZip::EnsureSorted() const {
    if (sorted_)
        return;
    // Sorting moves elements, so it too needs a vector of its own.
    std::vector<TZipHeaderPtr>& items = Own();
    std::stable_sort(items.begin(), items.end(),
                     [this](const auto& a, const auto& b) { return Compare(mode_, *a, *b) < 0; });
    sorted_ = true;
}

const std::vector<TZipHeaderPtr>& TSortedZip::Items() const {
    EnsureSorted();
    return List();
}

std::shared_ptr<const std::vector<TZipHeaderPtr>> TSortedZip::Shared() const {
    EnsureSorted();
    if (!items_)
        Own();  // an empty list of its own
    return items_;
}

const TZipHeaderPtr& TSortedZip::operator[](size_t index) const {
    // Checked before sorting, as the size does not depend on order.
    if (index >= size())
        throw EListError::OutOfRange(static_cast<long long>(index));
    EnsureSorted();
    return List()[index];
}

bool TSortedZip::Contains(const TZipHeaderInfo& record) const {
    // ByName order ignores case, so a binary search could take "A" for "a" where those are
    // different names; the index applies the identity rule instead.
    if (mode_ == TZipSortMode::ByName) {
        EnsureNameIndex();
        return byName_.Find(record.Folder(), record.FileName()) != nullptr;
    }
    const std::vector<TZipHeaderPtr>& items = Items();
    // Finds the first record not ordered before the given one; it is a match only if it also
    // compares equal.
    auto it = std::lower_bound(items.begin(), items.end(), record,
                               [this](const TZipHeaderPtr& a, const TZipHeaderInfo& b) {
                                   return Compare(mode_, *a, b) < 0;
                               });
    return it != items.end() && Compare(mode_, **it, record) == 0;
}

void TSortedZip::Add(TZipHeaderPtr record) {
    if (refuseDuplicates_ && mode_ == TZipSortMode::ByName) {
        // One look into the index both refuses a duplicate and indexes the new name.
        EnsureNameIndex();
        // Insert leaves the index untouched when the name is taken, and the list has not been
        // changed yet, so a refused record leaves no trace.
        if (byName_.Insert(record) != nullptr)
            throw EListError::Duplicate();
    } else if (refuseDuplicates_ && Contains(*record)) {
        throw EListError::Duplicate();
    } else if (nameIndexed_) {
        // The result is ignored: with a repeated name, the index keeps the earlier record.
        byName_.Insert(record);
    }
    // Records mostly arrive in order (offsets grow); appending keeps that case O(1), any other
    // arrival just marks the list for a stable sort on the next ordered access.
    std::vector<TZipHeaderPtr>& items = Own();
    // With offsets 10 and 30 present, adding 20 clears the flag, while another 30 does not, since
    // equal keys stay in arrival order.
    if (sorted_ && !items.empty() && Compare(mode_, *items.back(), *record) > 0)
        sorted_ = false;
    items.push_back(std::move(record));
}

// Leaves sorted_ as it is, so appended records keep their arrival order unless a sort is already
// pending or the mode changes later.
void TSortedZip::Append(TZipHeaderPtr record) {
    if (nameIndexed_)
        byName_.Insert(record);
    Own().push_back(std::move(record));
}

void TSortedZip::Reserve(size_t count) {
    Own().reserve(count);
    // A list that refuses duplicate names indexes them from its first record on.
    if (nameIndexed_ || (refuseDuplicates_ && mode_ == TZipSortMode::ByName))
        byName_.Reserve(count);
}

void TSortedZip::Clear() {
    // Lets go of the vector instead of emptying it, so lists handed out earlier keep their
    // records.
    items_.reset();
    byName_.Clear();
    nameIndexed_ = false;
    sorted_ = true;
}

void TSortedZip::EnsureNameIndex() const {
    if (nameIndexed_)
        return;
    nameIndexed_ = true;
    byName_.Reserve(size());
    // Goes through the list in its present order, without sorting; of several records with one
    // name, the first is indexed.
    for (const TZipHeaderPtr& record : List())
        byName_.Insert(record);
}

TZipHeaderPtr TSortedZip::FindByName(const std::string& fullName) const {
    // The whole name goes in as the folder with an empty name, which works because the index
    // treats both parts as one text.
    return FindByName(fullName, {});
}

TZipHeaderPtr TSortedZip::FindByName(std::string_view folder, std::string_view name) const {
    EnsureNameIndex();
    const TZipHeaderPtr* found = byName_.Find(folder, name);
    return found != nullptr ? *found : nullptr;
}

}  // namespace tarvelo::zip
