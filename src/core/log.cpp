#include "core/log.h"

#include <cstdio>

namespace brenvo {
namespace {
LogEntry make_entry(const char* level, std::string message) {
    return LogEntry{level, std::move(message), local_now()};
}
}  // namespace

LogEntry log_entry_info(std::string message) {
    return make_entry("INFO", std::move(message));
}
LogEntry log_entry_error(std::string message) {
    return make_entry("ERROR", std::move(message));
}
LogEntry log_entry_warn(std::string message) {
    return make_entry("WARN", std::move(message));
}

void push_log_entry(std::deque<LogEntry>& log, LogEntry entry) {
    log.push_front(std::move(entry));
    while (log.size() > kLogCapacity) log.pop_back();
}

std::string format_log_time(const LocalTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return buf;
}

void format_log_lines(const std::deque<LogEntry>& entries, std::vector<LogLine>& rows) {
    for (const auto& e : entries) rows.push_back(LogLine{e.level, e.message, format_log_time(e.time)});
}

}  // namespace brenvo
