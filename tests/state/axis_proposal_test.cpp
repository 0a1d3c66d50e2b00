/*
 * Checks propose_axis, which fits the tick places and labels found along an axis line and gives
 * the axis's two end places and values, and proposal_json, which writes a Proposal as JSON text.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "state/axis_proposal.h"

namespace kurvex {
namespace {

TEST(AxisProposalTest, PlacesAlongASlantedAxisGiveItsTwoEndsAndJson) {
    // A y axis leaning right as it rises, ticks every 50 px along it, one label misread.
    AxisEvidence e;
    e.from = {100, 400};
    e.to = {130, 0};
    // len is about 401.1; each tick steps 50 px along the line from (100, 400) toward (130, 0), so
    // tick 4 sits 200 px up the slant.
    const double len = std::hypot(30.0, 400.0);
    const char* labels[] = {"0", "5", "10", "1S", "20"};
    for (int i = 0; i < 5; ++i)
        e.ticks.push_back({{100 + 30 * 50.0 * i / len, 400 - 400 * 50.0 * i / len}, labels[i]});
    Proposal p;
    p.x = propose_axis(e);
    ASSERT_TRUE(p.x->fit.found);
    EXPECT_FALSE(p.x->fit.doubtful);
    // The misread "1S" is left out; p1 is the first tick with value 0 and p2 the last tick with
    // value 20.
    EXPECT_FALSE(p.x->fit.ticks[3].used);
    EXPECT_NEAR(p.x->p1.x, 100, 1e-9);
    EXPECT_NEAR(p.x->p1.y, 400, 1e-9);
    EXPECT_NEAR(p.x->v1, 0, 1e-9);
    EXPECT_NEAR(p.x->p2.x, e.ticks[4].at.x, 1e-9);
    EXPECT_NEAR(p.x->v2, 20, 1e-9);
    p.found = "a \"quoted\" note";
    const std::string json = proposal_json(p);
    // The JSON must show the left-out label with value 15 and a null residual, the unset y as
    // null, and the quotes in found escaped.
    for (const char* part : {"\"x\": {\"log\": false, \"doubtful\": false, \"ticks\": [{\"pixel\": [100, 400], "
                             "\"label\": \"0\", \"value\": ",
                             "\"label\": \"1S\", \"value\": 15, \"residual\": null, \"used\": false}",
                             "\"p1\": [100, 400], \"v1\": 0, \"p2\": [", "\"y\": null",
                             "\"found\": \"a \\\"quoted\\\" note\""})
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

}  // namespace
}  // namespace kurvex
