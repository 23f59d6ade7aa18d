import QtQuick

// The product logo in a size x size box.
Image {
    property real size: 20

    width: size
    height: size
    source: "qrc:/Brenvo/assets/logo.png"
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    Accessible.role: Accessible.Graphic
}
