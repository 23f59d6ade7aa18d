#pragma once
// A shell that opens nothing: it records each request and gives the answer a
// test sets (a success by default).
#include <ostream>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace brenvo::test {

struct ShellCall {
    std::string verb, file, parameters, directory;
    int show = 0;
    bool operator==(const ShellCall&) const = default;
    friend void PrintTo(const ShellCall& c, std::ostream* os) {
        *os << c.verb << "|" << c.file << "|" << c.parameters << "|" << c.directory << "|" << c.show;
    }
};

class RecordingShell : public Shell {
public:
    ShellExecuteResult execute(const std::string& verb, const std::string& file,
                               const std::string& parameters, const std::string& directory,
                               int show) override {
        calls.push_back({verb, file, parameters, directory, show});
        return answer;
    }
    // "verb file" of each request, in order.
    std::vector<std::string> opened() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.verb + " " + c.file);
        return out;
    }
    // The file of each request, in order.
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& c : calls) out.push_back(c.file);
        return out;
    }

    std::vector<ShellCall> calls;
    ShellExecuteResult answer{42, 0};
};

}  // namespace brenvo::test
