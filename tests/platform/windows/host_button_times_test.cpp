// The window system's stamps of pointer events mapped onto the program's clock: a press and a
// release keep their true distance however late the program takes either.
#include "platform/windows/host_button_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Taken {
  uint32_t serverMs;  // the window system's stamp
  double now;         // when the program took the event
  double expected;    // the program's time of the event
};

struct Case {
  const char* what;
  std::vector<Taken> events;
};

TEST(HostButtonTimes, StampsMapOntoTheProgramsClock) {
  const Case cases[] = {
      {"a release taken long after a quick click keeps the click's length",
       {{1000, 50.000, 50.000}, {2000, 51.010, 51.000}, {2100, 52.400, 51.100}}},
      {"a first stamp handed over late is corrected by a quicker one",
       {{1000, 50.800, 50.800}, {1500, 50.500, 50.500}, {1600, 51.900, 50.600}}},
      {"the window system's clock wrapping round",
       {{0xFFFFFF00u, 7.000, 7.000}, {0x00000064u, 7.356, 7.356}, {0x000000C8u, 9.000, 7.456}}},
      {"a stamp a long way back is taken as now",
       {{500000, 600.000, 600.000}, {400000, 600.500, 600.500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostServerClock clock;
    for (const Taken& t : c.events) EXPECT_NEAR(t.expected, ServerTimeToEventTime(&clock, t.serverMs, t.now), 1e-6);
  }
}

}  // namespace
