#include "window/clear_place.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool meet(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool inside(const Rect& r, const Rect& area) {
    return r.x >= area.x && r.y >= area.y && r.x + r.width <= area.x + area.width &&
           r.y + r.height <= area.y + area.height;
}

// `pos` moved into [low, high], or left where it is when the range is empty
// (the candidate then fails the inside test).
int held(int pos, int low, int high) { return low > high ? pos : std::clamp(pos, low, high); }

}  // namespace

std::optional<Rect> place_clear_of(const Rect& window, const Rect& cover, const Rect& area, int gap) {
    if (!meet(window, cover)) return std::nullopt;
    const int x = held(window.x, area.x, area.x + area.width - window.width);
    const int y = held(window.y, area.y, area.y + area.height - window.height);
    const Rect candidates[] = {
        {cover.x + cover.width + gap, y, window.width, window.height},    // right of it
        {cover.x - gap - window.width, y, window.width, window.height},   // left
        {x, cover.y + cover.height + gap, window.width, window.height},   // below
        {x, cover.y - gap - window.height, window.width, window.height},  // above
    };
    std::optional<Rect> best;
    long best_distance = 0;
    for (const Rect& c : candidates) {
        if (!inside(c, area) || meet(c, cover)) continue;
        const long distance = std::labs(long{c.x} - window.x) + std::labs(long{c.y} - window.y);
        if (!best || distance < best_distance) {
            best = c;
            best_distance = distance;
        }
    }
    return best;
}
