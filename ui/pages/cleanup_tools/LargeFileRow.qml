import QtQuick
import Brenvo

// One file of the large-file list (a LargeFileEntry): a disk tile, and every
// file can be ticked and deleted.
FileRow {
    objectName: "large_file_row_" + row_index
}
