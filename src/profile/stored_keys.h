// Key tables: each stored key of an object named once, with its member and kind, and the one
// loop that reads a table and the one that writes it.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "profile/key_value_store.h"
#include "profile/stored_password.h"

namespace tarvelo {

// The kinds of stored key. The value of a missing key is always the member's value in the object
// the reader is given as missing-key values, so defaults live in one place (the struct).
template <class T>
struct TextKey {
    std::string T::*member;
    bool emptyIsMissing = false;  // an empty value reads as the missing-key value
};
template <class T>
struct IntegerKey {
    int32_t T::*member;
    // A value outside [low, high] reads as `outside`.
    int32_t low = std::numeric_limits<int32_t>::min();
    int32_t high = std::numeric_limits<int32_t>::max();
    int32_t outside = 0;
};
template <class T>
struct BooleanKey {
    bool T::*member;
};
template <class T>
struct DateTimeKey {
    DateTime T::*member;
};
// A password kept in clear in memory and obscured in the file; `notStored` is set when the file
// held one in clear (which reads as empty; null: not recorded). A missing key reads as no
// password.
template <class T>
struct PasswordKey {
    std::string T::*member;
    bool T::*notStored;
};
// The pass phrase of the passwords read after it.
template <class T>
struct PassPhraseKey {
    std::string T::*member;
};
// Two texts stored as one value, joined by `separator`; without it the whole value is the first.
template <class T>
struct JoinedTextKey {
    std::string T::*first;
    std::string T::*second;
    char separator;
};
// A list of texts: the key holds the count, the items are itemKey0, itemKey1...; empty items (and
// those `keep` refuses) are dropped on reading.
template <class T>
struct TextListKey {
    std::vector<std::string> T::*member;
    const char* itemKey;
    bool (*keep)(const std::string&) = nullptr;
};

template <class T>
using KeyKind = std::variant<TextKey<T>, IntegerKey<T>, BooleanKey<T>, DateTimeKey<T>,
                             PasswordKey<T>, PassPhraseKey<T>, JoinedTextKey<T>, TextListKey<T>>;

// One row of a key table. `group` says which save writes the key; its owner gives the numbers
// their meaning (a table written as a whole leaves every row at 0).
template <class T>
struct StoredKey {
    const char* name;
    KeyKind<T> kind;
    int group = 0;
};

inline constexpr int kEveryKeyGroup = -1;

namespace stored_keys_detail {

inline std::string Numbered(const std::string& key, size_t n) {
    return key + std::to_string(n);
}

template <class T>
void ReadKey(const KeyValueStore& s, const StoredKey<T>& row, const std::string& key, T& o,
             const T& missing) {
    if (auto* k = std::get_if<TextKey<T>>(&row.kind)) {
        o.*k->member = s.ReadText(key, missing.*k->member);
        if (k->emptyIsMissing && (o.*k->member).empty()) {
            o.*k->member = missing.*k->member;
        }
    } else if (auto* k = std::get_if<IntegerKey<T>>(&row.kind)) {
        const int32_t value = s.ReadInteger(key, missing.*k->member);
        o.*k->member = value >= k->low && value <= k->high ? value : k->outside;
    } else if (auto* k = std::get_if<BooleanKey<T>>(&row.kind)) {
        o.*k->member = s.ReadBoolean(key, missing.*k->member);
    } else if (auto* k = std::get_if<DateTimeKey<T>>(&row.kind)) {
        o.*k->member = s.ReadDateTime(key, missing.*k->member);
    } else if (auto* k = std::get_if<PasswordKey<T>>(&row.kind)) {
        const std::string stored = s.ReadText(key, "");  // missing: no password
        o.*k->member = RevealStoredPassword(stored);
        if (k->notStored != nullptr) {
            o.*k->notStored = !IsStoredPassword(stored);
        }
    } else if (auto* k = std::get_if<PassPhraseKey<T>>(&row.kind)) {
        o.*k->member = s.ReadText(key, missing.*k->member);
        SetPasswordPassPhrase(o.*k->member);
    } else if (auto* k = std::get_if<JoinedTextKey<T>>(&row.kind)) {
        if (!s.HasKey(key)) {
            o.*k->first = missing.*k->first;
            o.*k->second = missing.*k->second;
            return;
        }
        const std::string value = s.ReadText(key, "");
        const size_t cut = value.find(k->separator);
        o.*k->first = value.substr(0, cut);
        o.*k->second = cut == std::string::npos ? std::string() : value.substr(cut + 1);
    } else if (auto* k = std::get_if<TextListKey<T>>(&row.kind)) {
        std::vector<std::string> items;
        const int32_t count = s.ReadCount(key);
        for (int32_t n = 0; n < count; ++n) {
            std::string item = s.ReadText(Numbered(k->itemKey, n), "");
            if (!item.empty() && (k->keep == nullptr || k->keep(item))) {
                items.push_back(std::move(item));
            }
        }
        o.*k->member = std::move(items);
    }
}

template <class T>
void WriteKey(KeyValueStore& s, const StoredKey<T>& row, const std::string& key, const T& o) {
    if (auto* k = std::get_if<TextKey<T>>(&row.kind)) {
        s.WriteText(key, o.*k->member);
    } else if (auto* k = std::get_if<IntegerKey<T>>(&row.kind)) {
        s.WriteInteger(key, o.*k->member);
    } else if (auto* k = std::get_if<BooleanKey<T>>(&row.kind)) {
        s.WriteBoolean(key, o.*k->member);
    } else if (auto* k = std::get_if<DateTimeKey<T>>(&row.kind)) {
        s.WriteDateTime(key, o.*k->member);
    } else if (auto* k = std::get_if<PasswordKey<T>>(&row.kind)) {
        // A stored form that already holds this password stays as it is: obscuring differs at
        // every call, and a file saved without edits would change its bytes each time.
        const std::string stored = s.HasKey(key) ? s.ReadText(key, "") : std::string();
        if (!s.HasKey(key) || !IsStoredPassword(stored) ||
            RevealStoredPassword(stored) != o.*k->member) {
            s.WriteText(key, ObscureStoredPassword(o.*k->member));
        }
    } else if (auto* k = std::get_if<PassPhraseKey<T>>(&row.kind)) {
        s.WriteText(key, o.*k->member);
    } else if (auto* k = std::get_if<JoinedTextKey<T>>(&row.kind)) {
        s.WriteText(key, o.*k->first + k->separator + o.*k->second);
    } else if (auto* k = std::get_if<TextListKey<T>>(&row.kind)) {
        const std::vector<std::string>& items = o.*k->member;
        s.WriteInteger(key, static_cast<int32_t>(items.size()));
        for (size_t n = 0; n < items.size(); ++n) {
            s.WriteText(Numbered(k->itemKey, n), items[n]);
        }
    }
}

template <class T>
bool SameValue(const StoredKey<T>& row, const T& a, const T& b) {
    return std::visit(
        [&](const auto& k) {
            using Kind = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<Kind, JoinedTextKey<T>>) {
                return a.*k.first == b.*k.first && a.*k.second == b.*k.second;
            } else {
                return a.*k.member == b.*k.member;
            }
        },
        row.kind);
}

}  // namespace stored_keys_detail

