import QtQuick
import Brenvo
import "../widgets"

// The open cleanup tool's one action: scan again, or on the duplicate
// finder's results go back to its scan settings.
AppButton {
    id: toolbar

    text: Adapter.cleanup_tool_index === 5 ? "扫描设置" : "重新扫描"
    icon: Adapter.cleanup_tool_index === 5 ? "settings" : "refresh"
    // One request per click, for the tool open at the click: a handler that
    // moves to another tool does not start that tool's scan as well.
    onClicked: {
        switch (Adapter.cleanup_tool_index) {
        case 1: Adapter.scan_junk(); break;
        case 2: Adapter.scan_registry(); break;
        case 3: Adapter.scan_cdrive(); break;
        case 4: Adapter.scan_large_files(); break;
        case 5: Adapter.open_duplicate_finder(); break;
        case 6: Adapter.load_startup_items(); break;
        }
    }
}
