#pragma once
// Meant to be shared: the programs the startup items start, for the features
// that must never take a folder holding one (the uninstall residues). A
// startup item's program is in use whether the software list shows its
// uninstall entry or not.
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
// data), each file of the startup folders and of the switched-off file
// stores (a link there also as the file it names), and for each of those
// that is a shortcut (shortcut_file.h) every place the system may resolve
// its target from: the link information's local path, the ID list's
// path, the environment block's target, the relative path against the
// shortcut's folder in its startup folder (where a switched-off one goes
// back to), the working folder, and command_program_texts of each target
// with the shortcut's arguments.
std::vector<std::string> startup_program_texts();

}  // namespace brenvo
