#pragma once
// The update client: the check against the maker's service, the version
// comparison, release notes reduced to plain text, the installer download,
// its signature check, and the batch script that runs the installer once the
// program has ended.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/update/maker_service.h"
#include "core/version.h"
#include "platform/process.h"

namespace brenvo {

// The program's own executable name, which the install script waits for.
inline constexpr const char* kExecutableName = "brenvo.exe";

// ---- Versions and release notes
std::vector<std::uint64_t> version_parts(std::string_view text);
// Compared position by position up to the longer list, a missing position
// counting as 0; equal lists are not newer.
bool version_is_newer(std::string_view offered, std::string_view current);

// Deletes every `<name` ... `</name>` block (ASCII letters compared without
// regard to case); an unclosed block cuts the text at its opening.
std::string remove_tag_blocks(std::string text, std::string_view name);
std::string html_to_text(std::string_view html);

// ---- Installer files
// The folder of our own, inside the temporary folder, that holds the
// installer and its script (see platform/private_folder.h).
inline constexpr const char* kUpdateFolderName = "brenvo-update";
// Every character other than an ASCII letter, digit, ".", "-" or "_" becomes
// "_", so the name made from it stays inside the temporary folder.
std::string safe_version_for_file_name(std::string_view version);
std::filesystem::path installer_path(const std::filesystem::path& temp_dir, std::string_view version);
std::filesystem::path install_script_path(const std::filesystem::path& temp_dir, std::string_view version);
std::string install_script_text(const std::filesystem::path& installer);
// powershell.exe, hidden, running Start-Process on cmd /c "<script>".
ProcessStart install_script_launch(const std::filesystem::path& script);
// The user's temporary folder: TMP, then TEMP of the Windows environment,
// else this machine's temporary directory.
std::filesystem::path update_temp_dir();

// Percentages reported while downloading: the first report, then each one at
// least 5 above the last reported, and every 100.
class DownloadPercent {
public:
    std::optional<int> next(std::uint64_t downloaded, std::optional<std::uint64_t> length);

private:
    int last_ = -5;
};

struct DownloadJob {
    std::string address;
    std::string version;
    std::filesystem::path temp_dir;  // the installer's folder is made inside it
    std::chrono::milliseconds timeout{120000};
};
using DownloadProgressSink = std::function<void(int percent, const std::string& text)>;

// The end of a download: an empty `error` when the install script runs, else
// the failure text the dialog shows and, for the log only, the host and the
// HTTP client's own words.
struct DownloadOutcome {
    std::string error;
    std::string detail;
};

// Worker thread. Downloads, verifies, writes the script and starts it.
DownloadOutcome download_and_install_update(const DownloadJob& job, const DownloadProgressSink& progress);

}  // namespace brenvo
