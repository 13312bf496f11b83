#include "battle/units/blood_bar.h"

#include <algorithm>

#include "engine/time.h"

namespace Battle {
namespace {

constexpr Engine::Vector3 kFullPiece{5, 10, 10};

// A root at the origin (no negative zero) that neither turns nor scales: its children's world
// positions are its zero position plus their local ones.
bool UntransformedRoot(const Engine::Transform& transform) {
  return transform.Parent() == nullptr && transform.LocalIsIdentity();
}

}  // namespace

float BloodBar::Fraction(float blood, float bloodMax) {
  return bloodMax > 0 ? std::max(blood, 0.0f) / bloodMax : 0.0f;
}

void BloodBar::ScalePiece(const Engine::Ref<Engine::SceneObject>& piece, float fraction) {
  if (Engine::SceneObject* shown = piece.Get()) {
    shown->transform().SetLocalScale({kFullPiece.x * fraction, kFullPiece.y, kFullPiece.z});
  }
}

void BloodBar::Init(bool alwaysShowBar) {
  alwaysShow = mIsShow = alwaysShowBar;
  sceneObject().SetActive(alwaysShowBar);
  ScalePiece(mBloodgreen, 1);
  ScalePiece(mBloodred, 1);
}

void BloodBar::UpdateBlood(float blood, float bloodMax) {
  if (!mIsShow) {
    mIsShow = true;
    sceneObject().SetActive(true);
  }
  ScalePiece(mBloodgreen, Fraction(blood, bloodMax));
  mBeforeBlood = blood;
  mBeforBloodMax = bloodMax;
  mIsCountRed = true;
  mRedBloodTimeLeft = mRedBloodTimeShow;
  mHiddenTimeLeft = mHiddenTime;
}

// Inline in Update, which calls it every rendered frame.
inline void BloodBar::Follow(const Engine::Transform& owner) {
  Engine::Transform& bar = transform();
  const Engine::Transform* parent = bar.Parent();
  // A bar beside its enemy under the map's enemy root (how bars are made): the way to the
  // world and back through that root adds its zero and takes it away again, which leaves
  // zero plus the enemy's local position.
  if (parent != nullptr && parent == owner.Parent() && UntransformedRoot(*parent)) {
    bar.SetLocalPosition(parent->LocalPosition() + owner.LocalPosition());
    return;
  }
  bar.SetPosition(owner.Position());
}

void BloodBar::Update() {
  if (Engine::SceneObject* owner = ParentPos.Get()) Follow(owner->transform());
  if (mRedBloodTimeLeft > 0) mRedBloodTimeLeft -= Engine::Time::DeltaTime();
  if (mIsCountRed && mRedBloodTimeLeft <= 0) {
    ScalePiece(mBloodred, Fraction(mBeforeBlood, mBeforBloodMax));
    mIsCountRed = false;
  }
  if (mHiddenTimeLeft > 0) mHiddenTimeLeft -= Engine::Time::DeltaTime();
  if (mIsShow && mHiddenTimeLeft <= 0 && !alwaysShow) {
    sceneObject().SetActive(false);
    mIsShow = false;
  }
}

}  // namespace Battle
