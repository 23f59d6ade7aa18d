#include "backend/frame/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace brenvo {
namespace {

TEST(Catalogue, OneTitleAndSubtitlePerPageAndTheOverviewsOutsideTheEnum) {
    std::set<std::string_view> titles;
    for (int p = 0; p <= static_cast<int>(Page::Settings); ++p) {
        EXPECT_TRUE(titles.insert(page_title(static_cast<Page>(p))).second) << p;
        EXPECT_FALSE(page_subtitle(static_cast<Page>(p)).empty()) << p;
    }
    EXPECT_EQ(page_title(Page::Dns), "DNS 优选");
    EXPECT_EQ(page_subtitle(Page::Settings), "启动项与使用偏好");
    EXPECT_EQ(page_title(static_cast<Page>(10)), "概览");
    EXPECT_EQ(page_subtitle(static_cast<Page>(200)), "系统状态与关键指标");
}

}  // namespace
}  // namespace brenvo
