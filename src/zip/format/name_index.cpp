// The name index: hashing and comparing a full name given as folder and name.
#include "zip/format/name_index.h"

#include <algorithm>

#include "util/ascii_case.h"
#include "zip/format/zip_types.h"

namespace tarvelo::zip {

namespace {

// The byte that decides identity: the byte itself where names are case-sensitive.
inline unsigned char IdentityByte(char c) {
    // Unsigned, so that a byte of 0x80 or more is not sign-extended when it is mixed into the
    // 64-bit hash.
    return static_cast<unsigned char>(kCaseSensitiveNames ? c : util::AsciiLowerChar(c));
}

// With fold set, case is ignored on every platform; without it, the hash follows the same identity
// rule as SameName, which look-ups depend on: equal names must have equal hashes.
template <bool fold>
uint64_t Hash(std::string_view folder, std::string_view name) {
    auto byte = [](char c) {
        return fold ? static_cast<unsigned char>(util::AsciiLowerChar(c)) : IdentityByte(c);
    };
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a over both parts as one text
    for (char c : folder)
        h = (h ^ byte(c)) * 0x100000001b3ull;
    for (char c : name)
        h = (h ^ byte(c)) * 0x100000001b3ull;
    // FNV's low bits mix poorly; the slot comes from the high bits after this.
    return (h ^ (h >> 29)) * 0x9e3779b97f4a7c15ull;
}

uint64_t HashName(std::string_view folder, std::string_view name) {
    return Hash<false>(folder, name);
}

// The byte at `i` of the two parts taken as one text.
inline char At(std::string_view first, std::string_view second, size_t i) {
    return i < first.size() ? first[i] : second[i - first.size()];
}

bool SameName(const TZipHeaderInfo& record, std::string_view folder, std::string_view name) {
    const std::string& f = record.Folder();
    const std::string& n = record.FileName();
    // Only the total length matters, as the split may differ: "a/" plus "b" is the same name as ""
    // plus "a/b".
    const size_t length = f.size() + n.size();
    if (length != folder.size() + name.size())
        return false;
    // With equal totals and equal folder lengths the parts line up, so they can be compared whole.
    if (kCaseSensitiveNames && f.size() == folder.size())
        return std::string_view(f) == folder && std::string_view(n) == name;
    for (size_t i = 0; i < length; ++i) {
        if (IdentityByte(At(f, n, i)) != IdentityByte(At(folder, name, i)))
            return false;
    }
    return true;
}

}  // namespace

// Where names are case-sensitive this differs from the hash kept in the slots, so it cannot be
// used to find one.
uint64_t TNameIndex::FoldedHash(std::string_view folder, std::string_view name) {
    return Hash<true>(folder, name);
}

int TNameIndex::CompareNames(std::string_view folderA, std::string_view nameA,
                             std::string_view folderB, std::string_view nameB) {
    const size_t lengthA = folderA.size() + nameA.size();
    const size_t lengthB = folderB.size() + nameB.size();
    const size_t n = std::min(lengthA, lengthB);
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned bytes, so non-ASCII bytes sort after ASCII ones whatever the
        // signedness of char.
        const auto ca = static_cast<unsigned char>(util::AsciiLowerChar(At(folderA, nameA, i)));
        const auto cb = static_cast<unsigned char>(util::AsciiLowerChar(At(folderB, nameB, i)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // When one name is a prefix of the other, the shorter comes first: "ab" before "abc".
    return lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
}

// Returns the slot holding the name, or the free slot where it belongs. The table must not be
// empty and must have a free slot, or the probe would not end. Records are not removed singly, so
// a free slot proves the name absent. A record's name must not change while it is indexed, as its
// slot depends on the stored hash.
size_t TNameIndex::SlotOf(uint64_t hash, std::string_view folder, std::string_view name) const {
    const size_t mask = slots_.size() - 1;
    size_t i = static_cast<size_t>(hash >> 32) & mask;
    while (slots_[i].record &&
           (slots_[i].hash != hash || !SameName(*slots_[i].record, folder, name)))
        i = (i + 1) & mask;
    return i;
}

const TNameIndex::Record* TNameIndex::Insert(const Record& record) {
    // Growing before the probe keeps the table at most half full: the first record makes 16 slots,
    // the ninth (18 > 16) makes 32. It also happens when the name turns out to be present.
    if ((count_ + 1) * 2 > slots_.size())
        Rehash(std::max<size_t>(16, slots_.size() * 2));
    const uint64_t hash = HashName(record->Folder(), record->FileName());
    Slot& slot = slots_[SlotOf(hash, record->Folder(), record->FileName())];
    // The returned pointer leads into the table and is good only until the next rehash or Clear.
    if (slot.record)
        return &slot.record;
    slot.hash = hash;
    slot.record = record;
    ++count_;
    return nullptr;
}

const TNameIndex::Record* TNameIndex::Find(std::string_view folder, std::string_view name) const {
    // An empty index may have no slots at all, and SlotOf would then index into nothing.
    if (count_ == 0)
        return nullptr;
    const Slot& slot = slots_[SlotOf(HashName(folder, name), folder, name)];
    return slot.record ? &slot.record : nullptr;
}

void TNameIndex::Reserve(size_t count) {
    size_t capacity = 16;
    // Doubling keeps the length a power of two, which the masks need: 9 records ask for 18 slots
    // and get 32. The table is never shrunk here.
    while (capacity < count * 2)
        capacity *= 2;
    if (capacity > slots_.size())
        Rehash(capacity);
}

void TNameIndex::Clear() {
    slots_.clear();
    count_ = 0;
}

void TNameIndex::Rehash(size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    const size_t mask = capacity - 1;
    for (Slot& slot : old) {
        if (!slot.record)
            continue;
        // The stored hash is enough to place a record; names need no comparing because those in
        // the old table are already distinct.
        size_t i = static_cast<size_t>(slot.hash >> 32) & mask;
        while (slots_[i].record)
            i = (i + 1) & mask;
        slots_[i] = std::move(slot);
    }
}

}  // namespace tarvelo::zip
