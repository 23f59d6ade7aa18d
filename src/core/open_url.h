#pragma once
// Opening a web address in the user's browser through the desktop shell.
#include <string>
#include <string_view>

namespace brenvo {

struct OpenUrlResult {
    bool ok = false;
    std::string text;  // "已打开链接：<link>", or the failure text
};

// Trims the link. Only http and https addresses with a host are handed to the
// shell (verb "open", shown normally); anything else could start a program or
// open a local file, and is refused:
//   blank                    -> "链接为空"
//   not http(s)://host...    -> "链接无效，仅支持 http 或 https 链接：" + link
//   shell value 32 or below  -> "打开链接失败，ShellExecuteW=" + value
OpenUrlResult open_url(std::string_view link);

// Whether the text is an http or https address with a non-empty host and no
// white space or control characters (C0, DEL and C1).
bool is_web_link(std::string_view link);

}  // namespace brenvo
