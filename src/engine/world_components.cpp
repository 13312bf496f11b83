/*
 * Tells the component registry which engine types a catalog may name, and how each authored field
 * reaches the object. Every type gets one Register call with its "Engine." name, and the
 * registration that comes back is chained: Field takes a data member, Property a setter that
 * receives the value. World and UI types form two separate groups, and RegisterEngineComponents
 * runs both. Two templates hold the field lists that plain and rich text, and plain and rich input
 * fields, have in common. The strings are what catalogs are written against, so a C++ member can
 * be renamed freely while its string has to stay.
 */
#include "engine/world_components.h"

#include "engine/animator.h"
#include "engine/box_collider.h"
#include "engine/button.h"
#include "engine/camera.h"
#include "engine/canvas.h"
#include "engine/canvas_group.h"
#include "engine/component_registry.h"
#include "engine/dropdown.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/mesh_renderer.h"
#include "engine/navigation.h"
#include "engine/recycling_list.h"
#include "engine/scroll_rect.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "engine/toggle_group.h"

namespace Engine {

// Binds everything here with Field, straight to data members, so no setter of the component runs
// when a catalog value arrives. A member that later needs a reaction to being set has to move to
// Property, as the UI types do.
void RegisterWorldComponents() {
  ComponentRegistry::Register<BoxCollider>("Engine.BoxCollider")
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size);
  ComponentRegistry::Register<Camera>("Engine.Camera")
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("pixelWidth", &Camera::pixelWidth)
      .Field("pixelHeight", &Camera::pixelHeight)
      .Field("depth", &Camera::depth);
  ComponentRegistry::Register<MeshRenderer>("Engine.MeshRenderer")
      .Field("material", &MeshRenderer::material);
  // "center" and "size" also appear on BoxCollider; names need to be unique only within one
  // component, since each chain binds members of its own type.
  ComponentRegistry::Register<NavMeshObstacle>("Engine.NavMeshObstacle")
      .Field("center", &NavMeshObstacle::center)
      .Field("size", &NavMeshObstacle::size)
      .Field("carving", &NavMeshObstacle::carving);
  ComponentRegistry::Register<NavMeshAgent>("Engine.NavMeshAgent")
      .Field("radius", &NavMeshAgent::radius)
      .Field("height", &NavMeshAgent::height)
      .Field("speed", &NavMeshAgent::speed);
}

namespace {

// Takes the registration by value and returns nothing, so it has to be the last step of a chain:
// fields that belong to one type alone are added before the call. T must derive from TextGraphic,
// and through it from Graphic, because the setters bound here are members of those bases.
template <typename T>
void RegisterTextFields(ComponentRegistration<T> registration) {
  registration.Property("text", &TextGraphic::SetText)
      .Property("color", &Graphic::SetColor)
      .Property("raycastTarget", &Graphic::SetRaycastTarget)
      .Property("fontSize", &TextGraphic::SetFontSize)
      .Property("alignment", &TextGraphic::SetAlignment)
      .Property("supportRichText", &TextGraphic::SetSupportRichText);
}

// Authored text is the starting state, not an edit: no listener hears it.
template <typename T>
void RegisterInputFields(ComponentRegistration<T> registration) {
  // The setters come from Selectable and TextInput, so one list serves both input field types. The
  // text comes last, after the limit and the content type.
  registration.Property("interactable", &Selectable::SetInteractable)
      .Property("characterLimit", &TextInput::SetCharacterLimit)
      .Property("contentType", &TextInput::SetContentType)
      .Field("textComponent", &TextInput::textComponent)
      .Field("placeholder", &TextInput::placeholder)
      .Property("text", &TextInput::SetTextWithoutNotify);
}

}  // namespace

