// The end-to-end harness itself: the real program runs on the throw-away
// profile and reaches nothing of the machine it runs on.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "e2e_support.h"
#include "qml_support.h"

namespace brenvo::test {
namespace {

TEST(EndToEndHarness, TheProgramRunsOnTheProfileAndItsFakes) {
    EndToEndApp app;
    SettingsData settings;
    settings.dark_mode = true;
    app.write_settings(serialize_settings(settings));
    WarningCollector warnings;
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(warnings.warnings().isEmpty()) << warnings.warnings().join('\n').toStdString();

    // The settings came from the profile's roaming folder.
    EXPECT_TRUE(app.port().get_dark_mode());
    // The start-up DNS read ran the fake PowerShell, not a program of this machine.
    ASSERT_TRUE(app.wait_until([&] { return !app.programs().calls_of("powershell.exe").empty(); }));
    // A memory release goes to the fake memory service.
    app.port().fire_free_memory();
    ASSERT_TRUE(app.wait_until([&] { return app.memory().purges() > 0; }));
    EXPECT_TRUE(app.wait_until([&] { return !app.port().get_memory_release_running(); }));
}

}  // namespace
}  // namespace brenvo::test
