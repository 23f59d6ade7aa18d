pragma Singleton
import QtQml

// The window's constant lengths in logical pixels, in declaration order.
QtObject {
    readonly property int about_max_height: 540
    readonly property int about_max_width: 620
    readonly property int tool_text_gap: 2
    readonly property int software_button_width: 86
    readonly property int details_max_height: 438
    readonly property int spare_56: 56
    readonly property int details_max_width: 520
    readonly property int spare_46: 46
    readonly property int software_details_width: 148
    readonly property int tall_row_height: 88
    readonly property int nav_icon_radius: 10
    readonly property int nav_icon_size: 36
    readonly property int row_tile_size: 42
    readonly property int tile_radius: 14
    readonly property int icon_tile_size: 46
    readonly property int card_radius: 22
    readonly property int scan_card_height: 140
    readonly property int spare_128: 128
    readonly property int tag_height: 32
    readonly property int control_height: 40
    readonly property int control_radius: 14
    readonly property int duplicate_row_height: 126
    readonly property int tool_card_height: 80
    readonly property int icon_size: 22
    readonly property int nav_glyph_size: 20
    readonly property int tile_glyph_size: 20
    readonly property int result_row_height: 78
    readonly property int text_line_gap: 2
    readonly property int software_menu_height: 126
    readonly property int menu_entry_height: 34
    readonly property int software_menu_width: 176
    readonly property int spare_2: 2
    readonly property int nav_row_height: 60
    readonly property int card_padding: 12
    readonly property int tool_page_card_height: 84
    readonly property int row_padding: 12
    readonly property int badge_radius: 16
    readonly property int list_gutter: 32
    readonly property int settings_nav_width: 184
    readonly property int settings_max_height: 520
    readonly property int settings_max_width: 760
    readonly property int spare_84: 84
    readonly property int panel_radius: 18
    readonly property int help_menu_entry_width: 172
    readonly property int help_menu_width: 188
    readonly property int title_bar_height: 36
    readonly property int window_button_width: 46
    readonly property int title_divider_width: 12
    readonly property int title_group_spacing: 5
    readonly property int title_bar_clearance: 36
    readonly property int title_logo_size: 18
    readonly property int title_logo_box: 20
    readonly property int title_button_width: 38
    readonly property int title_group_gap: 8
}
