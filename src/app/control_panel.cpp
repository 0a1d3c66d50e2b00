/*
 * Switches the control panel between its Spline and Digitize pages, and finds the hint for a
 * control under the pointer by its name and index on the panel. panel_hint only reads the app, and
 * only the B-spline order hint depends on it; show_panel_hint writes what panel_hint finds into
 * the hint box.
 */
#include "app/control_panel.h"

namespace kurvex {

void show_chosen_page(App& app) {
    PanelForm& p = app.panel;
    // Tab 2 is the Spline page; any other selection shows the Digitize page.
    const bool spline = p.tabs.selected == 2;
    // Visibility and enabled state are set together, so exactly one page is shown and takes input
    // at a time.
    p.spline_page.visible = p.spline_page.enabled = spline;
    p.digitize_page.visible = p.digitize_page.enabled = !spline;
}

}  // namespace kurvex

#include "files/number_text.h"
#include "app/tool_choice.h"

namespace kurvex {

std::optional<std::string> panel_hint(const App& app, std::string_view control, int index) {
    if (control == "Option1") {
        // Indexes outside 0..tool_count-1 get no hint.
        if (index < 0 || index >= tool_count) return std::nullopt;
        return tool_hint(index);
    }
    if (control == "Command2") {
        // Each button's index picks its caption's hint; an index outside 0..2 returns nothing.
        static const char* const hints[3] = {"Clear all digitized point", "Recalculate coordinate",
                                             "Save digitized coordinate to file: digitize.txt"};
        if (index < 0 || index > 2) return std::nullopt;
        return hints[index];
    }
    if (control == "Command1") {
        static const char* const hints[4] = {"Clear all control point", "Redraw spline",
                                             "Recalculate control point coordinates",
                                             "Save spline coordinates to file: spline.txt"};
        if (index < 0 || index > 3) return std::nullopt;  // the buttons without caption keep the hint
        return hints[index];
    }
    // Controls with a single hint ignore the index.
    if (control == "SeriesList") return "The series the tools fill and the table shows";
    if (control == "SeriesCommand") {
        static const char* const hints[4] = {"Start a new series, with its own name, colour and marker",
                                             "Give the current series another name",
                                             "Delete the current series and its points",
                                             "Colour of the current series' markers"};
        if (index < 0 || index > 3) return std::nullopt;
        return hints[index];
    }
    if (control == "SeriesShown")
        return "Draw the current series' markers; hidden, its points stay in the table and the exports";
    if (control == "SeriesMarker") return "Marker of the current series' points";
    if (control == "SeriesSorted")
        return "Keep the current series' points in order of x; off, new points go at the end";
    if (control == "ClearRegion") return "Clear the region: Trace and Markers look inside the plot area again";
    if (control == "FollowLoops")
        return "Trace a curve through its turns in x (a closed curve, a loop) as one path, its points in path order";
    if (control == "Grid1")
        return "Click a row to select its point, double-click a cell to type its value (an emptied error or label "
               "cell removes it). On the picture, Ctrl+click a point in the Add point tool to select it.";
    if (control == "Text2") return "Tension parameter from 0.1 to 100";
    if (control == "Tolerance")
        return "How far a colour may be from the curve's to count as the curve (Lab distance, 1 to 100)";
    // With last_control at 5 the hint reads "Order of B-spline from 1 to 5"; it is built anew on
    // each hover, so it follows the current count.
    if (control == "List1")  // "##" writes no digits for 0: one control point reads "... from 1 to "
        return "Order of B-spline from 1 to " + format_number(app.state.last_control, "##");
    // Unknown control names get no hint, so show_panel_hint leaves the box as it is.
    return std::nullopt;
}

void show_panel_hint(App& app, std::string_view control, int index) {
    if (auto hint = panel_hint(app, control, index)) app.panel.hint_box.text = *hint;
}

}  // namespace kurvex
