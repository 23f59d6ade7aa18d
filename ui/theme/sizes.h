#pragma once
// The window's constant lengths in logical pixels (`Sizes` in QML), in
// declaration order.
#include <QtQml/qqmlregistration.h>

#include <QObject>

namespace brenvo::ui {

class SizesGlobal : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Sizes)
    QML_SINGLETON
    Q_PROPERTY(int about_max_height MEMBER about_max_height_ CONSTANT)
    Q_PROPERTY(int about_max_width MEMBER about_max_width_ CONSTANT)
    Q_PROPERTY(int tool_text_gap MEMBER tool_text_gap_ CONSTANT)
    Q_PROPERTY(int software_button_width MEMBER software_button_width_ CONSTANT)
    Q_PROPERTY(int details_max_height MEMBER details_max_height_ CONSTANT)
    Q_PROPERTY(int spare_56 MEMBER spare_56_ CONSTANT)
    Q_PROPERTY(int details_max_width MEMBER details_max_width_ CONSTANT)
    Q_PROPERTY(int spare_46 MEMBER spare_46_ CONSTANT)
    Q_PROPERTY(int software_details_width MEMBER software_details_width_ CONSTANT)
    Q_PROPERTY(int tall_row_height MEMBER tall_row_height_ CONSTANT)
    Q_PROPERTY(int nav_icon_radius MEMBER nav_icon_radius_ CONSTANT)
    Q_PROPERTY(int nav_icon_size MEMBER nav_icon_size_ CONSTANT)
    Q_PROPERTY(int row_tile_size MEMBER row_tile_size_ CONSTANT)
    Q_PROPERTY(int tile_radius MEMBER tile_radius_ CONSTANT)
    Q_PROPERTY(int icon_tile_size MEMBER icon_tile_size_ CONSTANT)
    Q_PROPERTY(int card_radius MEMBER card_radius_ CONSTANT)
    Q_PROPERTY(int scan_card_height MEMBER scan_card_height_ CONSTANT)
    Q_PROPERTY(int spare_128 MEMBER spare_128_ CONSTANT)
    Q_PROPERTY(int tag_height MEMBER tag_height_ CONSTANT)
    Q_PROPERTY(int control_height MEMBER control_height_ CONSTANT)
    Q_PROPERTY(int control_radius MEMBER control_radius_ CONSTANT)
    Q_PROPERTY(int duplicate_row_height MEMBER duplicate_row_height_ CONSTANT)
    Q_PROPERTY(int tool_card_height MEMBER tool_card_height_ CONSTANT)
    Q_PROPERTY(int icon_size MEMBER icon_size_ CONSTANT)
    Q_PROPERTY(int nav_glyph_size MEMBER nav_glyph_size_ CONSTANT)
    Q_PROPERTY(int tile_glyph_size MEMBER tile_glyph_size_ CONSTANT)
    Q_PROPERTY(int result_row_height MEMBER result_row_height_ CONSTANT)
    Q_PROPERTY(int text_line_gap MEMBER text_line_gap_ CONSTANT)
    Q_PROPERTY(int software_menu_height MEMBER software_menu_height_ CONSTANT)
    Q_PROPERTY(int menu_entry_height MEMBER menu_entry_height_ CONSTANT)
    Q_PROPERTY(int software_menu_width MEMBER software_menu_width_ CONSTANT)
    Q_PROPERTY(int spare_2 MEMBER spare_2_ CONSTANT)
    Q_PROPERTY(int nav_row_height MEMBER nav_row_height_ CONSTANT)
    Q_PROPERTY(int card_padding MEMBER card_padding_ CONSTANT)
    Q_PROPERTY(int tool_page_card_height MEMBER tool_page_card_height_ CONSTANT)
    Q_PROPERTY(int row_padding MEMBER row_padding_ CONSTANT)
    Q_PROPERTY(int badge_radius MEMBER badge_radius_ CONSTANT)
    Q_PROPERTY(int list_gutter MEMBER list_gutter_ CONSTANT)
    Q_PROPERTY(int settings_nav_width MEMBER settings_nav_width_ CONSTANT)
    Q_PROPERTY(int settings_max_height MEMBER settings_max_height_ CONSTANT)
    Q_PROPERTY(int settings_max_width MEMBER settings_max_width_ CONSTANT)
    Q_PROPERTY(int spare_84 MEMBER spare_84_ CONSTANT)
    Q_PROPERTY(int panel_radius MEMBER panel_radius_ CONSTANT)
    Q_PROPERTY(int help_menu_entry_width MEMBER help_menu_entry_width_ CONSTANT)
    Q_PROPERTY(int help_menu_width MEMBER help_menu_width_ CONSTANT)
    Q_PROPERTY(int title_bar_height MEMBER title_bar_height_ CONSTANT)
    Q_PROPERTY(int window_button_width MEMBER window_button_width_ CONSTANT)
    Q_PROPERTY(int title_divider_width MEMBER title_divider_width_ CONSTANT)
    Q_PROPERTY(int title_group_spacing MEMBER title_group_spacing_ CONSTANT)
    Q_PROPERTY(int title_bar_clearance MEMBER title_bar_clearance_ CONSTANT)
    Q_PROPERTY(int title_logo_size MEMBER title_logo_size_ CONSTANT)
    Q_PROPERTY(int title_logo_box MEMBER title_logo_box_ CONSTANT)
    Q_PROPERTY(int title_button_width MEMBER title_button_width_ CONSTANT)
    Q_PROPERTY(int title_group_gap MEMBER title_group_gap_ CONSTANT)

public:
    using QObject::QObject;

private:
    int about_max_height_ = 540;
    int about_max_width_ = 620;
    int tool_text_gap_ = 2;
    int software_button_width_ = 86;
    int details_max_height_ = 438;
    int spare_56_ = 56;
    int details_max_width_ = 520;
    int spare_46_ = 46;
    int software_details_width_ = 148;
    int tall_row_height_ = 88;
    int nav_icon_radius_ = 10;
    int nav_icon_size_ = 36;
    int row_tile_size_ = 42;
    int tile_radius_ = 14;
    int icon_tile_size_ = 46;
    int card_radius_ = 22;
    int scan_card_height_ = 140;
    int spare_128_ = 128;
    int tag_height_ = 32;
    int control_height_ = 40;
    int control_radius_ = 14;
    int duplicate_row_height_ = 126;
    int tool_card_height_ = 80;
    int icon_size_ = 22;
    int nav_glyph_size_ = 20;
    int tile_glyph_size_ = 20;
    int result_row_height_ = 78;
    int text_line_gap_ = 2;
    int software_menu_height_ = 126;
    int menu_entry_height_ = 34;
    int software_menu_width_ = 176;
    int spare_2_ = 2;
    int nav_row_height_ = 60;
    int card_padding_ = 12;
    int tool_page_card_height_ = 84;
    int row_padding_ = 12;
    int badge_radius_ = 16;
    int list_gutter_ = 32;
    int settings_nav_width_ = 184;
    int settings_max_height_ = 520;
    int settings_max_width_ = 760;
    int spare_84_ = 84;
    int panel_radius_ = 18;
    int help_menu_entry_width_ = 172;
    int help_menu_width_ = 188;
    int title_bar_height_ = 36;
    int window_button_width_ = 46;
    int title_divider_width_ = 12;
    int title_group_spacing_ = 5;
    int title_bar_clearance_ = 36;
    int title_logo_size_ = 18;
    int title_logo_box_ = 20;
    int title_button_width_ = 38;
    int title_group_gap_ = 8;
};

}  // namespace brenvo::ui
