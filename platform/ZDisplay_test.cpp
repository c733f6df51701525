// Which platforms the program's windows are offered, and whether any can start, for
// each way a desktop (or its absence) may set the environment.
#include "platform/ZDisplay.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* Name;
  const char* Forced;
  bool X11, Wayland;
  const char* Platforms;  // nullptr: QT_QPA_PLATFORM left as it is
  bool CanStart;
};

TEST(DisplayPlan, AForcedPlatformFallsBackAndNoServerMeansNoStart) {
  const Case Cases[] = {
      {"an X desktop", "", true, false, nullptr, true},
      {"a Wayland desktop", "", false, true, nullptr, true},
      {"ssh without a display", "", false, false, nullptr, false},
      // A session that forces Wayland where only xcb is carried, or cannot start.
      {"Wayland forced, X there", "wayland", true, false, "wayland;xcb", true},
      {"Wayland forced and there", "wayland", false, true, "wayland;xcb", true},
      {"Wayland forced, nothing there", "wayland", false, false, "wayland;xcb", false},
      {"xcb forced, its server gone", "xcb", false, false, nullptr, false},
      {"xcb with options", "xcb:nograb", true, false, nullptr, true},
      {"a list that holds xcb", "wayland-egl;xcb", false, true, nullptr, true},
      {"a list with blanks", " wayland ; xcb ", false, false, nullptr, false},
      // Platforms without a server, and names left to Qt, may start anywhere.
      {"offscreen", "offscreen", false, false, "offscreen;xcb", true},
      {"an unknown name", "directfb", false, false, "directfb;xcb", true},
      {"names only separators", ";", true, false, "xcb", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TZDisplayPlan Plan = PlanDisplay({C.Forced, "xcb", true, C.X11, C.Wayland});
    EXPECT_EQ(Plan.Platforms.value_or("(left)"), QByteArray(C.Platforms ? C.Platforms : "(left)"));
    EXPECT_EQ(Plan.CanStart, C.CanStart);
  }
}

// Where no platform needs a server (Windows), the program always starts; a forced
// platform still gets the system's own after it.
TEST(DisplayPlan, WithoutServersEveryPlanStarts) {
  for (const char* Forced : {"", "wayland", "offscreen", "windows"}) {
    SCOPED_TRACE(Forced);
    const TZDisplayPlan Plan = PlanDisplay({Forced, "windows", false, false, false});
    EXPECT_TRUE(Plan.CanStart);
    const QByteArray Given(Forced);
    if (Given.isEmpty() || Given == "windows")
      EXPECT_FALSE(Plan.Platforms.has_value());
    else
      EXPECT_EQ(Plan.Platforms, Given + ";windows");
  }
}

}  // namespace
