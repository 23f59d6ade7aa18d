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
/* standin_on_keep_uninstall_residue */ void on_keep_uninstall_residue(const Backend&) {}
/* standin_on_clean_uninstall_residue */ void on_clean_uninstall_residue(const Backend&) {}
/* standin_on_close_software_details */ void on_close_software_details(const Backend&) {}
/* standin_on_close_software_menu */ void on_close_software_menu(const WindowHandle&) {}
/* standin_on_reload_software */ void on_reload_software(const Backend&) {}
/* standin_on_load_more_software */ void on_load_more_software(const Backend&) {}
/* standin_on_open_software_location */ void on_open_software_location(const Backend&, int) {}
/* standin_on_search_software */ void on_search_software(const Backend&) {}
/* standin_on_show_software_details */ void on_show_software_details(const Backend&, int) {}
/* standin_on_open_software_menu */ void on_open_software_menu(const Backend&, int, float, float) {}
/* standin_on_software_sort_changed */ void on_software_sort_changed(const Backend&) {}
/* standin_on_uninstall_software */ void on_uninstall_software(const Backend&, int) {}

// ---- Starters

}  // namespace brenvo
