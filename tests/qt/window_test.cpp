/*
 * Checks the window just after start: the first message shown gives the version, the frame and its
 * two child windows carry their titles while the preferences window stays hidden, and both tables
 * have their X/Y and Xc/Yc headings, with the first X column at its set width.
 */
#include <QHeaderView>
#include <QTableView>

#include "qt/window_fixture.h"

namespace kurvex::qt {
namespace {

TEST_F(WindowTest, StartsWithFrameChildWindowsAndTableHeadings) {
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front().text, "Kurvex version 1");
    EXPECT_EQ(window->windowTitle(), "Kurvex DEMO");
    EXPECT_TRUE(window->image_sub()->isVisible());
    EXPECT_EQ(window->image_sub()->windowTitle(), "Image");
    EXPECT_TRUE(window->panel_sub()->isVisible());
    EXPECT_EQ(window->panel_sub()->windowTitle(), "Control panel");
    EXPECT_FALSE(window->prefs_sub()->isVisible());

    // Reads the text of one horizontal heading from the table's model.
    auto heading = [](QTableView* grid, int column) {
        return grid->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    };
    QTableView* grid1 = window->control_panel()->grid1();
    EXPECT_TRUE(grid1->isVisible());
    EXPECT_EQ(heading(grid1, 1), "X");
    EXPECT_EQ(heading(grid1, 2), "Y");
    EXPECT_EQ(heading(window->control_panel()->grid2(), 1), "Xc");
    EXPECT_EQ(heading(window->control_panel()->grid2(), 2), "Yc");
    EXPECT_EQ(grid1->columnWidth(1), 53);  // 801 twips
}

}  // namespace
}  // namespace kurvex::qt
