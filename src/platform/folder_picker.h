#pragma once
// The folder dialog the duplicate finder adds scan folders with. It blocks
// the calling (worker) thread while the dialog is open.
#include <string>

namespace brenvo {

struct FolderPickOutcome {
    enum class Kind { Chosen, Cancelled, Failed } kind = Kind::Cancelled;
    std::string text;  // the folder when chosen, the failure text when failed
};

class FolderPicker {
public:
    virtual ~FolderPicker() = default;
    virtual FolderPickOutcome pick(const std::string& description) = 0;
};

FolderPicker& folder_picker();
void set_folder_picker_for_testing(FolderPicker* picker);

// Turns what the dialog process reported into the outcome: a start failure,
// a non-zero exit with its error output, or the trimmed folder (empty means
// cancelled).
FolderPickOutcome folder_pick_outcome(bool started, const std::string& start_error, int exit_code,
                                      const std::string& out, const std::string& err);

}  // namespace brenvo
