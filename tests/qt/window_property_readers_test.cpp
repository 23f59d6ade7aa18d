// Every property and model of the window table is read by some QML file of
// the window, unless the table's note says "not shown: " and why. A property
// the backend writes and nothing reads is a page that forgot to draw it (a
// new report field without its row, say), which no test of the backend and
// no load of the page can see; and a mark left on a property that a page
// does read has gone stale.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_paths.h"

namespace brenvo::test {
namespace {

constexpr std::string_view kNotShown = "not shown: ";

// The names a QML source reads through the window's adapter (`Adapter.x`),
// comments and string literals left out. A name that is only assigned to
// (`Adapter.x = v`) is written there, not read.
std::set<std::string> adapter_reads(const QString& src) {
    QString code;
    const int n = src.size();
    for (int i = 0; i < n;) {
        const QChar ch = src[i];
        if (ch == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') ++i;
        } else if (ch == '/' && i + 1 < n && src[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/')) ++i;
            i += 2;
        } else if (ch == '"' || ch == '\'' || ch == '`') {
            for (++i; i < n && src[i] != ch; ++i)
                if (src[i] == '\\') ++i;
            ++i;
            code += QStringLiteral("\"\"");
        } else {
            code += ch;
            ++i;
        }
    }
    static const QRegularExpression use(QStringLiteral("\\bAdapter\\.([A-Za-z_][A-Za-z0-9_]*)\\s*(=?)(=?)"));
    std::set<std::string> names;
    for (auto it = use.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool assigned = !m.captured(2).isEmpty() && m.captured(3).isEmpty();
        if (!assigned) names.insert(m.captured(1).toStdString());
    }
    return names;
}

TEST(WindowPropertyReaders, TheScanFindsWhatIsReadAndNothingElse) {
    const struct {
        const char* qml;
        std::set<std::string> reads;
    } cases[] = {
        {"Text { text: Adapter.busy_text }", {"busy_text"}},
        {"Item { visible: Adapter.scan_running && !Adapter.clean_running }",
         {"scan_running", "clean_running"}},
        {"Item { onClicked: Adapter.help_menu_open = true }", {}},
        {"Item { visible: Adapter.current_page == 2 || Adapter.network_view_index === 1 }",
         {"current_page", "network_view_index"}},
        {"Repeater { model: Adapter.junk_rows }", {"junk_rows"}},
        {"Item { // Adapter.log_count_text\n }", {}},
        {"Item { /* Adapter.log_count_text */ }", {}},
        {"Text { text: \"Adapter.log_count_text\" + 'Adapter.net_info_public_ip' }", {}},
        {"Text { text: Adapter.dns_rows.length > 0 ? Adapter . x : \"\" }", {"dns_rows"}},
    };
    for (const auto& c : cases) EXPECT_EQ(adapter_reads(QString::fromUtf8(c.qml)), c.reads) << c.qml;
}

TEST(WindowPropertyReaders, EveryPropertyIsReadByAPageUnlessMarkedNotShown) {
    std::set<std::string> read;
    int files = 0;
    QDirIterator it(QStringLiteral(":/Brenvo"), {QStringLiteral("*.qml"), QStringLiteral("*.js")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        read.merge(adapter_reads(QString::fromUtf8(f.readAll())));
        ++files;
    }
    ASSERT_GT(files, 20) << "the window's QML was not found in the resources";

    std::ifstream in(test_paths::window_tsv);
    ASSERT_TRUE(in) << test_paths::window_tsv;
    int checked = 0;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() < 2 || (cols[0] != "property" && cols[0] != "model")) continue;
        ++checked;
        const std::string& name = cols[1];
        const std::string note = cols.size() > 5 ? cols[5] : "";
        const bool marked = note.starts_with(kNotShown);
        if (marked) {
            EXPECT_EQ(read.count(name), 0u) << name << " is read by a page, yet marked not shown";
            EXPECT_GT(note.find(';') == std::string::npos ? note.size() : note.find(';'), kNotShown.size())
                << name << ": the mark says why";
        } else {
            EXPECT_EQ(read.count(name), 1u) << name << " is read by no QML file of the window; draw it, or "
                                            << "mark it in the table's note with \"not shown: \" and why";
        }
    }
    EXPECT_GT(checked, 100) << "the window table was not read";
}

}  // namespace
}  // namespace brenvo::test
