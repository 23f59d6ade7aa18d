#pragma once
// Windows command lines: the quoting a child's argument parser reverses, and
// that parser's own rules (CommandLineToArgvW, with the post-2008 handling of
// "" inside a quoted run), for texts that arrive as one command line.
#include <string>
#include <string_view>
#include <vector>

namespace brenvo {

// One argument as it must appear on a command line so that the parser gives
// it back unchanged: quoted when empty or holding a blank, tab, line break or
// quote; backslashes doubled only where they precede a quote.
std::string quote_windows_argument(std::string_view arg);

// The program (quoted when it holds a blank or tab, never escaped: program
// names cannot hold quotes) followed by every argument, blank-separated.
std::string build_windows_command_line(std::string_view program, const std::vector<std::string>& args);

// Splits a whole command line: the first token follows the program-name rules
// (a quoted run up to the next quote, else up to the first blank or tab), the
// rest the argument rules. An empty or blank text gives no tokens.
std::vector<std::string> split_windows_command_line(std::string_view text);

// Splits a text that holds arguments only (a shell's parameter text).
std::vector<std::string> split_windows_arguments(std::string_view text);

}  // namespace brenvo
