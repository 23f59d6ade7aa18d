import QtQuick
import Brenvo

// A wrapped text held to `line_limit` lines. When the whole text needs more,
// its last line ends in an ellipsis and the whole text shows on hover. The
// ellipsis is drawn here: Qt's own elision of a wrapped text leaves it out
// whenever a line break falls just inside the width. A word wider than the
// line breaks where the line ends (LineFill), so a short word before it does
// not take a line of its own; and a text that its words would not fit into
// its lines breaks anywhere, so each line it shows is filled ("Ab" and a long
// word, a path whose last folder is long, no longer show as "Ab…").
AppText {
    id: clamped

    // The text shown; `text` is it with the break chances LineFill adds.
    property string full_text: ""
    property int line_limit: 1
    // The lines the whole text takes at this width, wrapped at its words.
    readonly property int natural_lines: measure.lineCount
    readonly property bool fills: clamped.natural_lines > clamped.line_limit
    readonly property bool cut: clamped.fills && anywhere.lineCount > clamped.line_limit
    property real ellipsis_x: 0
    property real ellipsis_y: 0

    text: LineFill.breakable(clamped.full_text, clamped.font, clamped.width)
    wrapMode: clamped.fills ? Text.WrapAnywhere : Text.WrapAtWordBoundaryOrAnywhere
    maximumLineCount: clamped.line_limit
    onCutChanged: clamped.forceLayout()
    onLineLaidOut: (line) => {
        if (!clamped.cut || line.number !== clamped.line_limit - 1) return;
        line.width = Math.max(0, clamped.width - ellipsis.implicitWidth);
        clamped.ellipsis_x = line.x + Math.min(line.implicitWidth, line.width);
        clamped.ellipsis_y = line.y;
    }

    AppText {
        id: measure
        visible: false
        width: clamped.width
        font: clamped.font
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        text: clamped.text
    }
    AppText {
        id: anywhere
        visible: false
        width: clamped.width
        font: clamped.font
        wrapMode: Text.WrapAnywhere
        text: clamped.text
    }
    AppText {
        id: ellipsis
        objectName: "clamped_text_ellipsis"
        visible: clamped.cut
        x: clamped.ellipsis_x
        y: clamped.ellipsis_y
        text: "…"
        font: clamped.font
        color: clamped.color
    }
    FullTextTip { full_text: clamped.full_text }
}
