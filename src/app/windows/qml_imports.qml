// The QML modules the window uses, for the static link's scan of imports
// (Qt links the plugin of each module named here). The window's own files
// are in the Brenvo module, which the program links itself; CMake checks
// that each module those files name is listed here. Fusion is the
// controls' style.
import QtQml
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion
import QtQuick.Layouts
import QtQuick.Shapes

QtObject {}
