// BloodBar: the health bar of an enemy, a component on the bar object cloned from the asset
// "bloodbar". Each rendered frame it follows its owner's object; the green piece shows the
// current health at once, the red piece the previous health, catching up half a second after
// the last change; unless always shown, the bar hides a few seconds after the last damage.
// The pieces are scaled along x: full health is (5, 10, 10). Main thread only.
#pragma once

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/scene_object.h"

namespace Battle {

class BloodBar : public Engine::Component {
 public:
  // The owner's object, followed each frame.
  Engine::Ref<Engine::SceneObject> ParentPos;
  Engine::Ref<Engine::SceneObject> mBloodgreen;
  Engine::Ref<Engine::SceneObject> mBloodred;
  // Health and maximum of the last update.
  float mBeforeBlood = 0;
  float mBeforBloodMax = 0;
  // Seconds the red piece waits before it follows.
  float mRedBloodTimeShow = 0.5f;
  float mRedBloodTimeLeft = 0;
  bool mIsCountRed = false;
  // Seconds shown after damage.
  float mHiddenTime = 3;
  float mHiddenTimeLeft = 0;
  // The bar object is active.
  bool mIsShow = false;
  // Never hide.
  bool alwaysShow = false;

  float HiddenTime() const { return mHiddenTime; }
  void SetHiddenTime(float seconds) { mHiddenTime = seconds; }

  // Shows the bar when `alwaysShow`, else hides it; both pieces full.
  void Init(bool alwaysShow);
  // Shows the bar, sets the green piece to the health's fraction (0 for health at or below 0
  // and for a maximum of 0) and starts the red piece's and the hiding's count.
  void UpdateBlood(float blood, float bloodMax);

  // The fraction of full health the pieces show: max(blood, 0) / bloodMax, and 0 when the
  // maximum is not above 0 (no not-a-number).
  static float Fraction(float blood, float bloodMax);

 protected:
  void Update() override;

 private:
  static void ScalePiece(const Engine::Ref<Engine::SceneObject>& piece, float fraction);
  // Puts the bar where `owner` is in the world.
  void Follow(const Engine::Transform& owner);
};

}  // namespace Battle
