// JsonValue: a JSON document in memory (RFC 8259), written as text and read back, for the
// small files the programs write for scripts (run summaries).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::util {

class JsonValue {
  public:
    enum class Kind { Null, Boolean, Number, String, Array, Object };
    using Member = std::pair<std::string, JsonValue>;

    JsonValue() = default;
    JsonValue(bool value) : kind_(Kind::Boolean), boolean_(value) {}
    JsonValue(int64_t value) : kind_(Kind::Number), number_(static_cast<double>(value)) {}
    JsonValue(int value) : JsonValue(static_cast<int64_t>(value)) {}
    JsonValue(uint64_t value) : kind_(Kind::Number), number_(static_cast<double>(value)) {}
    JsonValue(double value) : kind_(Kind::Number), number_(value) {}
    JsonValue(std::string value) : kind_(Kind::String), text_(std::move(value)) {}
    JsonValue(const char* value) : JsonValue(std::string(value)) {}
    static JsonValue Array() { return JsonValue(Kind::Array); }
    static JsonValue Object() { return JsonValue(Kind::Object); }

    Kind Type() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    bool Boolean() const { return boolean_; }
    double Number() const { return number_; }
    const std::string& Text() const { return text_; }
    const std::vector<JsonValue>& Items() const { return items_; }
    const std::vector<Member>& Members() const { return members_; }

    // Appends to an array.
    JsonValue& Add(JsonValue value);
    // Sets a member of an object (members keep the order they were first set in).
    JsonValue& Set(const std::string& key, JsonValue value);
    // The member `key` of an object; null when there is none.
    const JsonValue* Find(const std::string& key) const;

    // The document as text, two spaces per level. Strings that are not valid UTF-8 have each
    // bad byte written as U+FFFD, so that every JSON reader takes the file.
    std::string Dump() const;

  private:
    explicit JsonValue(Kind kind) : kind_(kind) {}
    void DumpTo(std::string& out, int depth) const;

    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0;
    std::string text_;
    std::vector<JsonValue> items_;
    std::vector<Member> members_;
};

// Reads a JSON document; nullopt with `error` (what and at which byte) when it is not one.
std::optional<JsonValue> ParseJson(const std::string& text, std::string& error);

}  // namespace tarvelo::util
