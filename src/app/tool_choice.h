#pragma once
// Choosing one of the pointer tools on the control panel.
#include "model/app.h"

namespace kurvex {

// The hint of a tool, also shown when it is chosen; empty for an index without a tool.
const char* tool_hint(int index);

// Click of Option1(index): the buttons form one group across both pages.
void choose_tool(App& app, int index);

}  // namespace kurvex
