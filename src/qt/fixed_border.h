#pragma once
// A child window with a fixed border: the user can move it by its title bar but not size it by
// its edges or corners. The program still places and sizes it.
#include <QMdiSubWindow>

namespace kurvex::qt {

void keep_border_fixed(QMdiSubWindow* window);

}  // namespace kurvex::qt
