// KeyValueStore: sections, typed reads with conversions, loading and atomic saving.
#include "profile/key_value_store.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "util/text_format.h"

namespace tarvelo {

namespace {

using util::Trim;

// Keeps typed values in a map of sections, each a map of keys, both indexed by folded name, and
// moves them to and from a text file. Load hands the file's text to FromText, which stores each
// line through Put, as the Write methods do; the Read methods look up through Find and convert.
// Save turns the maps back into text with ToText and swaps it in by way of a temporary file. Keyed
// access works on the section chosen last with SetSection, and failed reads share one error text
// that keeps the first failure.
std::string SystemError(int code) {
    return code != 0 ? std::strerror(code) : "unknown error";
}

// Only `a` is folded, so `b` must be given in upper case.
bool EqualsNoCase(const std::string& a, const char* b) {
    return FoldKeyName(a) == b;
}

}  // namespace

// `fileName_` is left alone: Load sets it before FromText clears the store again, and
// ErrorWithFile still needs it afterwards.
void KeyValueStore::Clear() {
    sections_.clear();
    section_.clear();
    error_.clear();
}

// Choosing a section creates nothing; it comes into being with the first Put. The name is kept
// unfolded for the section header and for messages.
void KeyValueStore::SetSection(const std::string& name) {
    section_ = name;
}

// Looks up without inserting, so asking for an unknown section or key leaves no empty entry
// behind; either one missing gives null.
const StoredValue* KeyValueStore::Find(const std::string& key) const {
    auto section = sections_.find(FoldKeyName(section_));
    if (section == sections_.end()) {
        return nullptr;
    }
    auto entry = section->second.keys.find(FoldKeyName(key));
    return entry == section->second.keys.end() ? nullptr : &entry->second.value;
}

// The first spelling of a section or key stays and only the value is replaced: writing "Host" and
// then "HOST" leaves one entry, saved as "Host".
void KeyValueStore::Put(const std::string& key, StoredValue value) {
    SectionData& section = sections_[FoldKeyName(section_)];
    if (section.name.empty()) {
        section.name = section_;
    }
    auto [it, inserted] = section.keys.try_emplace(FoldKeyName(key));
    if (inserted) {
        it->second.name = key;
    }
    it->second.value = std::move(value);
}

// In section "Application" the key "FTPSites" is named "\Application\FTPSites"; in the root
// section, whose name is empty, the message starts with two backslashes.
void KeyValueStore::Fail(const std::string& key, const char* typeWord) const {
    FailWith("Can't read value of key \"\\" + section_ + "\\" + key + "\" as " + typeWord +
             " type.");
}

// Later failures often follow from the first, so they do not replace it. `error_` is mutable
// because the const Read methods report through here.
void KeyValueStore::FailWith(const std::string& message) const {
    if (error_.empty()) {
        error_ = message;
    }
}

std::string KeyValueStore::ErrorWithFile() const {
    if (error_.empty() || fileName_.empty()) {
        return error_;
    }
    return error_ + " (file \"" + fileName_ + "\")";
}

bool KeyValueStore::HasKey(const std::string& key) const {
    return Find(key) != nullptr;
}

size_t KeyValueStore::KeyCount() const {
    auto section = sections_.find(FoldKeyName(section_));
    return section == sections_.end() ? 0 : section->second.keys.size();
}

void KeyValueStore::DeleteKey(const std::string& key) {
    auto section = sections_.find(FoldKeyName(section_));
    if (section != sections_.end()) {
        section->second.keys.erase(FoldKeyName(key));
        // A section without keys is dropped, and its spelling with it; the next Put there sets the
        // name anew.
        if (section->second.keys.empty()) {
            sections_.erase(section);
        }
    }
}

StoredType KeyValueStore::TypeOf(const std::string& key) const {
    const StoredValue* value = Find(key);
    return value ? value->type : StoredType::Text;
}

std::string KeyValueStore::ReadText(const std::string& key, const std::string& defaultValue) const {
    const StoredValue* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    switch (value->type) {
        case StoredType::Boolean:
            // WriteBoolean fills in no text, so the words are made here; WriteInteger and
            // WriteDateTime store a text beside the value for the branch below.
            return value->boolean ? "True" : "False";
        default:
            return value->text;  // numbers and dates as they stand in the file
    }
}

int32_t KeyValueStore::ReadInteger(const std::string& key, int32_t defaultValue) const {
    const StoredValue* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    // An Int64 value falls to the default branch and is reported as a failure rather than cut to
    // 32 bits. Text goes through ParseDecimal with the 32-bit limits, so a quoted "21" reads as
    // 21.
    switch (value->type) {
        case StoredType::Integer:
            return static_cast<int32_t>(value->integer);
        case StoredType::Boolean:
            return value->boolean ? 1 : 0;
        case StoredType::Text:
            if (auto number = ParseDecimal(value->text, INT32_MIN, INT32_MAX)) {
                return static_cast<int32_t>(*number);
            }
            break;
        default:
            break;
    }
    Fail(key, "integer");
    return defaultValue;
}

int64_t KeyValueStore::ReadInt64(const std::string& key, int64_t defaultValue) const {
    const StoredValue* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    // Unlike ReadInteger, this takes both integer types, as each keeps its number in `integer`.
    switch (value->type) {
        case StoredType::Integer:
        case StoredType::Int64:
            return value->integer;
        case StoredType::Boolean:
            return value->boolean ? 1 : 0;
        case StoredType::Text:
            if (auto number = ParseDecimal(value->text, INT64_MIN, INT64_MAX)) {
                return *number;
            }
            break;
        default:
            break;
    }
    Fail(key, "Int64");
    return defaultValue;
}

int32_t KeyValueStore::ReadCount(const std::string& key) const {
    if (!HasKey(key)) {
        return 0;
    }
    const int32_t count = ReadInteger(key, 0);
    // HasKey has shown that the section holds at least this key, so the subtraction cannot wrap
    // below zero.
    const size_t others = KeyCount() - 1;  // the count key itself is one
    const std::string name = "\"\\" + section_ + "\\" + key + "\"";
    if (count < 0) {
        FailWith("The count in key " + name + " is negative (" + std::to_string(count) + ").");
        return 0;
    }
    // Negative counts are gone by now, so the cast keeps the value. A count of 3 beside two other
    // keys is refused; beside six it passes. This bounds the caller's loop but does not prove that
    // each numbered key is there.
    if (static_cast<size_t>(count) > others) {
        FailWith("The count in key " + name + " is " + std::to_string(count) + ", more than the " +
                 std::to_string(others) + " other keys of its section.");
        return 0;
    }
    return count;
}

bool KeyValueStore::ReadBoolean(const std::string& key, bool defaultValue) const {
    const StoredValue* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    switch (value->type) {
        case StoredType::Boolean:
            return value->boolean;
        case StoredType::Integer:
        case StoredType::Int64:
            // Any number but 0 is true, while a quoted "1" is text and fails, as only the two
            // words are accepted there.
            return value->integer != 0;
        case StoredType::Text:
            if (EqualsNoCase(value->text, "TRUE")) {
                return true;
            }
            if (EqualsNoCase(value->text, "FALSE")) {
                return false;
            }
            break;
        default:
            break;
    }
    Fail(key, "boolean");
    return defaultValue;
}

double KeyValueStore::ReadFloat(const std::string& key, double defaultValue) const {
    const StoredValue* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    switch (value->type) {
        case StoredType::Float:
            return value->real;
        case StoredType::Integer:
        case StoredType::Int64:
            return static_cast<double>(value->integer);
        case StoredType::Text: {
            // The text is decoded as if it stood unquoted in the file, so a number kept in quotes
            // still reads as a number; what decodes to another type fails.
            StoredValue parsed = DecodeStoredValue(value->text);
            if (parsed.type == StoredType::Float) {
                return parsed.real;
            }
            if (parsed.type == StoredType::Integer || parsed.type == StoredType::Int64) {
                return static_cast<double>(parsed.integer);
            }
            break;
        }
        default:
            break;
    }
    Fail(key, "float");
    return defaultValue;
}

DateTime KeyValueStore::ReadDateTime(const std::string& key, DateTime defaultValue) const {
    const StoredValue* value = Find(key);
    if (!value) {
        return defaultValue;
    }
    if (value->type == StoredType::DateTime) {
        return value->time;
    }
    // A date kept as plain text is accepted if it parses as a store date; numbers and booleans are
    // refused.
    if (value->type == StoredType::Text) {
        if (auto time = ParseStoreDateTime(value->text)) {
            return *time;
        }
    }
    Fail(key, "DateTime");
    return defaultValue;
}

void KeyValueStore::WriteText(const std::string& key, const std::string& value) {
    StoredValue stored;
    stored.type = StoredType::Text;
    stored.text = value;
    Put(key, std::move(stored));
}

void KeyValueStore::WriteInteger(const std::string& key, int32_t value) {
    StoredValue stored;
    stored.type = StoredType::Integer;
    stored.integer = value;
    // Kept so that ReadText can return the digits without converting.
    stored.text = std::to_string(value);
    Put(key, std::move(stored));
}

void KeyValueStore::WriteBoolean(const std::string& key, bool value) {
    StoredValue stored;
    stored.type = StoredType::Boolean;
    stored.boolean = value;
    Put(key, std::move(stored));
}

// A time of 10:15:30.750 is kept, and put into text, as 10:15:30.
void KeyValueStore::WriteDateTime(const std::string& key, DateTime value) {
    StoredValue stored;
    stored.type = StoredType::DateTime;
    // Whole seconds only, so what is kept in memory equals what a reload gives.
    stored.time = std::chrono::time_point_cast<std::chrono::seconds>(value);
    stored.text = FormatStoreDateTime(stored.time);
    Put(key, std::move(stored));
}

std::string KeyValueStore::ToText() const {
    std::string out;
    // The map's order is the file's order. The root section's empty name sorts before all others,
    // so "[]" comes first, and equal contents give equal text.
    for (const auto& [folded, section] : sections_) {
        if (section.keys.empty()) {
            continue;
        }
        out += "[" + section.name + "]\r\n";
        for (const auto& [foldedKey, entry] : section.keys) {
            out += entry.name + "=" + EncodeStoredValue(entry.value) + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void KeyValueStore::FromText(const std::string& text) {
    Clear();
    size_t pos = 0;
    // A byte-order mark left by an editor would otherwise stick to the first key name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        pos = 3;
    }
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        // The cut at LF leaves the CR of a CR LF file on the line; it must go, or a section header
        // would not end in "]".
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty()) {
            continue;
        }
        // Tested before "=", so "[a=b]" is a section. One character cannot be both brackets, so
        // the line has at least two and the length below cannot wrap. A header seen again reopens
        // the same section.
        if (line.front() == '[' && line.back() == ']') {
            section_ = line.substr(1, line.size() - 2);
            continue;
        }
        // The first "=" divides the line, so a value may contain more of them: A="b=c" is key A
        // with text b=c. Comment lines and lines without "=" are not stored, and so are missing
        // after the next Save.
        size_t equals = line.find('=');
        char first = line.front();
        if (equals == std::string::npos || first == '#' || first == '/' || first == ';' ||
            first == '\\') {
            continue;
        }
        // Blanks around "=" are an editor's layout, not part of the name or the value.
        Put(Trim(line.substr(0, equals)), DecodeStoredValue(Trim(line.substr(equals + 1))));
    }
    // Callers start in the root section, whichever section the text ended with.
    section_.clear();
}

bool KeyValueStore::Load(const std::string& path) {
    Clear();
    fileName_ = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return true;
    }
    // On some platforms a folder opens as a stream and fails only when read, so it is told apart
    // first and gets a clear message.
    if (std::filesystem::is_directory(path, ec)) {
        error_ = "Could not read \"" + path + "\": it is a folder.";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    if (in) {
        // An empty file sets the fail state of `content`, not of `in`, so it passes the test below
        // and loads as an empty store.
        content << in.rdbuf();
    }
    if (!in || in.bad()) {
        error_ = "Could not read \"" + path + "\": " + SystemError(errno) + ".";
        return false;
    }
    FromText(content.str());
    return true;
}

bool KeyValueStore::Save(const std::string& path) {
    fileName_ = path;
    namespace fs = std::filesystem;
    // Through a symbolic link the file it names is replaced, in its own folder: the link stays.
    const std::string real = platform::FollowLinks(path);
    fs::path target(real);
    std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    std::string temp =
        platform::CreateTempFile(folder, std::string(".") + target.filename().string() + ".");
    auto fail = [&](const std::string& reason) {
        if (!temp.empty()) {
            std::error_code ignored;
            fs::remove(temp, ignored);
        }
        error_ = "Could not write \"" + path + "\": " + reason + ".";
        return false;
    };
    if (temp.empty()) {
        return fail(SystemError(errno));
    }
    std::string text = ToText();
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) {
            return fail(SystemError(errno));
        }
    }
    if (!platform::SyncFile(temp)) {
        return fail(SystemError(errno));
    }
    // Keep the owner and permissions of the file being replaced; a new file keeps the private
    // mode of the temporary file, as it may hold stored passwords.
    if (platform::FileExists(real)) {
        platform::CopyOwnerAndMode(real, temp);
    }
    if (!platform::RenameReplace(temp, real)) {
        return fail(SystemError(errno));
    }
    // The new file is in place; syncing its folder keeps it there through a power cut.
    platform::SyncFolder(folder);
    return true;
}

}  // namespace tarvelo
