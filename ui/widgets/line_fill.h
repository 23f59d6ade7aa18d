#pragma once
// Where a wrapped text may break (`LineFill` in QML). The toolkit's word wrap
// moves a word that is wider than the whole line onto a line of its own and
// only then breaks it anywhere: "Ab" and a long path leave the rest of the
// first line empty, and a text held to a few lines shows one short word and
// an ellipsis. Such a word gains a break chance (U+200B, which draws nothing)
// between each of its characters, so it starts right after the words before
// it and every line is filled; a word that fits a line stays whole.
#include <QtQml/qqmlregistration.h>

#include <QFont>
#include <QObject>
#include <QString>

namespace brenvo::ui {

class LineFill : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LineFill)
    QML_SINGLETON
public:
    // `text` to be drawn in `font` on lines `width` wide. A width of 0 or
    // less (not laid out yet) leaves the text as it is.
    Q_INVOKABLE static QString breakable(const QString& text, const QFont& font, qreal width);
};

}  // namespace brenvo::ui
