#include "backend/repair/repair_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace brenvo {
namespace {

TEST(Catalogue, RepairActionsAreCompleteAndDistinct) {
    std::set<std::string_view> ids;
    for (const auto& a : repair_catalogue()) {
        EXPECT_TRUE(ids.insert(a.id).second) << a.id;
        EXPECT_GE(a.group, 0);
        EXPECT_LE(a.group, 2);
        for (auto t : {a.title, a.subtitle, a.icon, a.confirmation, a.effect, a.what_happens, a.permission})
            EXPECT_FALSE(t.empty()) << a.id;
    }
    EXPECT_EQ(repair_catalogue()[0].id, "dns_flush");
    EXPECT_EQ(repair_catalogue()[0].title, "清理 DNS 缓存");
    EXPECT_EQ(repair_catalogue()[35].id, "autoplay_repair");
    EXPECT_EQ(repair_catalogue()[35].subtitle, "恢复插入设备自动播放和硬件检测能力");
}

}  // namespace
}  // namespace brenvo
