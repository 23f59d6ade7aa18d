#include "line_fill.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>

namespace brenvo::ui {

QString LineFill::breakable(const QString& text, const QFont& font, qreal width) {
    if (width <= 0 || text.isEmpty()) return text;
    const QFontMetricsF metrics(font);
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = lines.toNextBoundary();
        if (end < 0) end = text.size();
        const QString piece = text.mid(start, end - start);
        // The blanks after a word hang past the line's end and need no room.
        qsizetype word_end = piece.size();
        while (word_end > 0 && piece.at(word_end - 1).isSpace()) --word_end;
        const QString word = piece.left(word_end);
        if (metrics.horizontalAdvance(word) <= width) {
            out += piece;
        } else {
            QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, word);
            qsizetype from = 0;
            for (qsizetype at = characters.toNextBoundary(); at > 0; at = characters.toNextBoundary()) {
                if (from > 0) out += QChar(0x200B);
                out += word.mid(from, at - from);
                from = at;
            }
            out += piece.mid(word_end);
        }
        start = end;
    }
    return out;
}

}  // namespace brenvo::ui