// Reads every key of `table` (in table order, so the first failure recorded is the first key
// that fails) from the current section of `store`; `suffix` follows each key name.
template <class T>
void ReadKeys(const KeyValueStore& store, std::span<const StoredKey<T>> table, T& object,
              const T& missing, const std::string& suffix = "") {
    for (const StoredKey<T>& row : table) {
        stored_keys_detail::ReadKey(store, row, row.name + suffix, object, missing);
    }
}

// Writes the keys of `table` in `group` (kEveryKeyGroup: all of them).
template <class T>
void WriteKeys(KeyValueStore& store, std::span<const StoredKey<T>> table, const T& object,
               int group = kEveryKeyGroup, const std::string& suffix = "") {
    for (const StoredKey<T>& row : table) {
        if (group == kEveryKeyGroup || row.group == group) {
            stored_keys_detail::WriteKey(store, row, row.name + suffix, object);
        }
    }
}

// Writes the keys of `table` in `group` whose value in `object` differs from the one in
// `before`: a key left as it was keeps its text in the file, whatever its spelling there.
template <class T>
void WriteChangedKeys(KeyValueStore& store, std::span<const StoredKey<T>> table, const T& object,
                      const T& before, int group) {
    for (const StoredKey<T>& row : table) {
        if (row.group == group && !stored_keys_detail::SameValue(row, object, before)) {
            stored_keys_detail::WriteKey(store, row, row.name, object);
        }
    }
}

// Numbered records: `countKey` holds their number, record n has the table's keys followed by n.
// `missing` holds the values of keys a record lacks.
template <class T>
std::vector<T> ReadRecords(const KeyValueStore& store, const char* countKey,
                           std::span<const StoredKey<T>> table, const T& missing = T{}) {
    std::vector<T> records;
    const int32_t count = store.ReadCount(countKey);
    for (int32_t n = 0; n < count && !store.Failed(); ++n) {
        T record{};
        ReadKeys(store, table, record, missing, std::to_string(n));
        records.push_back(std::move(record));
    }
    return records;
}

template <class T>
void WriteRecords(KeyValueStore& store, const char* countKey, std::span<const StoredKey<T>> table,
                  const std::vector<T>& records) {
    store.WriteInteger(countKey, static_cast<int32_t>(records.size()));
    for (size_t n = 0; n < records.size(); ++n) {
        WriteKeys(store, table, records[n], kEveryKeyGroup, std::to_string(n));
    }
}

}  // namespace tarvelo
