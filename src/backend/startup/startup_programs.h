#pragma once
// Meant to be shared: the programs the startup items start, for the features
// that must never take a folder holding one (the uninstall residues). A
// startup item's program is in use whether the software list shows its
// uninstall entry or not.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// The files a command runs, as it writes them (environment references
// unexpanded): its program (extract_program_path), the file that a host
// program runs for it (rundll32's and regsvr32's library, the script of
// wscript, cscript, mshta and powershell -File, the archive of java -jar,
// the command of cmd /c and /k and of start, each read the same way), and
// every argument that is an absolute path (also after "name=" or a switch's
// ":"). Texts that name no place here are dropped by the caller.
std::vector<std::string> command_program_texts(std::string_view command);

// Worker thread: the programs of every startup item as their texts name
// them: each Run, RunOnce and policy Run value of both roots and views and
// of the stores of switched-off entries (command_program_texts of its
// data), and for each file of the startup folders and of the switched-off
// file stores that is a shortcut (shortcut_file.h) every place the system
// may resolve its target from: the link information's local path, the ID
// list's path, the environment block's target, the working folder, and
// command_program_texts of each target with the shortcut's arguments.
// `places` are this machine's own paths: each of those files (a link there
// is taken where it leads by the residue scan, which resolves every place it
// keeps) and a shortcut's relative path against its folder in its startup
// folder, where a switched-off one goes back to.
struct StartupPrograms {
    std::vector<std::string> texts;
    std::vector<std::filesystem::path> places;
};
StartupPrograms startup_programs();

}  // namespace brenvo
