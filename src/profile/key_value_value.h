// One typed value of a KeyValueStore and its text forms in the store's file format.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tarvelo {

// Date-times are kept as points on the system clock; in files they are written in local time.
using DateTime = std::chrono::system_clock::time_point;

enum class StoredType { Text, Integer, Int64, Float, Boolean, DateTime };

struct StoredValue {
    StoredType type = StoredType::Text;
    // Text values: the text. Numbers: their digits as read or written (so "007" stays "007").
    // Date-times: the date in the file's fixed form.
    std::string text;
    int64_t integer = 0;  // Integer and Int64
    double real = 0.0;    // Float
    bool boolean = false;
    DateTime time{};
};

// The fixed date-time form of the files: "yyyy-mm-dd hh:nn:ss" in local time.
std::string FormatStoreDateTime(DateTime time);
// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss" (local time).
std::optional<DateTime> ParseStoreDateTime(const std::string& text);

// The text after "=" for a value written by Save.
std::string EncodeStoredValue(const StoredValue& value);
// Recognises the text after "=" of a line read by Load.
StoredValue DecodeStoredValue(const std::string& text);

// Decimal parsing with an optional sign; nullopt when the text is not a number in range.
std::optional<int64_t> ParseDecimal(const std::string& text, int64_t low, int64_t high);

// ASCII letters folded to upper case: the order and identity of key and section names.
std::string FoldKeyName(const std::string& name);

}  // namespace tarvelo
