// The one seeded random generator of a run (--seed): the same seed plays the same mission.
#pragma once

#include <cstdint>
#include <random>

#include <glm/glm.hpp>

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    // Uniform in [min, max_exclusive); min when the range is empty.
    int range(int min, int max_exclusive) {
        if (max_exclusive <= min) return min;
        return std::uniform_int_distribution<int>(min, max_exclusive - 1)(gen_);
    }
    // Uniform in [min, max], both ends included.
    float range(float min, float max) {
        if (max <= min) return min;
        return std::uniform_real_distribution<float>(min, std::nextafter(max, max + 1.0f))(gen_);
    }
    float value() { return range(0.0f, 1.0f); }
    // A point uniformly inside the unit ball (drawn until one falls inside).
    glm::vec3 inside_unit_sphere() {
        for (;;) {
            const glm::vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
            if (glm::dot(p, p) <= 1.0f) return p;
        }
    }

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
