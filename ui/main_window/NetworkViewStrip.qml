import QtQuick
import Brenvo
import "../widgets"

// What kind of network view is open. The information view's tag takes the
// colour of the latest report's status.
TagLabel {
    id: strip

    text: {
        switch (Adapter.network_view_index) {
        case 1: return "网络概览";
        case 2: return "逐项诊断";
        case 3: return "当前 DNS";
        }
        return "测速结果";
    }
    tone: {
        switch (Adapter.network_view_index) {
        case 1: return Adapter.network_info_tone;
        case 2: return 2;
        case 3: return 0;
        case 4: return 1;
        }
        return 2;
    }
}
