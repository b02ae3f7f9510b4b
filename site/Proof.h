#pragma once

namespace qob::site {

// What the site proved of a published record's game; kept with the record as a number.
enum class Proof {
    None = 0,          // no log: the record's fields were checked, not its game
    RulesChecked = 1,  // 规则核对: its log replayed by the rules, on the outcomes that the
                       // player's game reported
    Replayed = 2,      // 复盘验证: a daily challenge, replayed on draws the site made itself
};

}  // namespace qob::site
