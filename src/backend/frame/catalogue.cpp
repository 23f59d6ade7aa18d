#include "backend/frame/catalogue.h"

namespace brenvo {

namespace {
struct PageText {
    std::string_view title, subtitle;
};
// In Page order.
constexpr std::array<PageText, 10> kPageTexts = {{
    {"概览", "系统状态与关键指标"},
    {"内存", "内存与性能状态"},
    {"快捷入口", "常用位置与系统工具"},
    {"清理加速", "缓存清理与空间释放"},
    {"软件卸载", "软件查看与安全卸载"},
    {"系统修复", "系统与网络故障修复"},
    {"网络诊断", "网络诊断与测速优化"},
    {"DNS 优选", "DNS 切换与网络应用"},
    {"日志", "操作记录与执行结果"},
    {"设置", "启动项与使用偏好"},
}};
static_assert(kPageTexts.size() == static_cast<std::size_t>(Page::Settings) + 1, "one text per page");

const PageText& page_text(Page p) {
    auto i = static_cast<std::size_t>(p);
    return i < kPageTexts.size() ? kPageTexts[i] : kPageTexts[0];
}
}  // namespace

std::string_view page_title(Page p) {
    return page_text(p).title;
}

std::string_view page_subtitle(Page p) {
    return page_text(p).subtitle;
}

}  // namespace brenvo
