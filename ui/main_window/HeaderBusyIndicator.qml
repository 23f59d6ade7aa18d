import QtQuick
import Brenvo
import "../widgets"

// Says that a long task runs, whichever it is.
TagLabel {
    text: "更新中"
    tone: 2
}
