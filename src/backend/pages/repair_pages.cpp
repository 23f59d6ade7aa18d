// The repair page's setter: the confirmation dialog of the action the user
// picked, from the texts the repair handler copied into the state.
#include "backend/pages/page_setters.h"
#include "window/ports/repair.h"

namespace brenvo {

void push_repair_confirmation(ui::MainWindow& window, const AppState& s) {
    ui::RepairPort& w = ui::repair_port(window);
    w.set_repair_confirm_open(s.repair_confirm_open);
    w.set_repair_confirm_title(s.repair_confirm_texts[0]);
    w.set_repair_confirm_action(s.repair_confirm_texts[1]);
    w.set_repair_confirm_effect(s.repair_confirm_texts[2]);
    w.set_repair_confirm_feedback(s.repair_confirm_texts[3]);
    w.set_repair_confirm_caution(s.repair_confirm_texts[4]);
}

}  // namespace brenvo
