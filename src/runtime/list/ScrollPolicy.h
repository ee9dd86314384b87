#pragma once

namespace halvane::runtime {

// Whether a list scrolls along an axis: Auto when its content is larger than the view, On
// always (content that fits can still be pulled against the elastic edges), Off never.
enum class ScrollPolicy { Auto, On, Off };

}  // namespace halvane::runtime
