#include "qt/fixed_border.h"

#include <QMouseEvent>
#include <QStyle>

namespace kurvex::qt {

namespace {

// Takes the presses on the window's frame outside the title bar, which would start a resize, and
// the hovering there, which would show a resize pointer. The title bar still moves the window.
class FixedBorder : public QObject {
public:
    explicit FixedBorder(QMdiSubWindow* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("fixed_border"));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
                blocked_ = on_sizing_edge(at);
                return blocked_;
            }
            case QEvent::MouseMove: {
                const auto* e = static_cast<QMouseEvent*>(event);
                if (e->buttons() == Qt::NoButton) return on_sizing_edge(e->position().toPoint());
                return blocked_;
            }
            case QEvent::MouseButtonRelease: {
                const bool was = blocked_;
                blocked_ = false;
                return was;
            }
            default:
                return false;
        }
    }

private:
    // On the frame, and not on the part of the title bar that moves the window.
    bool on_sizing_edge(QPoint at) const {
        if (window_->isMaximized() || window_->isMinimized()) return false;
        if (window_->contentsRect().contains(at)) return false;
        const int frame = window_->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window_);
        const int title = window_->contentsMargins().top();
        const QRect move_area(frame, frame, window_->width() - 2 * frame, title - frame);
        return !move_area.contains(at);
    }

    QMdiSubWindow* window_;
    bool blocked_ = false;
};

}  // namespace

void keep_border_fixed(QMdiSubWindow* window) {
    if (!window || window->findChild<QObject*>(QStringLiteral("fixed_border"), Qt::FindDirectChildrenOnly))
        return;
    window->installEventFilter(new FixedBorder(window));
}

}  // namespace kurvex::qt
