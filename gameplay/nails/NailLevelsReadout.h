#pragma once
// NailLevelsReadout: a small screen readout of the nails' damage, range and fire-rate levels,
// written into the screen text on its own object. It refreshes on every gate taken (the good and
// bad moments a level change raises) and when a game starts.
#include <string>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "gameplay/nails/NailUpgradeManager.h"

class NailLevelsReadout : public engine::Component {
 public:
  /// The levels shown; empty: the first one in the world, looked up when needed.
  engine::Ref<NailUpgradeManager> upgrades;
  /// The three lines' names.
  std::string damageName = "DMG";
  std::string rangeName = "RNG";
  std::string fireRateName = "RATE";

  /// Writes the current levels (nothing without a text or a level holder).
  void Refresh();
  /// The text written for the three levels.
  std::string Format(int damage, int range, int fireRate) const;

  static void RegisterFields(engine::TypeBuilder<NailLevelsReadout>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  bool _listeningHub = false;
  bool _listeningFeedback = false;
};
