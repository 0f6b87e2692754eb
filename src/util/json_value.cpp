// JsonValue: a JSON document in memory, written as text and read back.
#include "util/json_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tarvelo::util {

namespace {

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Length of the valid UTF-8 sequence at `at`, 0 when the byte there does not begin one.
size_t Utf8Length(const std::string& text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    size_t length = 0;
    uint32_t code = 0;
    if (first < 0x80) {
        return 1;
    } else if ((first & 0xE0) == 0xC0) {
        length = 2;
        code = first & 0x1F;
    } else if ((first & 0xF0) == 0xE0) {
        length = 3;
        code = first & 0x0F;
    } else if ((first & 0xF8) == 0xF0) {
        length = 4;
        code = first & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;  // overlong, beyond Unicode, or a surrogate
    }
    return length;
}

void QuoteTo(std::string& out, const std::string& text) {
    out += '"';
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const size_t length = Utf8Length(text, at);
        if (length == 0) {
            out += "\\ufffd";
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out.append(text, at, length);
        }
        at += length;
    }
    out += '"';
}

class Parser {
  public:
    Parser(const std::string& text, std::string& error) : text_(text), error_(error) {}

    std::optional<JsonValue> Document() {
        std::optional<JsonValue> value = Value(0);
        SkipSpace();
        if (value && at_ != text_.size()) {
            return Fail("text after the end of the document");
        }
        return value;
    }

  private:
    std::optional<JsonValue> Fail(const std::string& what) {
        if (error_.empty()) {
            error_ = what + " at byte " + std::to_string(at_);
        }
        return std::nullopt;
    }

    void SkipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                      text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    bool Literal(const char* word) {
        const std::string w(word);
        if (text_.compare(at_, w.size(), w) != 0) {
            return false;
        }
        at_ += w.size();
        return true;
    }

    std::optional<JsonValue> Value(int depth) {
        if (depth > 64) {
            return Fail("nesting too deep");
        }
        SkipSpace();
        if (at_ >= text_.size()) {
            return Fail("unexpected end");
        }
        const char c = text_[at_];
        if (c == '{') {
            return ObjectValue(depth);
        }
        if (c == '[') {
            return ArrayValue(depth);
        }
        if (c == '"') {
            std::string s;
            if (!String(s)) {
                return std::nullopt;
            }
            return JsonValue(std::move(s));
        }
        if (Literal("true")) {
            return JsonValue(true);
        }
        if (Literal("false")) {
            return JsonValue(false);
        }
        if (Literal("null")) {
            return JsonValue();
        }
        return NumberValue();
    }

    std::optional<JsonValue> NumberValue() {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
        }
        while (at_ < text_.size() &&
               std::string_view("0123456789.eE+-").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
        const std::string number = text_.substr(start, at_ - start);
        char* end = nullptr;
        const double value = std::strtod(number.c_str(), &end);
        if (number.empty() || end != number.c_str() + number.size() || !std::isfinite(value)) {
            at_ = start;
            return Fail("not a JSON value");
        }
        return JsonValue(value);
    }

