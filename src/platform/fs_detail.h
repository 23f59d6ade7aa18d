#pragma once
// What the file layer of each system shares with the common code: the fault
// seams' state and the steps of a move that are the same everywhere.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs.h"

namespace brenvo::fs::detail {

// A path's text as the program holds it (UTF-8), and back.
std::string utf8_of(const std::filesystem::path& p);
std::filesystem::path path_of_utf8(std::string_view text);

// Takes one injected cross-volume failure, if any is left.
bool take_exdev_fault();
// The injected byte count after which a copy fails, if any.
std::optional<std::uint64_t> copy_limit();
// How many of `want` bytes an append may write before the injected full disk
// (all when none is injected); takes them from what is left.
std::uint64_t take_append_bytes(std::uint64_t want);
// Whether unnamed temporary files are to be refused.
bool unnamed_temporaries_refused();
// Runs the step hook, if one is installed.
void step(FsStep at, std::string_view path);
// Twelve random hex digits for a temporary name.
std::string temp_suffix();
// "<name>.tmp-<this process's id>-<temp_suffix()>": see remove_leftover_temporaries.
std::string writer_temp_name(std::string_view name);
std::uint64_t this_process_id();
// Whether a process of that id runs now (one that cannot be asked counts as running).
bool process_running(std::uint64_t pid);

// True when the entry is there, links not followed; no fault applies.
bool entry_exists(const EntryRef& e);

}  // namespace brenvo::fs::detail
