import QtQuick

Window {
    width: 1180
    height: 760
    visible: true
    title: "Brenvo"
    color: "#f5f7fb"

    Text {
        anchors.centerIn: parent
        text: "Brenvo"
        font.pixelSize: 28
        textFormat: Text.PlainText
    }
}