    bool Hex4(uint32_t& code) {
        if (at_ + 4 > text_.size()) {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = text_[at_++];
            code <<= 4;
            if (h >= '0' && h <= '9') {
                code |= static_cast<uint32_t>(h - '0');
            } else if (h >= 'a' && h <= 'f') {
                code |= static_cast<uint32_t>(h - 'a' + 10);
            } else if (h >= 'A' && h <= 'F') {
                code |= static_cast<uint32_t>(h - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool String(std::string& out) {
        ++at_;  // the opening quote
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20) {
                --at_;
                Fail("control character in a string");
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                break;
            }
            const char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    uint32_t code = 0;
                    if (!Hex4(code)) {
                        Fail("bad \\u escape");
                        return false;
                    }
                    if (code >= 0xD800 && code <= 0xDBFF && text_.compare(at_, 2, "\\u") == 0) {
                        at_ += 2;
                        uint32_t low = 0;
                        if (!Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                            Fail("bad surrogate pair");
                            return false;
                        }
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(out, code);
                    break;
                }
                default:
                    --at_;
                    Fail("bad escape");
                    return false;
            }
        }
        Fail("unterminated string");
        return false;
    }

    std::optional<JsonValue> ArrayValue(int depth) {
        ++at_;
        JsonValue array = JsonValue::Array();
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == ']') {
            ++at_;
            return array;
        }
        while (true) {
            std::optional<JsonValue> item = Value(depth + 1);
            if (!item) {
                return std::nullopt;
            }
            array.Add(std::move(*item));
            SkipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return array;
            }
            return Fail("expected , or ]");
        }
    }

    std::optional<JsonValue> ObjectValue(int depth) {
        ++at_;
        JsonValue object = JsonValue::Object();
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == '}') {
            ++at_;
            return object;
        }
        while (true) {
            SkipSpace();
            if (at_ >= text_.size() || text_[at_] != '"') {
                return Fail("expected a member name");
            }
            std::string key;
            if (!String(key)) {
                return std::nullopt;
            }
            SkipSpace();
            if (at_ >= text_.size() || text_[at_] != ':') {
                return Fail("expected :");
            }
            ++at_;
            std::optional<JsonValue> value = Value(depth + 1);
            if (!value) {
                return std::nullopt;
            }
            object.Set(key, std::move(*value));
            SkipSpace();
            if (at_ < text_.size() && text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (at_ < text_.size() && text_[at_] == '}') {
                ++at_;
                return object;
            }
            return Fail("expected , or }");
        }
    }

    const std::string& text_;
    std::string& error_;
    size_t at_ = 0;
};

}  // namespace

JsonValue& JsonValue::Add(JsonValue value) {
    items_.push_back(std::move(value));
    return items_.back();
}

JsonValue& JsonValue::Set(const std::string& key, JsonValue value) {
    for (Member& member : members_) {
        if (member.first == key) {
            member.second = std::move(value);
            return member.second;
        }
    }
    members_.emplace_back(key, std::move(value));
    return members_.back().second;
}

const JsonValue* JsonValue::Find(const std::string& key) const {
    for (const Member& member : members_) {
        if (member.first == key) {
            return &member.second;
        }
    }
    return nullptr;
}

std::string JsonValue::Dump() const {
    std::string out;
    DumpTo(out, 0);
    out += '\n';
    return out;
}

void JsonValue::DumpTo(std::string& out, int depth) const {
    const std::string indent(static_cast<size_t>(depth + 1) * 2, ' ');
    const std::string closing(static_cast<size_t>(depth) * 2, ' ');
    switch (kind_) {
        case Kind::Null:
            out += "null";
            break;
        case Kind::Boolean:
            out += boolean_ ? "true" : "false";
            break;
        case Kind::Number: {
            char text[32];
            if (std::floor(number_) == number_ && std::fabs(number_) < 9.007199254740992e15) {
                std::snprintf(text, sizeof text, "%.0f", number_);
            } else {
                std::snprintf(text, sizeof text, "%.17g", number_);
            }
            out += text;
            break;
        }
        case Kind::String:
            QuoteTo(out, text_);
            break;
        case Kind::Array:
            if (items_.empty()) {
                out += "[]";
                break;
            }
            out += "[\n";
            for (size_t i = 0; i < items_.size(); ++i) {
                out += indent;
                items_[i].DumpTo(out, depth + 1);
                out += i + 1 < items_.size() ? ",\n" : "\n";
            }
            out += closing + "]";
            break;
        case Kind::Object:
            if (members_.empty()) {
                out += "{}";
                break;
            }
            out += "{\n";
            for (size_t i = 0; i < members_.size(); ++i) {
                out += indent;
                QuoteTo(out, members_[i].first);
                out += ": ";
                members_[i].second.DumpTo(out, depth + 1);
                out += i + 1 < members_.size() ? ",\n" : "\n";
            }
            out += closing + "}";
            break;
    }
}

std::optional<JsonValue> ParseJson(const std::string& text, std::string& error) {
    error.clear();
    Parser parser(text, error);
    return parser.Document();
}

}  // namespace tarvelo::util
