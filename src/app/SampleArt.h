#pragma once
// The art sample: one sheet of every sprite under data/sprites/, every skin
// on the tinted body in three palette colours, the assembled blob parts,
// every nameplate font with a Latin and a CJK nickname, and the language
// flags, each with a small caption. Laid out for a 1920 x 1080 window.

namespace orb {

class Engine;

void BuildSampleArt(Engine& engine);

}  // namespace orb
