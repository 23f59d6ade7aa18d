import QtQuick
import QtQuick.Controls as QQC

// A scroll view of the window: vertical only, its bar held to the rule of
// AppScrollBar (there while the content is taller than the view). The
// style's own bar is kept: one put in its place leaves the style's behind,
// unattached, among the view's children.
QQC.ScrollView {
    QQC.ScrollBar.horizontal.policy: QQC.ScrollBar.AlwaysOff
    QQC.ScrollBar.vertical.policy: QQC.ScrollBar.vertical.size < 1.0 ? QQC.ScrollBar.AlwaysOn
                                                                     : QQC.ScrollBar.AlwaysOff
}
