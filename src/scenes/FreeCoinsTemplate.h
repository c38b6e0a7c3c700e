#pragma once
// The free-coin screens on a canvas: the panel with its content row, page
// arrows and exit, the earn-coin message, and the offer item template. Both
// screens start hidden.
namespace orb {

class FreeCoinPanel;
class GameObject;

FreeCoinPanel& BuildFreeCoinScreens(GameObject& canvas);

}  // namespace orb
