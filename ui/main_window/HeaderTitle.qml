import QtQuick
import Brenvo
import "../widgets"

// The header's title: where the user is. A cleanup tool page and a network
// view name themselves; every other place shows the page's own title.
AppText {
    id: title

    text: {
        if (Adapter.current_page === 2) {
            if (Adapter.cleanup_tool_index === 5 && Adapter.duplicate_scope_shown)
                return "重复文件扫描";
            if (Adapter.cleanup_tool_index !== 0)
                return "扫描结果";
        } else if (Adapter.current_page === 5) {
            switch (Adapter.network_view_index) {
            case 1: return "网络信息";
            case 2: return "网络诊断";
            case 3: return "dns优选";
            case 4: return "网速测试";
            }
        }
        return Adapter.current_page_title;
    }
    font.pixelSize: 24
    color: Theme.text
    horizontalAlignment: Text.AlignLeft
    verticalAlignment: Text.AlignTop
    wrapMode: Text.NoWrap
    // Its width is its text's, less when the line is short of room. It does
    // not fill the line's height: a filling part would let the header row
    // grow into the page area.
    clip: true
}
