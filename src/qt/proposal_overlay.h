#pragma once
// A proposed calibration over the picture (its axis lines and each labelled tick with the label
// read and the value the fit gives), and the small window that lists the ticks, takes a
// corrected label and offers Accept.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>

#include "model/app.h"
#include "qt/sync.h"

namespace kurvex::qt {

// Drawn over the picture area, as large as it, letting every pointer event through.
class ProposalMarks : public QWidget {
public:
    ProposalMarks(App& app, QWidget* picture);
    void sync();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Placed {
        AxisProposalView view;
        double kx = 0, ky = 0;
        int w = 0, h = 0;
        bool operator==(const Placed&) const = default;
    };
    App& app_;
    Shown<Placed> shown_;
};

class ProposalWindow : public QDialog {
public:
    // The commands run through `handle`, as every event of the window does.
    ProposalWindow(App& app, std::function<void(std::function<void()>)> handle, QWidget* parent);
    void sync();
    QTableWidget* table() const { return table_; }
    QPushButton* accept_button() const { return accept_; }

private:
    App& app_;
    std::function<void(std::function<void()>)> handle_;
    QLabel* summary_;
    QTableWidget* table_;
    QPushButton* accept_;
    QPushButton* aside_;
    bool filling_ = false;
    Shown<AxisProposalView> shown_;
};

}  // namespace kurvex::qt
