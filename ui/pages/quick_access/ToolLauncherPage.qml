import QtQuick
import Brenvo

// The quick-access page: the twelve Windows tools and folders; a card opens
// its tool.
ToolCardGrid {
    objectName: "tool_launcher_grid"
    tiles: Adapter.tool_tiles
    onPicked: index => Adapter.launch_tool(index)
}
