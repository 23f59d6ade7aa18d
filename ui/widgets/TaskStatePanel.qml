import QtQuick
import Brenvo
import "percent.js" as Percent

// A one-click task card: idle (icon, texts, action and hint pills; the whole
// card is the click target), running (ring, bar and percentage) and done
// (check mark, "已完成"). `done` wins over `running`. Only `tone` 1 gives the
// success colouring; every other tone the accent one.
Rectangle {
    id: root

    property string title: ""
    property string description: ""
    property string action_text: ""
    property string shortcut_hint: ""
    property string icon: ""
    property int tone: 0
    property bool running: false
    property real progress: 0
    property string running_title: ""
    property string running_text: ""
    property bool done: false
    property string done_title: ""
    property string done_text: ""
    signal clicked

    readonly property bool done_state: root.done
    readonly property bool running_state: root.running && !root.done
    readonly property bool idle_state: !root.running && !root.done
    readonly property bool success_tone: root.tone === 1
    readonly property color tone_color: root.success_tone ? Theme.success : Theme.accent
    readonly property real shown_progress: Percent.clamp01(root.progress)
    readonly property real column_width: Math.max(root.width - 90, 0)

    implicitWidth: 90 + Math.max(title_text.implicitWidth, description_text.implicitWidth)
    implicitHeight: 32 + 98

    radius: Sizes.panel_radius
    border.width: 1
    border.color: root.done || root.success_tone ? Theme.success : Theme.accent
    color: {
        if (root.done_state) return Theme.success_soft;
        if (root.running_state || touch.pressed) return root.success_tone ? Theme.success_soft : Theme.accent_soft;
        if (touch.containsMouse) return root.success_tone ? Theme.success_soft : Theme.accent_faint;
        return Theme.surface;
    }

    Rectangle {
        objectName: "badge"
        x: 16
        y: 16
        width: 44
        height: 44
        radius: 14
        color: root.done_state ? Theme.success_soft : root.running_state ? Theme.rgba("#ffffffaa") : "transparent"

        Loader {
            objectName: "idle_icon"
            active: root.idle_state
            // The loaded items below read this file's ids. Qt 6.4's linter cannot follow
            // ids into a component (the runtime resolves them in this file's context),
            // so its "unqualified" check is off inside those components only.
            // qmllint disable unqualified
            sourceComponent: SizedIcon {
                icon: root.icon
                tone: root.tone
                size: 44
                icon_size: 22
                radius: 14
            }
            // qmllint enable unqualified
        }
        // Read from its file the first time a task runs: the ring is no part
        // of the window's first frame, nor is the shapes module it draws with.
        Loader {
            id: running_ring
            objectName: "running_ring"
            x: 2
            y: 2
            width: 40
            height: 40
            active: root.running_state
            source: "ProgressIndicator.qml"
            onLoaded: {
                const ring = running_ring.item;
                ring.show_label = false;
                ring.indeterminate = false;
                ring.thickness = 3.5;
                ring.progress = Qt.binding(() => root.shown_progress);
                ring.color = Qt.binding(() => root.tone_color);
            }
        }
        Loader {
            objectName: "done_icon"
            active: root.done_state
            // qmllint disable unqualified
            sourceComponent: SizedIcon {
                icon: "check"
                tone: 1
                size: 44
                icon_size: 22
                radius: 14
            }
            // qmllint enable unqualified
        }
    }

    Item {
        objectName: "text_column"
        x: 74
        y: 16
        width: root.column_width
        height: Math.max(root.height - 32, 0)

        Column {
            y: (parent.height - 98) / 2
            width: parent.width
            spacing: 8

            AppText {
                id: title_text
                objectName: "title"
                width: parent.width
                height: 22
                text: root.done_state ? root.done_title : root.running_state ? root.running_title : root.title
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.text
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AppText {
                id: description_text
                objectName: "description"
                width: parent.width
                height: 32
                text: root.done_state ? root.done_text : root.running_state ? root.running_text : root.description
                font.pixelSize: 12
                // Two lines in the 32 px box whatever the font's own line gap.
                lineHeightMode: Text.FixedHeight
                lineHeight: 16
                color: Theme.text_secondary
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                objectName: "status_row"
                width: parent.width
                height: 28
                clip: true

                Loader {
                    objectName: "idle_row"
                    active: root.idle_state
                    // qmllint disable unqualified
                    sourceComponent: Row {
                        spacing: 8
                        Pill {
                            objectName: "action_pill"
                            width: 82
                            color: root.tone_color
                            text: root.action_text
                            text_color: "#ffffff"
                            bold: true
                        }
                        Pill {
                            objectName: "hint_pill"
                            width: 84
                            color: Theme.surface_alt
                            border.width: 1
                            border.color: Theme.border_strong
                            text: root.shortcut_hint
                            text_color: Theme.text_secondary
                        }
                    }
                    // qmllint enable unqualified
                }
                Loader {
                    objectName: "running_row"
                    active: root.running_state
                    // qmllint disable unqualified
                    sourceComponent: Item {
                        id: running_row
                        readonly property real track_width: Math.max(root.column_width - 52, 0)
                        readonly property real fill_width: root.shown_progress * track_width
                        width: root.column_width
                        height: 28

                        Rectangle {
                            objectName: "bar_track"
                            y: 9
                            width: running_row.track_width
                            height: 10
                            radius: 5
                            color: Theme.rgba(root.success_tone ? "#1d9a6c22" : "#2563eb22")
                            border.width: 1
                            border.color: Theme.rgba(root.success_tone ? "#1d9a6c33" : "#2563eb33")

                            // The fill lies inside the 1 px border, in the
                            // track's inner rounded shape; drawn, not clipped.
                            Item {
                                objectName: "bar_fill"
                                x: 1
                                y: 1
                                width: Math.max(0, Math.min(running_row.fill_width - 1, running_row.track_width - 2))
                                height: 8
                                clip: true

                                Rectangle {
                                    width: Math.max(parent.width, 8)
                                    height: 8
                                    radius: 4
                                    color: root.tone_color
                                }
                            }
                        }
                        AppText {
                            objectName: "bar_percent"
                            x: root.column_width - 46
                            width: 46
                            height: 28
                            text: Percent.text(root.progress)
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: root.tone_color
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    // qmllint enable unqualified
                }
                Loader {
                    objectName: "done_row"
                    active: root.done_state
                    // qmllint disable unqualified
                    sourceComponent: Row {
                        spacing: 8
                        Pill {
                            objectName: "done_pill"
                            width: 82
                            color: Theme.success
                            text: "已完成"
                            text_color: "#ffffff"
                            bold: true
                        }
                        AppText {
                            objectName: "done_note"
                            width: Math.max(root.column_width - 90, 0)
                            height: 28
                            text: "状态已更新"
                            font.pixelSize: 12
                            color: Theme.success
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    // qmllint enable unqualified
                }
            }
        }
    }

    // A 28 px pill with its label centred at its natural size.
    component Pill: Rectangle {
        property alias text: pill_label.text
        property alias text_color: pill_label.color
        property bool bold: false
        height: 28
        radius: 14
        AppText {
            id: pill_label
            anchors.centerIn: parent
            font.pixelSize: 12
            font.weight: parent.bold ? Font.DemiBold : Font.Normal
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ClickArea {
        id: touch
        objectName: "touch"
        enabled: root.idle_state
        cursorShape: root.idle_state ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: if (!root.running && !root.done) root.clicked()
    }
}
