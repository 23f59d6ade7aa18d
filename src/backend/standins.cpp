// Stand-ins for handlers and starters whose feature is not built yet.
//
// Each definition below is a no-op standing in for the real function declared
// in backend/handlers.h. To replace one: delete its line from this file (one
// small edit; others edit this file too, never rewrite it whole) and define the
// real function, with the same declaration from backend/handlers.h, in the
// feature's own file.
#include "backend/handlers.h"

namespace brenvo {

// ---- Handlers
/* standin_on_apply_dns_settings */ void on_apply_dns_settings(const Backend&) {}
/* standin_on_apply_dns_row */ void on_apply_dns_row(const Backend&, int) {}
/* standin_on_apply_fastest_dns */ void on_apply_fastest_dns(const Backend&) {}
/* standin_on_dns_preset_changed */ void on_dns_preset_changed(const Backend&) {}
/* standin_on_refresh_network_info */ void on_refresh_network_info(const Backend&) {}
/* standin_on_repair_network */ void on_repair_network(const Backend&) {}
/* standin_on_repair_diagnosis_item */ void on_repair_diagnosis_item(const Backend&, int) {}
/* standin_on_diagnose_network */ void on_diagnose_network(const Backend&) {}
/* standin_on_start_speed_test */ void on_start_speed_test(const Backend&) {}
/* standin_on_test_all_dns */ void on_test_all_dns(const Backend&) {}

// ---- Starters
/* standin_start_network_info_read */ void start_network_info_read(const Backend&) {}

}  // namespace brenvo
