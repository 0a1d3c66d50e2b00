#include "app/preferences.h"

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include "files/bounded_read.h"
#include "files/number_text.h"
#include "app/panel_commands.h"

namespace kurvex {

namespace {

constexpr std::array<Color, 6> kDefaultColors{palette::green,      palette::light_red, palette::green,
                                              palette::light_blue, palette::brown,     palette::light_red};
constexpr double kLargestColor = 16777215;  // 0xFFFFFF
constexpr const char* kPrefsTitle = "Preference";

// The twelve numbers sit at the start of the file; what follows them is never looked at, so only
// the first part of a large file is read.
constexpr std::size_t kPrefsReadLimit = 64 * 1024;

// A whole number within [lowest, highest], or nothing.
std::optional<long long> whole_number(std::string_view field, double lowest, double highest) {
    const auto v = parse_number(field);
    if (!v || *v != std::floor(*v) || *v < lowest || *v > highest) return std::nullopt;
    return static_cast<long long>(*v);
}

// Reads the colours and switches in order. A switch at fault, or the end of the file, stops the
// read; switches are stored as they are read, so those before it stay. A damaged colour does not
// stop it: the switches the file gives still count. True when all twelve numbers were good.
bool read_preferences(App& app) {
    const BoundedRead file = read_file_bounded(kStartupPreferencesFile, kPrefsReadLimit);
    if (!file.ok) return false;
    std::string_view text = file.bytes;
    if (file.truncated) {
        // The last field may run on past what was read: only whole fields count.
        const std::size_t end = text.find_last_of(" \t,\r\n");
        text = text.substr(0, end == std::string_view::npos ? 0 : end);
    }
    const std::vector<std::string_view> fields = split_number_fields(text);
    std::array<Color, 6> colors{};
    bool colors_good = true;
    for (std::size_t i = 0; i <= last_pref; ++i) {
        if (fields.size() < 2 * i + 2) return false;
        const auto value = whole_number(fields[2 * i + 1], 0, 2);
        if (!value) return false;
        app.prefs_window.switches[i].value = static_cast<int>(*value);
        const auto color = whole_number(fields[2 * i], 0, kLargestColor);
        if (color)
            colors[i] = static_cast<Color>(*color);
        else
            colors_good = false;
    }
    if (!colors_good) return false;
    app.state.draw_colors = colors;
    return true;
}

void close_window(App& app) {
    app.prefs_window.window.visible = false;
    redraw_spline(app);
}

void commit_and_apply(App& app) {
    AppState& s = app.state;
    ImageForm& f = app.image_window;
    const auto& sw = app.prefs_window.switches;
    for (std::size_t i = 0; i <= last_pref; ++i) s.draw_colors[i] = app.prefs_window.swatches[i].fill_color;

    for (Shape& m : f.control_markers) m.border_color = s.draw_colors[kPrefControl];
    for (int i = 0; i <= s.last_control && i <= control_capacity; ++i)
        f.control_markers[static_cast<std::size_t>(i)].visible = sw[kPrefControl].value != 0;
    // The switch shows or hides the markers of every point there is; a point added later shows.
    const bool hidden = sw[kPrefDigitized].value == 0;
    for (std::size_t i = 0; i < s.series.count(); ++i) {
        const PointList& points = s.series[i].points;
        std::vector<std::size_t> changed;
        std::size_t k = 0;
        points.for_each([&](const SeriesPoint& p) {
            if (p.marker_hidden != hidden) changed.push_back(k);
            ++k;
        });
        if (changed.empty()) continue;
        PointList& edited = s.series.edit(i).points;
        for (std::size_t j : changed) {
            SeriesPoint p = edited[j];
            p.marker_hidden = hidden;
            edited.set(j, std::move(p));
        }
    }

    f.ruler.color = s.draw_colors[kPrefRuler];
    f.ruler.visible = sw[kPrefRuler].value != 0;
    f.x_axis.color = f.y_axis.color = s.draw_colors[kPrefAxes];
    f.x_axis.visible = f.y_axis.visible = sw[kPrefAxes].value != 0;
}

}  // namespace

std::string preferences_file_text(const App& app) {
    std::string out;
    for (std::size_t i = 0; i <= last_pref; ++i)
        out += print_zone_line(number_text_integer(app.state.draw_colors[i]),
                               number_text_integer(app.prefs_window.switches[i].value));
    return out;
}

void load_startup_preferences(App& app) {
    if (read_preferences(app)) return;
    // Repaired without a word: the program runs on with the default colours. Only a file that
    // cannot be written is worth a message, since the next start would repair it again.
    app.state.draw_colors = kDefaultColors;
    save_file_or_report(app, kStartupPreferencesFile, preferences_file_text(app), kPrefsTitle);
}

void choose_preference_color(App& app, int i) {
    if (i < 0 || i > last_pref) return;
    Shape& swatch = app.prefs_window.swatches[static_cast<std::size_t>(i)];
    if (const auto chosen = app.dialogs.choose_color(swatch.fill_color)) swatch.fill_color = *chosen;
}

void preferences_ok(App& app) {
    commit_and_apply(app);
    close_window(app);
}

void preferences_cancel(App& app) {
    // The switches are not reset: a box ticked in this visit stays ticked.
    for (std::size_t k = 0; k <= last_pref; ++k) app.prefs_window.swatches[k].fill_color = app.state.draw_colors[k];
    close_window(app);
}

void preferences_save(App& app) {
    // The committed colours, not the swatches: pending colours stay pending.
    save_file_or_report(app, kSavedPreferencesFile, preferences_file_text(app), kPrefsTitle);
    close_window(app);
}

void menu_view_preferences(App& app) { app.prefs_window.window.visible = true; }

}  // namespace kurvex
