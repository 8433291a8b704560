#include "game/mission/enemies/enemy_threat.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "kit/ai/enemy_ai.h"

namespace game {

namespace {

// Set from the balance runs (scripts/balance): the bot still wins deep into the levels, while a
// player who stands in the open at 20 m falls within a minute on level 1 and in seconds by 100.
constexpr std::array<EnemyThreat, 7> kTable{{
    {1, 1.20f, 0.90f},
    {5, 0.95f, 1.00f},
    {10, 0.80f, 1.10f},
    {30, 0.60f, 1.30f},
    {100, 0.40f, 1.65f},
    {300, 0.30f, 1.80f},
    {1000, 0.22f, 2.00f},
}};

}  // namespace

std::span<const EnemyThreat> enemy_threat_table() {
    return kTable;
}

EnemyThreat enemy_threat(int level) {
    if (level <= kTable.front().level)
        return {level, kTable.front().reaction_seconds, kTable.front().accuracy};
    for (std::size_t i = 1; i < kTable.size(); ++i) {
        const EnemyThreat& a = kTable[i - 1];
        const EnemyThreat& b = kTable[i];
        if (level > b.level) continue;
        const float t =
            std::log(float(level) / float(a.level)) / std::log(float(b.level) / float(a.level));
        return {level, a.reaction_seconds + (b.reaction_seconds - a.reaction_seconds) * t,
                a.accuracy + (b.accuracy - a.accuracy) * t};
    }
    return {level, kTable.back().reaction_seconds, kTable.back().accuracy};
}

void apply_enemy_threat(kit::EnemyAI& ai, int level, float template_accuracy) {
    const EnemyThreat t = enemy_threat(level);
    ai.reaction_seconds = t.reaction_seconds;
    ai.accuracy = std::clamp(template_accuracy * t.accuracy, 0.0f, 0.95f);
}

}  // namespace game
