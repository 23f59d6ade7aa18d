// The rows of every list show a record's text fields as they are, and a field
// the record lacks or holds as null as nothing: never "null" or "undefined".
#include <gtest/gtest.h>

#include <QStringList>

#include "widget_support.h"

namespace brenvo::test {
namespace {

class RowFields : public WidgetTest {};

// Every "text" and "icon" of `item` and below that shows a JavaScript
// non-value as words.
void collect_shown_non_values(QQuickItem* item, QStringList& out) {
    for (const char* property : {"text", "icon"}) {
        const QString shown = item->property(property).toString();
        if (shown.contains(QLatin1String("null")) || shown.contains(QLatin1String("undefined")))
            out << item->objectName() + "." + QLatin1String(property) + " = " + shown;
    }
    for (QQuickItem* child : item->childItems()) collect_shown_non_values(child, out);
}

TEST_F(RowFields, AMissingOrNullFieldShowsAsNothing) {
    // Every text field any row reads.
    const QByteArray null_fields =
        "({ name: null, path: null, size_text: null, count_text: null, icon: null, icon_name: null,"
        "  version: null, publisher: null, install_date: null, location: null, reason: null,"
        "  group: null, state_text: null, source: null, description: null, detail: null,"
        "  status_text: null, repair_label: null, primary: null, secondary: null, hint: null,"
        "  latency_text: null })";
    const char* rows[] = {
        "SoftwareRow { width: 860; entry: %1 }",
        "LargeFileRow { width: 860; entry: %1 }",
        "DuplicateGroupRow { width: 860; entry: %1 }",
        "ScopeFolderRow { width: 860; entry: %1 }",
        "StartupItemRow { width: 860; entry: %1 }",
        // The network rows' tile tone is a number every record of theirs carries.
        "DiagnosisItemRow { width: 860; entry: Object.assign({ level: 4 }, %1) }",
        "DnsResultRow { width: 860; entry: Object.assign({ accent: 4 }, %1) }",
        "ResultRow { width: 860; index: 0; item: %1 }",
        "ResultRowWide { width: 860; index: 0; item: %1 }",
    };
    // All rows in one window, each with a name of its own.
    QByteArray body = "Column { width: 900\n";
    QStringList names;
    for (const char* row : rows) {
        for (const QByteArray& entry : {null_fields, QByteArray("({})")}) {
            const QString name = QStringLiteral("row_%1").arg(names.size());
            QString declared = QString::fromLatin1(row).arg(QString::fromLatin1(entry));
            declared.insert(declared.indexOf('{') + 1, " objectName: '" + name + "';");
            body += declared.toUtf8() + "\n";
            names << declared;
        }
    }
    body += "}";
    auto s = scene(body, 900, 1400);
    ASSERT_TRUE(s->ok());
    s->settle();
    for (int i = 0; i < names.size(); ++i) {
        QQuickItem* row = s->item(QStringLiteral("row_%1").arg(i));
        ASSERT_TRUE(row) << names[i].toStdString();
        QStringList shown;
        collect_shown_non_values(row, shown);
        EXPECT_TRUE(shown.isEmpty()) << names[i].toStdString() << "\n" << shown.join('\n').toStdString();
    }
}

}  // namespace
}  // namespace brenvo::test
