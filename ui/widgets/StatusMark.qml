import QtQuick
import Brenvo
import "../icons"

// The round state badge of a diagnosis row: check (2, 5, 6), cross (3),
// turning dots (1, 4) or a dot (0); any other state the empty neutral circle.
Rectangle {
    id: root

    property int state: 0
    property int step: 0
    readonly property bool busy: root.state === 1 || root.state === 4

    readonly property bool finished: root.state === 2 || root.state === 5 || root.state === 6
    readonly property bool abnormal: root.state === 3
    readonly property color tone_color: root.finished ? Theme.success
        : root.abnormal ? Theme.danger : root.busy ? Theme.warning : Theme.text_muted

    implicitWidth: 30
    implicitHeight: 30
    radius: 15
    border.width: 1
    border.color: root.tone_color
    color: root.finished ? Theme.success_soft
        : root.abnormal ? Theme.danger_soft : root.busy ? Theme.warning_soft : Theme.track

    Loader {
        objectName: "check_mark"
        x: 6
        y: 6
        active: root.finished
        // The loaded items below read this file's ids. Qt 6.4's linter cannot follow
        // ids into a component (the runtime resolves them in this file's context),
        // so its "unqualified" check is off inside those components only.
        // qmllint disable unqualified
        sourceComponent: AppIcon {
            width: 18
            height: 18
            name: "check"
            color: root.tone_color
        }
        // qmllint enable unqualified
    }
    Loader {
        objectName: "cross_mark"
        x: 6
        y: 6
        active: root.abnormal
        // qmllint disable unqualified
        sourceComponent: AppIcon {
            width: 18
            height: 18
            name: "close"
            color: root.tone_color
        }
        // qmllint enable unqualified
    }
    Loader {
        objectName: "busy_mark"
        x: 6
        y: 6
        active: root.busy
        // qmllint disable unqualified
        sourceComponent: BusyIndicator {
            size: 18
            dot_size: 4
            color: root.tone_color
            step: root.step
        }
        // qmllint enable unqualified
    }
    Loader {
        objectName: "pending_dot"
        x: 11
        y: 11
        active: root.state === 0
        // qmllint disable unqualified
        sourceComponent: Rectangle {
            width: 8
            height: 8
            radius: 4
            color: root.tone_color
        }
        // qmllint enable unqualified
    }
}
