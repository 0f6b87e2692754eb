// KeyValueStore: typed values under key names in sections, kept as INI-style text files.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "profile/key_value_value.h"

namespace tarvelo {

// The storage behind profiles, the application settings and saved clear-files lists.
//
// File format (written with CR LF, read with CR LF or LF, UTF-8 text):
//   [] then the named sections in case-insensitive order, each "[name]"; one "key=value" line per
//   key, keys sorted by their names with ASCII letters folded to upper case; an empty line after
//   each section. Values: integers as decimal digits, booleans "True"/"False", texts in double
//   quotes (empty text: nothing), texts with control characters as text:"..." with "$$" for "$"
//   and "$hh" for a control character, date-times as "date:yyyy-mm-dd hh:nn:ss" (local time).
//   Numbers use "." as decimal point on every machine, so a file means the same everywhere.
//
// Reading never throws: a value that cannot be converted to the type asked for gives the default
// and records the first such failure ("Can't read value of key ..."), which stays until
// ClearError() or the next Load.
class KeyValueStore {
  public:
    // Empties the store and reads `path` when it exists; a missing file is no error. Returns
    // false (see Error()) when the file exists but cannot be read. Selects the root section.
    bool Load(const std::string& path);

    // Writes every section to a temporary file beside `path`, flushes it to disk and renames it
    // into place, so the old file stays whole when anything fails. Returns false (see Error()).
    bool Save(const std::string& path);

    void Clear();

    // The empty name selects the root section. Section names compare case-insensitively.
    void SetSection(const std::string& name);
    const std::string& Section() const { return section_; }

    std::string ReadText(const std::string& key, const std::string& defaultValue) const;
    int32_t ReadInteger(const std::string& key, int32_t defaultValue) const;
    bool ReadBoolean(const std::string& key, bool defaultValue) const;
    DateTime ReadDateTime(const std::string& key, DateTime defaultValue) const;
    double ReadFloat(const std::string& key, double defaultValue) const;
    int64_t ReadInt64(const std::string& key, int64_t defaultValue) const;
    // The number of numbered keys or records that follow `key` (missing: 0). Each of them holds
    // at least one key of its own in the current section, so a count that is negative or larger
    // than the other keys there cannot be backed by the file: it is recorded as a failure naming
    // the key and reads as 0, so a reader never loops or allocates on a number alone.
    int32_t ReadCount(const std::string& key) const;

    void WriteText(const std::string& key, const std::string& value);
    void WriteInteger(const std::string& key, int32_t value);
    void WriteBoolean(const std::string& key, bool value);
    void WriteDateTime(const std::string& key, DateTime value);

    bool HasKey(const std::string& key) const;
    // The number of keys in the current section.
    size_t KeyCount() const;
    void DeleteKey(const std::string& key);
    // Stored type of a key in the current section (Text when it is missing).
    StoredType TypeOf(const std::string& key) const;

    // The file last given to Load or Save.
    const std::string& FileName() const { return fileName_; }

    bool Failed() const { return !error_.empty(); }
    // The first failure, e.g. Can't read value of key "\\FolderCount" as integer type.
    const std::string& Error() const { return error_; }
    // The same, followed by the file it concerns.
    std::string ErrorWithFile() const;
    void ClearError() const { error_.clear(); }

    // The file text Save writes (CR LF lines).
    std::string ToText() const;
    // Replaces the contents by what `text` holds, by the rules of Load.
    void FromText(const std::string& text);

  private:
    struct Entry {
        std::string name;  // as first written or read
        StoredValue value;
    };
    struct SectionData {
        std::string name;
        std::map<std::string, Entry> keys;  // by folded name
    };

    const StoredValue* Find(const std::string& key) const;
    void Put(const std::string& key, StoredValue value);
    void Fail(const std::string& key, const char* typeWord) const;
    void FailWith(const std::string& message) const;

    std::map<std::string, SectionData> sections_;  // by folded name; the root section is ""
    std::string section_;
    std::string fileName_;
    mutable std::string error_;
};

}  // namespace tarvelo
