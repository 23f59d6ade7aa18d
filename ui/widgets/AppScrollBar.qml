import QtQuick
import QtQuick.Controls as QQC

// The window's vertical scroll bar. It stands for as long as the content is
// taller than the view and is gone while all of it fits: the style's "as
// needed" bar shows only while the wheel turns, so a list cut at its foot
// looked as if it ended there.
QQC.ScrollBar {
    policy: size < 1.0 ? QQC.ScrollBar.AlwaysOn : QQC.ScrollBar.AlwaysOff
}
