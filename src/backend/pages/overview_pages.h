#pragma once
// The overview's clean card (also written alone by the overview analysis).
#include "core/app_state.h"

namespace brenvo {

void push_overview_clean_summary(ui::MainWindow& w, const AppState& s);

}  // namespace brenvo
