#include <gtest/gtest.h>

#include "workspace/axis_proposal_view.h"

namespace kurvex {
namespace {

// What the proposal shows of a value: four significant digits, no trace of rounding.
TEST(AxisProposalViewTest, ValuesShowFourSignificantDigits) {
    const struct {
        double v;
        const char* shown;
    } cases[] = {{7.105000000000001e-15, "7.105e-15"}, {0.1 + 0.2, "0.3"}, {1000, "1000"},
                 {-1.5, "-1.5"},                      {123456, "1.235e+05"}, {0, "0"}};
    for (const auto& c : cases) EXPECT_EQ(proposal_number(c.v), c.shown) << c.v;
}

}  // namespace
}  // namespace kurvex
