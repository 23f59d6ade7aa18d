import QtQuick
import Brenvo
import "../widgets"

// The open cleanup tool's result figure, as the backend writes it; on the
// duplicate finder's scope view, how many folders it will scan.
TagLabel {
    id: status

    text: {
        switch (Adapter.cleanup_tool_index) {
        case 1: return Adapter.junk_total;
        case 2: return Adapter.registry_total;
        case 3: return Adapter.cdrive_total;
        case 4: return Adapter.large_file_total;
        case 5:
            return Adapter.duplicate_scope_shown ? Adapter.duplicate_scan_folders.count + " 个位置"
                                                 : Adapter.duplicate_total;
        }
        return Adapter.startup_total;
    }
    tone: 0
}
