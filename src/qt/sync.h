#pragma once
// Applies a model to its widget only when the model differs from what the widget shows.
#include <optional>

namespace kurvex::qt {

template <typename Model>
class Shown {
public:
    template <typename Apply>
    void sync(const Model& now, Apply apply) {
        if (shown_ && *shown_ == now) return;
        apply(now);
        shown_ = now;
    }

private:
    std::optional<Model> shown_;
};

}  // namespace kurvex::qt
