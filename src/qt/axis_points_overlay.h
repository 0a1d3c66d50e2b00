#pragma once
// The places pressed in "Axis points" calibration, drawn over the picture, and the small box at
// the last of them that takes its value.
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <vector>

#include "model/app.h"
#include "qt/sync.h"

namespace kurvex::qt {

class AxisPointsOverlay : public QObject {
    Q_OBJECT
public:
    // The marks and the box are children of `picture`; `on_key` receives Enter and Escape typed
    // in the box, after the box's text is in the model.
    AxisPointsOverlay(App& app, QWidget* picture, std::function<void(int key_code)> on_key);

    void sync();
    QLineEdit* value_box() const { return box_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Placed {
        AxisPointsEntry entry;
        float scale_x = 0, scale_y = 0;
        bool operator==(const Placed&) const = default;
    };
    App& app_;
    QWidget* picture_;
    QLineEdit* box_;
    std::vector<QWidget*> marks_;
    std::function<void(int)> on_key_;
    Shown<Placed> shown_;
};

}  // namespace kurvex::qt