// Fields are set in the order a catalog writes them: a slider's range before its value.
void RegisterUiBaseComponents() {
  // All five go through setters, unlike the plain members of Canvas and CanvasGroup below.
  ComponentRegistry::Register<RectTransform>("Engine.RectTransform")
      .Property("anchorMin", &RectTransform::SetAnchorMin)
      .Property("anchorMax", &RectTransform::SetAnchorMax)
      .Property("pivot", &RectTransform::SetPivot)
      .Property("sizeDelta", &RectTransform::SetSizeDelta)
      .Property("anchoredPosition", &RectTransform::SetAnchoredPosition);
  ComponentRegistry::Register<Canvas>("Engine.Canvas")
      .Field("renderMode", &Canvas::renderMode)
      .Field("worldCamera", &Canvas::worldCamera)
      .Field("planeDistance", &Canvas::planeDistance)
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("overrideSorting", &Canvas::overrideSorting);
  // Has no fields to author; registering it just makes the type available under its name.
  ComponentRegistry::Register<GraphicRaycaster>("Engine.GraphicRaycaster");
  ComponentRegistry::Register<CanvasGroup>("Engine.CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
  // Color, material and raycastTarget are setters inherited from Graphic; the rest are Image's
  // own.
  ComponentRegistry::Register<Image>("Engine.Image")
      .Property("sprite", &Image::SetSprite)
      .Property("color", &Graphic::SetColor)
      .Property("material", &Graphic::SetMaterial)
      .Property("raycastTarget", &Graphic::SetRaycastTarget)
      .Property("type", &Image::SetType)
      .Property("fillMethod", &Image::SetFillMethod)
      .Property("fillAmount", &Image::SetFillAmount)
      .Property("fillOrigin", &Image::SetFillOrigin)
      .Property("fillClockwise", &Image::SetFillClockwise)
      .Property("preserveAspect", &Image::SetPreserveAspect);
  // The best-fit flag exists for Text alone here, so it is chained first and the registration is
  // then handed on for the shared properties.
  RegisterTextFields(ComponentRegistry::Register<Text>("Engine.Text")
                         .Field("resizeTextForBestFit", &Text::resizeTextForBestFit));
  // Gets the shared properties and nothing more, so "resizeTextForBestFit" is not a field of this
  // type.
  RegisterTextFields(ComponentRegistry::Register<RichText>("Engine.RichText"));
  ComponentRegistry::Register<Button>("Engine.Button")
      .Property("interactable", &Selectable::SetInteractable);
  // An authored value is the starting state, not a change: no listener hears it.
  ComponentRegistry::Register<Toggle>("Engine.Toggle")
      .Property("isOn", &Toggle::SetIsOnWithoutNotify)
      .Property("interactable", &Selectable::SetInteractable)
      .Property("group", &Toggle::SetGroup);
  // Membership is authored from the other side, by "group" on each Toggle, so the group itself has
  // just its switch-off rule.
  ComponentRegistry::Register<ToggleGroup>("Engine.ToggleGroup")
      .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
  // The range, whole-number and direction setters are listed ahead of the value, which uses the
  // WithoutNotify setter for the same reason as the toggle's isOn.
  ComponentRegistry::Register<Slider>("Engine.Slider")
      .Property("interactable", &Selectable::SetInteractable)
      .Property("minValue", &Slider::SetMinValue)
      .Property("maxValue", &Slider::SetMaxValue)
      .Property("wholeNumbers", &Slider::SetWholeNumbers)
      .Property("direction", &Slider::SetDirection)
      .Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Property("value", &Slider::SetValueWithoutNotify);
  RegisterInputFields(ComponentRegistry::Register<InputField>("Engine.InputField"));
  RegisterInputFields(ComponentRegistry::Register<RichInputField>("Engine.RichInputField"));
  // Options are listed before the value, like the slider's range, and the value again goes in
  // without notifying.
  ComponentRegistry::Register<Dropdown>("Engine.Dropdown")
      .Property("interactable", &Selectable::SetInteractable)
      .Field("captionText", &Dropdown::captionText)
      .Field("captionImage", &Dropdown::captionImage)
      .Property("options", &Dropdown::SetOptions)
      .Property("value", &Dropdown::SetValueWithoutNotify);
  ComponentRegistry::Register<ScrollRect>("Engine.ScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("movementType", &ScrollRect::movementType)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity);
  ComponentRegistry::Register<Animator>("Engine.Animator")
      .Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState)
      .Field("speed", &Animator::speed);
  // Has a "horizontal" flag of its own, bound separately from the ScrollRect field of that name.
  ComponentRegistry::Register<RecyclingList>("Engine.RecyclingList")
      .Field("scrollRect", &RecyclingList::scrollRect)
      .Field("itemTemplate", &RecyclingList::itemTemplate)
      .Field("itemSize", &RecyclingList::itemSize)
      .Field("spacing", &RecyclingList::spacing)
      .Field("padding", &RecyclingList::padding)
      .Field("extraRows", &RecyclingList::extraRows)
      .Field("horizontal", &RecyclingList::horizontal);
}

// The two groups share no names, so either can also be registered alone.
void RegisterEngineComponents() {
  RegisterWorldComponents();
  RegisterUiBaseComponents();
}

}  // namespace Engine
