// Every text element of the window's QML shows plain text: a page cannot
// forget it, because this check reads every QML file compiled into the
// program. A `Text`, `Label`, `TextEdit` or `TextArea` object must set
// `textFormat` to plain text in its own body (AppText does, so its users
// pass), and no file may set `textFormat` to anything else.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace brenvo::test {
namespace {

struct Token {
    QString text;
    int line;
};

// QML split into identifiers (dotted names kept whole), punctuation and
// numbers; comments, strings and template literals are dropped.
std::vector<Token> tokenize(const QString& src) {
    std::vector<Token> out;
    int line = 1;
    const int n = src.size();
    for (int i = 0; i < n;) {
        const QChar ch = src[i];
        if (ch == '\n') {
            ++line;
            ++i;
        } else if (ch.isSpace()) {
            ++i;
        } else if (ch == '/' && i + 1 < n && src[i + 1] == '/') {
            while (i < n && src[i] != '\n') ++i;
        } else if (ch == '/' && i + 1 < n && src[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(src[i] == '*' && src[i + 1] == '/')) {
                if (src[i] == '\n') ++line;
                ++i;
            }
            i += 2;
        } else if (ch == '"' || ch == '\'' || ch == '`') {
            const QChar quote = ch;
            ++i;
            while (i < n && src[i] != quote) {
                if (src[i] == '\\')
                    ++i;
                else if (src[i] == '\n')
                    ++line;
                ++i;
            }
            ++i;
            out.push_back({QStringLiteral("\"\""), line});
        } else if (ch.isLetter() || ch == '_') {
            const int start = i;
            while (i < n && (src[i].isLetterOrNumber() || src[i] == '_' || src[i] == '.')) ++i;
            out.push_back({src.mid(start, i - start), line});
        } else {
            out.push_back({QString(ch), line});
            ++i;
        }
    }
    return out;
}

bool is_text_type(const QString& name) {
    const QString last = name.section('.', -1);
    return last == "Text" || last == "Label" || last == "TextEdit" || last == "TextArea";
}

bool is_plain(const QString& value) {
    return value == "Text.PlainText" || value == "TextEdit.PlainText";
}

// Problems in one file, as "file:line: what".
QStringList check(const QString& file, const QString& src) {
    QStringList problems;
    const std::vector<Token> t = tokenize(src);
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        // Any textFormat other than plain, wherever it is set.
        const bool format = t[i].text == "textFormat" || t[i].text.endsWith(".textFormat");
        if (format && (t[i + 1].text == ":" || t[i + 1].text == "=") && i + 2 < t.size() &&
            !is_plain(t[i + 2].text))
            problems
                << QStringLiteral("%1:%2: textFormat set to %3").arg(file).arg(t[i].line).arg(t[i + 2].text);
        // A text object: `Type {` whose body sets textFormat: plain at its own level.
        if (!is_text_type(t[i].text) || t[i + 1].text != "{") continue;
        int depth = 0;
        bool plain = false;
        for (std::size_t j = i + 1; j < t.size(); ++j) {
            if (t[j].text == "{")
                ++depth;
            else if (t[j].text == "}" && --depth == 0)
                break;
            else if (depth == 1 && t[j].text == "textFormat" && j + 2 < t.size() && t[j + 1].text == ":" &&
                     is_plain(t[j + 2].text))
                plain = true;
        }
        if (!plain)
            problems << QStringLiteral("%1:%2: %3 without textFormat: Text.PlainText (use AppText)")
                            .arg(file)
                            .arg(t[i].line)
                            .arg(t[i].text);
    }
    return problems;
}

TEST(QmlTextRule, TheCheckCatchesWhatItShould) {
    struct Case {
        const char* qml;
        int problems;
    } cases[] = {
        {"Item { Text { text: name } }", 1},
        {"Item { Text { textFormat: Text.PlainText; text: name } }", 0},
        {"Item { AppText { text: name } }", 0},
        {"Item { AppText { textFormat: Text.RichText } }", 1},
        {"Item { QQC.Label { text: x } }", 1},
        {"Item { Text { Rectangle { textFormat: Text.PlainText } text: x } }",
         1},  // nested object's does not count
        {"Item { // Text { text: x }\n property string s: \"Text { }\" }", 0},
        {"Item { onClicked: label.textFormat = Text.StyledText }", 1},
        {"Text {\n    id: t\n    textFormat: TextEdit.PlainText\n}", 0},
        {"Item { TextEdit { text: x } }", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check("inline.qml", QString::fromUtf8(c.qml)).size(), c.problems) << c.qml;
}

TEST(QmlTextRule, EveryTextOfTheWindowIsPlain) {
    QStringList problems;
    int files = 0;
    QDirIterator it(QStringLiteral(":/Brenvo"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        problems << check(path, QString::fromUtf8(f.readAll()));
        ++files;
    }
    EXPECT_GT(files, 20) << "the window's QML was not found in the resources";
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

}  // namespace
}  // namespace brenvo::test
