// RunSummary: what one run did, as a JSON file beside its log, written and read back.
#include "run/run_summary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "run/private_file.h"
#include "util/json_value.h"

namespace tarvelo::run {

namespace {

using util::JsonValue;

// Turns a RunSummary into JSON text and back, and its times into ISO 8601 text and back. Writing
// goes from WriteRunSummary through RunSummaryJson to WritePrivateFile. Reading goes from
// ReadRunSummary through ParseJson to small lookup helpers, which give an empty or zero value for
// a member that is absent or of another kind. The key names stand in both RunSummaryJson and
// ReadRunSummary, so renaming one needs the same change in the other.
JsonValue TextList(const std::vector<std::string>& lines) {
    JsonValue list = JsonValue::Array();
    for (const std::string& line : lines) {
        list.Add(line);
    }
    return list;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so January and February belong to the year before and a leap day
    // falls at the year's end, where it shifts no later month.
    y -= m <= 2;
    // Division truncates toward zero; taking off 399 first makes it round down for negative years,
    // so yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0, 5 January gives (153 * 10 + 2) / 5 + 5
    // - 1 = 310.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 2027-01-05: 5 * 146097 + 9806 - 719468 = 20823.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// A member of the wrong kind counts as absent, so callers can use the value's accessor without
// testing its kind again.
const JsonValue* Member(const JsonValue& object, const char* key, JsonValue::Kind kind) {
    const JsonValue* value = object.Find(key);
    return value != nullptr && value->Type() == kind ? value : nullptr;
}

std::string TextOf(const JsonValue& object, const char* key) {
    const JsonValue* value = Member(object, key, JsonValue::Kind::String);
    return value != nullptr ? value->Text() : std::string();
}

std::vector<std::string> TextsOf(const JsonValue& object, const char* key) {
    std::vector<std::string> texts;
    if (const JsonValue* list = Member(object, key, JsonValue::Kind::Array)) {
        for (const JsonValue& item : list->Items()) {
            // Items that are not strings are dropped, so the result can be shorter than the list.
            if (item.Type() == JsonValue::Kind::String) {
                texts.push_back(item.Text());
            }
        }
    }
    return texts;
}

// 0 stands for a missing number as well as a real zero; a caller that must tell them apart has to
// look the key up itself, as the format check does.
double NumberOf(const JsonValue& object, const char* key) {
    const JsonValue* value = Member(object, key, JsonValue::Kind::Number);
    return value != nullptr ? value->Number() : 0;
}

}  // namespace

std::string SummaryPathForLog(const std::string& logPath) {
    const std::string txt = ".txt";
    // The size test keeps the unsigned subtraction from wrapping on names shorter than ".txt". A
    // name with another ending gets ".json" added: "run.log" becomes "run.log.json".
    if (logPath.size() >= txt.size() &&
        logPath.compare(logPath.size() - txt.size(), txt.size(), txt) == 0) {
        return logPath.substr(0, logPath.size() - txt.size()) + ".json";
    }
    return logPath + ".json";
}

std::string SummaryTimeText(std::time_t when) {
    std::tm local{};
    platform::ToLocalTime(when, local);
    const long offset = platform::UtcOffsetMinutes(local);
    // The sign is printed apart from the magnitude, since an offset of -30 minutes has zero hours
    // and would lose it. An offset of -210 gives "-03:30".
    const int magnitude = static_cast<int>((offset < 0 ? -offset : offset) % (24 * 60));
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text;
}

std::optional<std::time_t> ParseSummaryTime(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int offsetHours = 0, offsetMinutes = 0;
    char sign = 0;
    int used = 0;
    // %n stores how many characters were read but is not counted in the result, hence 6 and not 7.
    // The rest of the text is the zone.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute,
                    &second, &used) != 6) {
        return std::nullopt;
    }
    const std::string zone = text.substr(static_cast<size_t>(used));
    if (zone == "Z") {
        sign = '+';
    } else if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') ||
               std::sscanf(zone.c_str() + 1, "%2d:%2d", &offsetHours, &offsetMinutes) != 2) {
        return std::nullopt;
    } else {
        sign = zone[0];
    }
    // Second 60 is let through, as ISO 8601 allows it for a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    // Local time is ahead of UTC by a positive offset, so the offset is subtracted below.
    // "2027-01-05T06:30:00+01:00" gives 20823 * 86400 + 23400 - 3600 = 1799127000, which is 05:30
    // UTC.
    const int64_t offset = (sign == '-' ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
    const int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60 + second - offset);
}

