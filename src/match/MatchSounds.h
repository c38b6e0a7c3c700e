#pragma once
// The effects of the match, heard from the user's blob: what it does itself,
// and what happens within the camera's view. Each effect has its cap (see
// sound::PlayGameEffect), so a crowded view never piles one sound up.
#include "sound/Sound.h"

namespace orb {

class PlayerController;

// Plays sfx when player is the user's blob.
void PlayUserEffect(const PlayerController& player, sound::Sfx sfx);
// Plays sfx when player is the user's blob or stands in the camera's view.
void PlaySeenEffect(const PlayerController& player, sound::Sfx sfx);

}  // namespace orb
