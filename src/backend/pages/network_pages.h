#pragma once
// Pure helpers of the network tools that the page setters and the network
// features share.
#include <string>
#include <vector>

#include "core/app_types.h"
#include "core/network_records.h"

namespace brenvo {

// The closing status line of the diagnosis view.
std::string diagnosis_progress_text(const std::vector<DiagnosisItem>& rows, bool diagnosing, bool repairing);
// One line per row: name, "：", status word, " - ", trimmed detail; joined by "\n".
std::string diagnosis_report_text(const std::vector<DiagnosisItem>& rows);
// The header ring of the diagnosis view.
float diagnosis_progress(const std::vector<DiagnosisItem>& rows, bool diagnosing, bool repairing);
// The DNS view's progress ring and summary line.
float dns_progress(const std::vector<DnsBenchmarkRow>& rows, bool testing);
std::string dns_summary_text(const std::vector<DnsBenchmarkRow>& rows, bool testing);
// "n ms" when measured, else "--".
std::string dns_latency_text(const DnsBenchmarkRow& row);
// What the window's network_view_index shows for the shown network view.
int network_view_index(NetworkView view);

}  // namespace brenvo
