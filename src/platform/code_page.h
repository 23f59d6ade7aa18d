#pragma once
// Text that the system writes in its ANSI code page (the narrow fields of a
// shell link, a REGEDIT4 file) rather than in UTF-16.
#include <optional>
#include <string>
#include <string_view>

namespace brenvo {

// Simplified Chinese (GBK), the code page of the systems this program is
// made for: what a profile that names none is taken to use.
inline constexpr unsigned kDefaultAnsiCodePage = 936;

// The system's ANSI code page: GetACP() on Windows. Here it is the
// profile's: the text value "ACP" of its registry's
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Control\Nls\CodePage, where
// Windows keeps it, or kDefaultAnsiCodePage when that value is missing or
// not a number.
unsigned ansi_code_page();

// `bytes` in the code page `code_page` as UTF-8; absent when they are not
// valid text there or the code page is unknown. Plain ASCII comes back as it
// is in every code page.
std::optional<std::string> code_page_to_utf8(std::string_view bytes, unsigned code_page);

}  // namespace brenvo
