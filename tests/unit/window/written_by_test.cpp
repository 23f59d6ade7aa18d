// The table's `written_by` column against the backend: a property or model
// that names a setter (push_...) must be written by that setter's own body,
// so that the column still says who writes a row after a setter is split.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"

namespace brenvo {
namespace {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The body of every `void push_...(` defined at the start of a line in the
// given sources, up to the first closing brace at the start of a line.
std::map<std::string, std::string> setter_bodies(const std::vector<std::string>& sources) {
    static const std::regex kHead(R"(^void (push_\w+)\()");
    std::map<std::string, std::string> out;
    for (const std::string& text : sources) {
        std::istringstream in(text);
        std::string line, name, body;
        while (std::getline(in, line)) {
            std::smatch m;
            if (name.empty() && std::regex_search(line, m, kHead)) {
                name = m[1];
                body = line + "\n";
                if (line.back() == '}') {  // a one-line definition
                    out[name] = body;
                    name.clear();
                }
                continue;
            }
            if (name.empty()) continue;
            body += line + "\n";
            if (line.rfind('}', 0) == 0) {
                out[name] = body;
                name.clear();
            }
        }
    }
    return out;
}

struct Claim {
    std::string row, setter;
};

// (row, setter) for every push_... name in the written_by column of a
// property or model.
std::vector<Claim> claims(const std::string& table) {
    static const std::regex kSetter(R"(\bpush_\w+)");
    std::vector<Claim> out;
    std::istringstream in(table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t')) cols.push_back(col);
        if (cols.size() < 5 || (cols[0] != "property" && cols[0] != "model")) continue;
        for (std::sregex_iterator it(cols[4].begin(), cols[4].end(), kSetter), end; it != end; ++it)
            out.push_back({cols[1], it->str()});
    }
    return out;
}

// Rows of `table` whose named setter is missing from `sources` or does not write them.
std::vector<std::string> wrong_claims(const std::string& table, const std::vector<std::string>& sources) {
    std::map<std::string, std::string> bodies = setter_bodies(sources);
    std::vector<std::string> wrong;
    for (const Claim& c : claims(table)) {
        auto it = bodies.find(c.setter);
        if (it == bodies.end()) wrong.push_back(c.row + ": no setter " + c.setter + " in the backend");
        // A call of the row's setter, or the setter handed on by its name.
        else if (!std::regex_search(it->second, std::regex("\\bset_" + c.row + "\\b")))
            wrong.push_back(c.row + ": " + c.setter + " does not write it");
    }
    return wrong;
}

TEST(WrittenByTest, EverySetterTheTableNamesWritesItsRows) {
    const std::filesystem::path tsv = test_paths::window_tsv;
    const std::filesystem::path backend = tsv.parent_path().parent_path() / "backend";
    std::vector<std::string> sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(backend))
        if (entry.path().extension() == ".cpp") sources.push_back(read_text(entry.path()));
    ASSERT_FALSE(sources.empty()) << backend;
    const std::string table = read_text(tsv);
    ASSERT_GT(claims(table).size(), 100u);
    std::vector<std::string> wrong = wrong_claims(table, sources);
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

// The check itself on a small table: a row written through another setter's
// call is not the caller's, and a setter that is gone is reported.
TEST(WrittenByTest, ReportsAStaleOrMissingSetter) {
    const std::string table =
        "kind\tname\ttype\tinitial\twritten_by\tnote\n"
        "property\tshown\tbool\tfalse\tbackend: push_frame\t\n"
        "property\tflag\tbool\tfalse\tbackend: push_frame\t\n"
        "property\ttitle\tstring\t\"\"\tbackend: push_gone\t\n"
        "callback\tclick\t()\t\tfired by push_gone; handler: backend\t\n";
    const std::vector<std::string> sources = {
        "void push_frame(ui::MainWindow& w, const AppState& s) {\n"
        "    w.set_shown(s.shown);\n"
        "    push_flags(w, s);\n"
        "}\n"
        "\n"
        "void push_flags(ui::MainWindow& w, const AppState& s) {\n"
        "    w.set_flag(s.flag);\n"
        "}\n"};
    EXPECT_EQ(wrong_claims(table, sources),
              (std::vector<std::string>{"flag: push_frame does not write it",
                                        "title: no setter push_gone in the backend"}));
}

}  // namespace
}  // namespace brenvo
