import QtQuick
import Brenvo

// What the last measured download fetched; the speed-test view shows it only
// after a test that measured a speed.
TextCard {
    title: "下载样本"
    body: Adapter.speed_download_text
}
