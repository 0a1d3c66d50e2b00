// Series and their points: a list that copies share, edited like a vector.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/series.h"

namespace kurvex {
namespace {

// The point's x equals i and its y equals -i, so x alone tells which step made a point.
SeriesPoint at(int i) { return SeriesPoint{float(i), float(-i), {}, {}}; }

// Collects the x of each point in list order through for_each.
std::vector<float> xs(const PointList& list) {
    std::vector<float> out;
    list.for_each([&](const SeriesPoint& p) { out.push_back(p.x); });
    return out;
}

// Random pushes, inserts, sets and erases across many runs agree with a plain vector, and a copy
// taken on the way keeps what it held.
TEST(PointListTest, EditsAgreeWithAVectorAndCopiesKeepTheirPoints) {
    // The fixed seed makes every run perform the same 6000 edits, so a failure repeats.
    std::mt19937 random(7);
    PointList list;
    std::vector<float> expected;
    PointList kept;
    std::vector<float> kept_expected;
    for (int step = 0; step < 6000; ++step) {
        const int what = int(random() % 10);
        const std::size_t n = expected.size();
        // A push happens half the time, and also whenever the list is empty, because the other
        // edits need an existing index.
        if (what < 5 || n == 0) {
            list.push_back(at(step));
            expected.push_back(float(step));
        } else if (what < 7) {
            // The index may equal n, which inserts at the end.
            const std::size_t i = random() % (n + 1);
            list.insert(i, at(step));
            expected.insert(expected.begin() + std::ptrdiff_t(i), float(step));
        } else if (what < 9) {
            const std::size_t i = random() % n;
            list.set(i, at(-step));
            expected[i] = float(-step);
        } else {
            const std::size_t i = random() % n;
            list.erase(i);
            expected.erase(expected.begin() + std::ptrdiff_t(i));
        }
        // The copy taken at step 3000 must keep its points through the 2999 edits that follow, as
        // the check on kept shows.
        if (step == 3000) {
            kept = list;
            kept_expected = expected;
        }
    }
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_EQ(xs(list), expected);
    // Every 97th index is also read through operator[], so indexed access is checked beside
    // for_each.
    for (std::size_t i = 0; i < expected.size(); i += 97) EXPECT_EQ(list[i].x, expected[i]) << i;
    EXPECT_EQ(xs(kept), kept_expected);
    // An index equal to the size throws instead of reading past the end.
    EXPECT_THROW(list[list.size()], std::out_of_range);
}

TEST(PointListTest, ACopyIsEqualAndAChangeToOneLeavesTheOther) {
    PointList a;
    for (int i = 0; i < 1000; ++i) a.push_back(at(i));
    PointList b = a;
    EXPECT_EQ(a, b);
    // Changing the copy must leave the original's point 500 alone.
    b.set(500, at(-1));
    EXPECT_EQ(a[500].x, 500);
    EXPECT_EQ(b[500].x, -1);
    EXPECT_FALSE(a == b);
    b.set(500, at(500));
    EXPECT_EQ(a, b);  // equal by value once more, though the run is no longer shared
}

TEST(SeriesSetTest, AddChooseMoveAndRemoveKeepTheCurrentSeries) {
    SeriesSet set;
    // A fresh set holds one series, which is current, and this names it.
    set.edit_current().name = "control";
    set.add(Series{"dose 1"});
    set.add(Series{"dose 2"});
    // add makes the new series current.
    EXPECT_EQ(set.current().name, "dose 2");
    set.choose(1);
    set.move(1, 2);  // dose 1 to the end: it stays current
    EXPECT_EQ(set[2].name, "dose 1");
    EXPECT_EQ(set.current_index(), 2u);
    set.move(0, 1);  // control moves past dose 2; dose 1 stays current
    EXPECT_EQ(set.current().name, "dose 1");
    // The order at this point is dose 2, control, dose 1.
    ASSERT_TRUE(set.remove(2));  // the current one goes: its neighbour is current
    EXPECT_EQ(set.count(), 2u);
    EXPECT_EQ(set.current().name, "control");
    ASSERT_TRUE(set.remove(0));
    EXPECT_FALSE(set.remove(0)) << "the last series stays";
    EXPECT_EQ(set.current().name, "control");
    // find gives the index of an exact name match, and nothing for an absent name.
    EXPECT_EQ(set.find("control"), 0u);
    EXPECT_FALSE(set.find("dose 1"));
}

TEST(SeriesSetTest, AnEditCopiesOnlyTheSeriesAndTheRunItChanges) {
    SeriesSet set;
    for (int s = 0; s < 3; ++s) {
        if (s > 0) set.add(Series{"s" + std::to_string(s)});
        for (int i = 0; i < 2000; ++i) set.edit_current().points.push_back(at(i));
    }
    const SeriesSet before = set;  // an undo step
    // Editing series 1 gives it its own storage, while series 0 and 2 still share theirs with the
    // undo copy.
    set.edit(1).points.set(10, at(-10));
    EXPECT_TRUE(set.shares(before, 0));
    EXPECT_FALSE(set.shares(before, 1));
    EXPECT_TRUE(set.shares(before, 2));
    EXPECT_EQ(before[1].points[10].x, 10);
    EXPECT_FALSE(set == before);
    set.edit(1).points.set(10, at(10));
    // Equality is by value, so putting the point back makes the sets equal again.
    EXPECT_TRUE(set == before);
}

TEST(SeriesSetTest, NamesMustBeGivenOneLineAndUnused) {
    SeriesSet set;
    set.edit_current().name = "control";
    set.add(Series{"dose 1"});
    struct Case {
        std::string name;
        std::optional<std::size_t> except;
        bool refused;
    } cases[] = {{"", {}, true},       {"  ", {}, true},          {"a\nb", {}, true},
                 {"control", {}, true}, {"control", 0u, false},    {"dose 2", {}, false},
                 {"Control", {}, false}};
    for (const Case& c : cases) EXPECT_EQ(series_name_fault(set, c.name, c.except).has_value(), c.refused) << c.name;
}

TEST(ErrorValuesTest, EachSideIsAbsentUntilGiven) {
    ErrorValues e;
    EXPECT_FALSE(e.any());
    e.set(ErrorValues::YPlus, 2.5);
    e.set(ErrorValues::YMinus, 0.0);  // a zero is a value, not an absence
    EXPECT_EQ(e.get(ErrorValues::YPlus), 2.5);
    EXPECT_EQ(e.get(ErrorValues::YMinus), 0.0);
    EXPECT_FALSE(e.get(ErrorValues::XMinus));
    // Giving nullopt clears a side, yet any() stays true because YMinus still holds its zero.
    e.set(ErrorValues::YPlus, std::nullopt);
    EXPECT_FALSE(e.get(ErrorValues::YPlus));
    EXPECT_TRUE(e.any());
}

}  // namespace
}  // namespace kurvex
