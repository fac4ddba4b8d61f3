// The transliteration scan exactly as the rules word it, kept as the oracle for BEZDIAKR:
// edit a copy in place, restart from the first byte after every removed sign.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bezdiakr_rules.h"

namespace testsupport {

// The rule for a pair of bytes, or null. Any lookup will do: no pair has two rules.
inline const conversion::Rule* findRule(unsigned char lead, unsigned char second) {
    static const auto* const index = [] {
        auto* table = new std::array<const conversion::Rule*, 256 * 256>{};
        for (const conversion::Rule& rule : conversion::kRules) {
            (*table)[rule.lead * 256u + rule.second] = &rule;
        }
        return table;
    }();
    return (*index)[lead * 256u + second];
}

// Positions count from 1, as in the scan's own description.
inline std::string literalScan(std::string ZNAK) {
    std::int32_t DELKAIJK = static_cast<std::int32_t>(ZNAK.size());
    std::int32_t IJK = 1;
    while (IJK <= DELKAIJK) {
        if (IJK == DELKAIJK) {  // no following byte: no rule applies
            ++IJK;
            continue;
        }
        const auto DRUHZNAK = static_cast<unsigned char>(ZNAK[IJK - 1]);
        const auto DRUHZNAK1 = static_cast<unsigned char>(ZNAK[IJK]);
        const conversion::Rule* rule = findRule(DRUHZNAK, DRUHZNAK1);
        if (rule == nullptr) {
            ++IJK;
            continue;
        }
        switch (rule->kind) {
            case conversion::RuleKind::single:
                ZNAK[IJK - 1] = rule->first;
                ZNAK.erase(static_cast<std::size_t>(IJK), 1);
                DELKAIJK -= 1;
                IJK += 1;
                break;
            case conversion::RuleKind::twoLetter:
                ZNAK[IJK - 1] = rule->first;
                ZNAK[IJK] = rule->next;
                IJK += 1;
                break;
            case conversion::RuleKind::removal:
                ZNAK.erase(static_cast<std::size_t>(IJK - 1), 2);
                DELKAIJK -= 2;
                IJK = 1;
                break;
            case conversion::RuleKind::none:
                ++IJK;
                break;
        }
    }
    return ZNAK;
}

}  // namespace testsupport
