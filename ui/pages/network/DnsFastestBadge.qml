import QtQuick
import QtQuick.Layouts
import "../../widgets"

// The "最快" tag after the name of the fastest resolver's row.
TagLabel {
    objectName: "fastest_badge"
    text: "最快"
    tone: 1
    Layout.fillWidth: false
}
