#include "backend/pages/page_setters.h"

#include <array>

namespace brenvo {

std::span<const PageSetter> page_setters() {
    static constexpr std::array<PageSetter, 18> kSetters = {
        push_update_dialog, push_network_flags,   push_residue_dialog, push_repair_confirmation,
        push_system_status, push_overview_page,   push_junk_list,      push_cdrive_list,
        push_registry_list, push_large_file_list, push_duplicate_page, push_startup_list,
        push_software_list, push_log_page,        push_network_info,   push_network_diagnosis,
        push_dns_page,      push_settings,
    };
    return kSetters;
}

}  // namespace brenvo