std::string RunSummaryJson(const RunSummary& summary) {
    JsonValue root = JsonValue::Object();
    root.Set("format", kRunSummaryFormat);
    root.Set("profile", summary.profile);
    root.Set("start", SummaryTimeText(summary.start));
    root.Set("end", SummaryTimeText(summary.end));
    root.Set("result", summary.result);
    root.Set("exitCode", summary.exitCode);
    root.Set("errorCount", summary.errorCount);
    root.Set("errors", TextList(summary.errors));
    JsonValue entries = JsonValue::Array();
    for (const EntrySummary& entry : summary.entries) {
        JsonValue item = JsonValue::Object();
        item.Set("folder", entry.folder);
        item.Set("archive", entry.archive);
        item.Set("files", entry.files);
        item.Set("bytesIn", entry.bytesIn);
        item.Set("bytesOut", entry.bytesOut);
        // An entry that was not tested gets a default JsonValue in place of a text; TextOf reads
        // it back as empty.
        item.Set("verified", entry.verified.empty() ? JsonValue() : JsonValue(entry.verified));
        item.Set("result", entry.result);
        item.Set("errors", TextList(entry.errors));
        entries.Add(std::move(item));
    }
    root.Set("entries", std::move(entries));
    JsonValue mail = JsonValue::Object();
    mail.Set("log", summary.mailLog);
    mail.Set("archives", summary.mailArchives);
    root.Set("mail", std::move(mail));
    root.Set("upload", summary.upload);
    return root.Dump();
}

bool WriteRunSummary(const std::string& path, const RunSummary& summary, std::string& error) {
    if (!WritePrivateFile(path, RunSummaryJson(summary))) {
        error = "Unable to write run summary \"" + path + "\" (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

std::optional<RunSummary> ReadRunSummary(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "Unable to read run summary \"" + path + "\" (" + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    const std::optional<JsonValue> root = util::ParseJson(text.str(), why);
    if (!root || root->Type() != JsonValue::Kind::Object) {
        error =
            "Run summary \"" + path + "\" is not a JSON object" + (why.empty() ? "" : ": ") + why;
        return std::nullopt;
    }
    const double format = NumberOf(*root, "format");
    // A missing format reads as 0 and is refused here too; the message then says "(none)".
    if (format != kRunSummaryFormat) {
        error = "Run summary \"" + path + "\" has format " +
                (root->Find("format") ? std::to_string(static_cast<long long>(format))
                                      : std::string("(none)")) +
                ", this program reads format " + std::to_string(kRunSummaryFormat);
        return std::nullopt;
    }
    RunSummary summary;
    summary.profile = TextOf(*root, "profile");
    summary.result = TextOf(*root, "result");
    const std::optional<std::time_t> start = ParseSummaryTime(TextOf(*root, "start"));
    const std::optional<std::time_t> end = ParseSummaryTime(TextOf(*root, "end"));
    // These four are required, since the status check matches, ranks and judges runs by them. The
    // members read below may be missing without the file being refused.
    if (summary.profile.empty() || summary.result.empty() || !start || !end) {
        error = "Run summary \"" + path + "\" lacks its profile, result, start or end";
        return std::nullopt;
    }
    summary.start = *start;
    summary.end = *end;
    summary.exitCode = static_cast<int>(NumberOf(*root, "exitCode"));
    summary.errorCount = static_cast<int>(NumberOf(*root, "errorCount"));
    summary.errors = TextsOf(*root, "errors");
    if (const JsonValue* entries = Member(*root, "entries", JsonValue::Kind::Array)) {
        for (const JsonValue& item : entries->Items()) {
            EntrySummary entry;
            entry.folder = TextOf(item, "folder");
            entry.archive = TextOf(item, "archive");
            entry.files = static_cast<int>(NumberOf(item, "files"));
            // The sizes pass through a double, which is exact for whole numbers up to 2^53.
            entry.bytesIn = static_cast<uint64_t>(NumberOf(item, "bytesIn"));
            entry.bytesOut = static_cast<uint64_t>(NumberOf(item, "bytesOut"));
            entry.verified = TextOf(item, "verified");
            entry.result = TextOf(item, "result");
            entry.errors = TextsOf(item, "errors");
            summary.entries.push_back(std::move(entry));
        }
    }
    // Without a "mail" object both fields keep the "off" that RunSummary starts with.
    if (const JsonValue* mail = Member(*root, "mail", JsonValue::Kind::Object)) {
        summary.mailLog = TextOf(*mail, "log");
        summary.mailArchives = TextOf(*mail, "archives");
    }
    summary.upload = TextOf(*root, "upload");
    return summary;
}

}  // namespace tarvelo::run
