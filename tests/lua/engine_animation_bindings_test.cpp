// The engine pieces battle units use, as scripts see them: tweens that chain and call back,
// animation states, particle systems, renderers' own materials, line renderers, random
// streams and the aiming maths.
#include "engine/animation.h"
#include "engine/console.h"
#include "engine/mesh_renderer.h"
#include "engine/scene_object.h"
#include "lua/lua_runtime_fixture.h"

namespace {

using EngineAnimationBindingsTest = Korvel::Testing::LuaRuntimeTest;

// The script variables are globals because each Run is a chunk of its own: a `local` would not
// outlive the first block, and the second one reads them after the frames have passed.
TEST_F(EngineAnimationBindingsTest, TweensChainAndCallBackOnceTheirTimeHasPassed) {
  // The setters return the tween, so the end of the chain can be kept in `tween`. Even with a
  // delay of 0 it reports Delayed until a frame has stepped.
  Run(R"(
    coin = Engine.SceneObject('coin')
    arrived = 0
    tween = Engine.Tween.Move(coin.transform, Engine.Vector3(0, 0, 6), 0.1)
        :SetEase(Engine.Ease.Linear):SetDelay(0):OnComplete(function() arrived = arrived + 1 end)
    assert(tween.state == Engine.TweenState.Delayed and tween.target == coin.transform)
    gauge = 0
    Engine.Tween.To(coin, function() return gauge end, function(v) gauge = v end, 10, 0.05)
    assert(Engine.Tween.ActiveCount == 2)
  )");
  // At 1/60 s a frame, eight frames make about 0.133 s, past both the 0.1 s move and the 0.05 s
  // gauge. The spare frames would also show a completion callback firing twice, since `arrived`
  // has to be exactly 1.
  Steps(8);
  // OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75. KillAllOf returns 1, not 2, because the finished move
  // on the same transform no longer counts.
  Run(R"(
    assert(arrived == 1, arrived)
    assert(tween.IsComplete and coin.transform.position.z == 6)
    assert(gauge == 10, gauge)
    assert(Engine.Tween.Evaluate(Engine.Ease.OutQuad, 0.5) == 0.75)
    local endless = Engine.Tween.Scale(coin.transform, 2, 1):SetLoops(-1, Engine.LoopType.Yoyo)
    assert(Engine.Tween.KillAllOf(coin.transform) == 1 and endless.state == Engine.TweenState.Killed)
  )");
  EXPECT_NE(ErrorOf("Engine.Tween.Move(nil, Engine.Vector3.zero, 1)").find("a tween needs a transform"),
            std::string::npos);
}

TEST_F(EngineAnimationBindingsTest, AnimationStatesAndParticleSystemsAreReachable) {
  auto tower = Engine::SceneObject::Create("tower");
  auto animation = tower->AddComponent<Engine::Animation>();
  animation->AddClip(std::make_shared<const Engine::AnimationClip>(
      Engine::AnimationClip{"Attack", 1, Engine::WrapMode::Once}));
  animation->AddClip(std::make_shared<const Engine::AnimationClip>(
      Engine::AnimationClip{"Stand", 2, Engine::WrapMode::Loop}));
  // Setting wrapMode on the animation reaches the states it already has: "Stand" was added with
  // Loop and reads back Once. Play with a name that no clip carries returns false instead of
  // raising an error.
  Run(R"(
    local animation = Engine.SceneObject.Find('tower'):GetComponent(Engine.Animation)
    for _, state in ipairs(animation.states) do state.speed = 2 end
    animation.wrapMode = Engine.WrapMode.Once
    animation:CrossFade('Attack')
    assert(animation:IsPlaying('Attack') and animation.currentStateName == 'Attack')
    assert(animation:GetState('Stand').speed == 2 and animation:GetState('Stand').wrapMode == Engine.WrapMode.Once)
    assert(not animation:Play('Run'))

    sparks = Engine.SceneObject('sparks'):AddComponent(Engine.ParticleSystem)
    sparks.loop = false
    sparks:Stop()
    assert(not sparks.isPlaying)
    sparks:Play()
    assert(sparks.isPlaying and sparks:IsAlive())
  )");
  Steps(1);
  // One frame of 1/60 s at speed 2 moves the state on by 2/60 s.
  EXPECT_FLOAT_EQ(animation->GetState("Attack")->time, 2.0f / 60.0f);
}

TEST_F(EngineAnimationBindingsTest, RenderersTintTheirOwnMaterialAndLinesKeepTheirPoints) {
  auto shared = std::make_shared<Engine::Material>();
  shared->name = "Monster";
  shared->SetColor("_RimColor", Engine::Color::black());
  shared->SetFloat("_Range", 0.5f);
  auto body = Engine::SceneObject::Create("enemy")->AddComponent<Engine::SkinnedMeshRenderer>();
  body->SetSharedMaterial(shared);
  // Reading `material` gives the renderer a copy of its own, and later reads return that same
  // copy, which is why the red set through the local shows up again through body.material.
  Run(R"(
    local body = Engine.SceneObject.Find('enemy'):GetComponent(Engine.SkinnedMeshRenderer)
    local material = body.material
    assert(material.name == 'Monster (Instance)' and body.hasOwnMaterial)
    assert(material:HasProperty('_RimColor') and material:GetFloat('_Range') == 0.5)
    material:SetColor('_RimColor', Engine.Color(1, 0, 0, 1))
    material:SetFloat('_Range', 1)
    assert(body.material:GetColor('_RimColor') == Engine.Color.red)

    local line = Engine.SceneObject('beam'):AddComponent(Engine.LineRenderer)
    line.positionCount = 2
    line:SetPosition(0, Engine.Vector3(0, 2.5, 0))
    line:SetPosition(1, Engine.Vector3(10, 0, 0))
    line.startWidth = 0.6666667
    assert(line:GetPosition(1) == Engine.Vector3(10, 0, 0) and #line:GetPositions() == 2)
    assert(line.enabled and line.useWorldSpace)

    local layered = Engine.SceneObject('tower')
    Engine.SceneObject('base').transform:SetParent(layered.transform)
    layered:SetLayerRecursively(8)
    assert(layered.transform:Find('base').gameObject.layer == 8)
  )");
  EXPECT_EQ(body->material()->GetFloat("_Range"), 1.0f);
  EXPECT_EQ(shared->GetFloat("_Range"), 0.5f) << "the shared material is left as it was";
  // Points count from 0, so with positionCount 2 the valid indices are 0 and 1. The line is looked
  // up by name because `line` was local to the block above.
  EXPECT_NE(ErrorOf("Engine.SceneObject.Find('beam'):GetComponent(Engine.LineRenderer):GetPosition(5)")
                .find("point 5 is outside the line's 2 points"),
            std::string::npos);
}

TEST_F(EngineAnimationBindingsTest, RandomStreamsAndAimingMathsAreValues) {
  // A fresh stream with seed 5 still repeats `first` after the other two have drawn, so streams
  // share no state. Reflect takes v - 2(v.n)n: v.n is -1, so z goes from -1 to 1. MoveTowards
  // covers 2.5 of a distance of 5, which is half of (3, 4). The rotation is compared by angle with
  // a tolerance because its components are rounded.
  Run(R"(
    local outcome, cosmetic = Engine.RandomStream(5), Engine.RandomStream(5)
    local first = outcome:Range(0, 1000)
    cosmetic:Range(0, 1000)
    cosmetic:Range(0, 1000)
    assert(Engine.RandomStream(5):Range(0, 1000) == first)
    local f = outcome:Value()
    assert(f >= 0 and f <= 1)
    local r = Engine.Vector3.Reflect(Engine.Vector3(1, 0, -1), Engine.Vector3(0, 0, 1))
    assert(r == Engine.Vector3(1, 0, 1), tostring(r))
    local q = Engine.Quaternion.RotateTowards(Engine.Quaternion.identity, Engine.Quaternion.Euler(0, 90, 0), 30)
    assert(math.abs(Engine.Quaternion.Angle(q, Engine.Quaternion.Euler(0, 30, 0))) < 1e-3)
    assert(Engine.Vector2.MoveTowards(Engine.Vector2(0, 0), Engine.Vector2(3, 4), 2.5) == Engine.Vector2(1.5, 2))
  )");
}

}  // namespace
