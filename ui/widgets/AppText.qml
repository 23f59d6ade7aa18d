import QtQuick

// Every text the widgets and pages show. Names, paths, registry keys and
// the like come from outside the program, so markup in them is never
// interpreted: "<b>" and "<img src=...>" show as the characters they are.
Text {
    textFormat: Text.PlainText
}
