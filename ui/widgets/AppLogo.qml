import QtQuick
import Brenvo

// The product logo in a size x size box.
Image {
    property real size: 20

    width: size
    height: size
    // Decoded once for the process (ui/pictures/logo.h).
    source: Logo.source
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    Accessible.role: Accessible.Graphic
}
