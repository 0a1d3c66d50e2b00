#include "app/axis_values.h"

#include "state/axis_drag.h"
#include "state/transform.h"
#include "workspace/calibration.h"

namespace kurvex {

void orthogonal_toggled(App& app) {
    compute_transform(app);
    if (app.panel.orthogonal.value == 1) {
        double length = -1, ux = 0, uy = 0;
        make_axes_orthogonal(app, length, ux, uy);
    }
}

void log_scale_toggled(App& app, int /*index*/) {
    // A new scale takes effect at once, as a new value does on Enter.
    compute_transform(app);
    show_distance(app);
}

void axis_value_key(App& app, int /*index*/, int key_code, int /*shift*/) {
    if (key_code != 13) return;  // typing alone never recomputes
    compute_transform(app);
    show_distance(app);
}

}  // namespace kurvex
