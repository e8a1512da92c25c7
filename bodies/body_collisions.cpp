// The walks that answer the game's questions about the tree: which body lies under a
// point, which pair of bodies touches, how many planets still stand.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bodies/body.h"
#include "gfx/animation.h"
#include "gfx/particle_system.h"

namespace {

// Between whole-pixel positions; the squares are summed in 64 bits, so bodies far apart
// cannot overflow.
double distance(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by) {
    const std::int64_t dx = static_cast<std::int64_t>(ax) - bx;
    const std::int64_t dy = static_cast<std::int64_t>(ay) - by;
    return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

bool grown(const Body& b) { return b.age > 1.0f; }

void explode(Body& b) {
    b.exploded = true;
    // The explosion sprite's hot spot lies at the planet frame's centre, 16 pixels left of
    // and above its own.
    b.particles->fireAt(static_cast<float>(b.x + 16), static_cast<float>(b.y + 16));
}

// The steps of one search that found nothing. The search meets the same step again and
// again (the pairs below a body are searched once for each of its siblings), and a step that
// found nothing finds nothing again: nothing moves or explodes until a collision is found.
// Open addressing over a table kept from search to search; each entry carries the number of
// its search, so a new search starts empty. A full table keeps no more, which costs only time.
class Searched {
public:
    void begin() {
        if (++search_ == 0) {
            table_.fill({});
            search_ = 1;
        }
        count_ = 0;
    }
    bool has(const Body* a, const Body* b) const {
        for (std::size_t at = slot(a, b);; at = (at + 1) & (kSize - 1)) {
            const Entry& e = table_[at];
            if (e.search != search_) return false;
            if (e.a == a && e.b == b) return true;
        }
    }
    void add(const Body* a, const Body* b) {
        if (count_ >= kSize / 2) return;
        std::size_t at = slot(a, b);
        while (table_[at].search == search_) at = (at + 1) & (kSize - 1);
        table_[at] = {a, b, search_};
        ++count_;
    }

private:
    static constexpr std::size_t kSize = std::size_t{1} << 14;
    struct Entry {
        const Body* a = nullptr;
        const Body* b = nullptr;
        std::uint32_t search = 0;
    };
    static std::size_t slot(const Body* a, const Body* b) {
        const std::uint64_t key =
            reinterpret_cast<std::uintptr_t>(a) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<std::uintptr_t>(b);
        return static_cast<std::size_t>((key * 0xBF58476D1CE4E5B9ull) >> 50) & (kSize - 1);
    }

    std::array<Entry, kSize> table_{};
    std::uint32_t search_ = 0;
    std::size_t count_ = 0;
};

Searched& searched() {
    static Searched& s = *new Searched;
    return s;
}

}  // namespace

Body* Body::hitTest(std::int32_t px, std::int32_t py) {
    if (distance(x, y, px, py) < discRadius()) return this;
    if (addedChildren > 0) {
        for (int i = 0; i < ChildSlots; ++i) {
            if (!slot(i)->alive) continue;
            if (Body* hit = slot(i)->hitTest(px, py)) return hit;
        }
    }
    return nullptr;
}

bool Body::checkCollisions(Body& other) {
    searched().begin();
    return collide(other);
}

bool Body::collide(Body& other) {
    if (searched().has(this, &other)) return false;
    if (this != &other && !exploded && !other.exploded && grown(*this) && grown(other)) {
        // The discs must overlap by more than 8 pixels.
        const float reach = other.discRadius() + discRadius() - 8;
        if (distance(x, y, other.x, other.y) < reach) {
            if (!isSun) explode(*this);
            if (!other.isSun) explode(other);
            engine->Effect_Play(explodeSound);
            return true;
        }
    }
    // The order of this search decides which pair explodes when several touch.
    if (addedChildren > 0) {
        for (int i = 0; i < ChildSlots; ++i) {
            Body* c = slot(i);
            if (!c->alive) continue;
            for (int j = 0; j < ChildSlots; ++j) {
                Body* d = slot(j);
                if (d->alive && c->collide(*d)) return true;
            }
            if (c->collide(other)) return true;
            if (c->collide(*this)) return true;
        }
    }
    searched().add(this, &other);
    return false;
}

std::int32_t Body::countPlanets() {
    if (isSun) planetTally = 0;
    if (children) {
        for (int i = 0; i < ChildSlots; ++i) {
            Body* child = slot(i);
            if (!child->alive) continue;
            if (grown(*child) && !exploded) ++planetTally;
            // Bodies below an exploded one fly away and no longer count.
            if (!exploded) child->countPlanets();
        }
    }
    return planetTally;
}
