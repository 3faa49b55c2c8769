// The render timing's summary of frame times: the figures the benchmark table compares.
#include "app/RenderTiming.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(RenderTimingTest, SummaryTakesMeanMedianAndNearestRankP95OfUnsortedTimes) {
  struct Case {
    std::vector<double> ms;
    double mean, median, p95;
  };
  std::vector<double> hundred;
  for (int i = 100; i >= 1; --i)
    hundred.push_back(i);
  const Case cases[] = {
      {{7.0}, 7.0, 7.0, 7.0},
      {{9.0, 1.0, 5.0}, 5.0, 5.0, 9.0},
      // An even count: the median is between the two middle frames; one slow frame moves the
      // mean, not the median.
      {{4.0, 40.0, 2.0, 6.0}, 13.0, 5.0, 40.0},
      {hundred, 50.5, 50.5, 95.0},
  };
  for (const Case& c : cases) {
    const app::FrameTimeSummary s = app::SummariseFrameTimes(c.ms, 12);
    EXPECT_EQ(s.frames, static_cast<std::int64_t>(c.ms.size()));
    EXPECT_DOUBLE_EQ(s.meanMs, c.mean);
    EXPECT_DOUBLE_EQ(s.medianMs, c.median);
    EXPECT_DOUBLE_EQ(s.p95Ms, c.p95);
    EXPECT_EQ(s.drawCallsMax, 12);
  }
  const app::FrameTimeSummary none = app::SummariseFrameTimes({});
  EXPECT_EQ(none.frames, 0);
  EXPECT_EQ(none.medianMs, 0.0);
  EXPECT_EQ(none.p95Ms, 0.0);
}

}  // namespace
