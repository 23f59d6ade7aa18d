import QtQuick
import QtQuick.Layouts

// Cards in two equal columns, in the order they are put in (card i in column
// i mod 2), in rows of `row_height` 12 px apart; the grid is exactly as high
// as its `card_count` cards need. Each card takes the column's width and the
// row's height itself (its Layout properties).
GridLayout {
    id: grid

    property int card_count: 0
    property real row_height: 0

    readonly property int grid_rows: Math.ceil(grid.card_count / 2)
    readonly property real grid_height: grid.grid_rows > 0
        ? grid.grid_rows * grid.row_height + (grid.grid_rows - 1) * 12 : 0

    columns: 2
    columnSpacing: 12
    rowSpacing: 12
    Layout.fillWidth: true
    Layout.minimumHeight: grid.grid_height
    Layout.preferredHeight: grid.grid_height
    Layout.maximumHeight: grid.grid_height
}
