// The UI under "Engine", declared once for catalogs and scripts: rectangles, canvases and
// canvas groups, graphics (images, plain and rich labels), the widgets a player uses
// (buttons, toggles and their groups, sliders, dropdowns, input fields), scroll views, the
// animator and the recycling list; with the enumerations and records they use.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animator.h"
#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/canvas_group.h"
#include "engine/dropdown.h"
#include "engine/graphic.h"
#include "engine/image.h"
#include "engine/input_field.h"
#include "engine/rect_transform.h"
#include "engine/recycling_list.h"
#include "engine/scroll_rect.h"
#include "engine/selectable.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "engine/toggle_group.h"
#include "lua/bind/component_class.h"

namespace Korvel::LuaBind {

using namespace Engine;

namespace {

// A dropdown's options as scripts give them: a sequence of texts, of Engine.OptionData, or
// both mixed.
struct OptionList {
  // In the order of the script's sequence; a plain text becomes an entry with a null image.
  std::vector<OptionData> options;
};

}  // namespace

// Lets bound functions take an OptionList as a parameter. It reads from the Lua stack and has no
// way to push, so an OptionList is used for arguments and not for results; the options getter of
// Engine.Dropdown returns the engine's own list instead.
template <>
struct Stack<OptionList> {
  // Looks at the outer type alone. A table with a wrong element still passes here, and the mistake
  // comes out as an error from Get.
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  // Converts the whole table before returning, so a bad element throws before the dropdown has
  // been touched. The argument's name is passed down as what, and errors about elements carry it
  // too.
  static OptionList Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "table", L, i));
    // A negative index counts from the top and would shift once an element is pushed: with the
    // table at -1, after the push -1 is the element itself. The absolute index, say 3, keeps
    // naming the table.
    i = lua_absindex(L, i);
    OptionList list;
    // Pushing without reserved room is undefined in the Lua API. One slot is for the element
    // fetched below, the other is spare for its conversion.
    if (!lua_checkstack(L, 2)) throw LuaError("stack overflow");
    // Lua sequences start at 1, so the last index is included. The raw calls ignore __len and
    // __index metamethods, so reading the table runs no script code. An empty table skips the loop
    // and gives an empty list, which is valid.
    for (lua_Unsigned n = 1; n <= lua_rawlen(L, i); ++n) {
      lua_rawgeti(L, i, static_cast<lua_Integer>(n));
      try {
        // Text is tried first. Everything else is handed to the OptionData reader, which either
        // yields a record or throws, so no element is silently dropped and list positions match
        // the script's.
        if (Stack<std::string>::Check(L, -1)) {
          list.options.push_back({Stack<std::string>::Get(L, -1, what), nullptr});
        } else {
          list.options.push_back(Stack<OptionData>::Get(L, -1, what));
        }
      } catch (...) {
        // The element is still on the stack when a conversion throws. Popping it before rethrowing
        // leaves the stack at the height the caller had, just as the normal path does.
        lua_pop(L, 1);
        throw;
      }
      lua_pop(L, 1);
    }
    return list;
  }
  static std::string Name() { return "{string or Engine.OptionData}"; }
};

namespace {

// Runs before the classes whose properties use these types. Script names are written out by hand,
// so a new enumerator stays unknown to scripts until it gets a line here.
void BindWidgetEnums(lua_State* L) {
  Enum<RenderMode>(L, "Engine.RenderMode")
      .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
      .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
      .Value("WorldSpace", RenderMode::WorldSpace);
  Enum<ImageType>(L, "Engine.ImageType")
      .Value("Simple", ImageType::Simple)
      .Value("Sliced", ImageType::Sliced)
      .Value("Tiled", ImageType::Tiled)
      .Value("Filled", ImageType::Filled);
  Enum<FillMethod>(L, "Engine.FillMethod")
      .Value("Horizontal", FillMethod::Horizontal)
      .Value("Vertical", FillMethod::Vertical)
      .Value("Radial90", FillMethod::Radial90)
      .Value("Radial180", FillMethod::Radial180)
      .Value("Radial360", FillMethod::Radial360);
  Enum<TextAnchor>(L, "Engine.TextAnchor")
      .Value("UpperLeft", TextAnchor::UpperLeft)
      .Value("UpperCenter", TextAnchor::UpperCenter)
      .Value("UpperRight", TextAnchor::UpperRight)
      .Value("MiddleLeft", TextAnchor::MiddleLeft)
      .Value("MiddleCenter", TextAnchor::MiddleCenter)
      .Value("MiddleRight", TextAnchor::MiddleRight)
      .Value("LowerLeft", TextAnchor::LowerLeft)
      .Value("LowerCenter", TextAnchor::LowerCenter)
      .Value("LowerRight", TextAnchor::LowerRight);
  Enum<ContentType>(L, "Engine.ContentType")
      .Value("Standard", ContentType::Standard)
      .Value("IntegerNumber", ContentType::IntegerNumber)
      .Value("DecimalNumber", ContentType::DecimalNumber)
      .Value("Alphanumeric", ContentType::Alphanumeric)
      .Value("Password", ContentType::Password)
      .Value("Pin", ContentType::Pin);
  Enum<SliderDirection>(L, "Engine.SliderDirection")
      .Value("LeftToRight", SliderDirection::LeftToRight)
      .Value("RightToLeft", SliderDirection::RightToLeft)
      .Value("BottomToTop", SliderDirection::BottomToTop)
      .Value("TopToBottom", SliderDirection::TopToBottom);
  Enum<MovementType>(L, "Engine.MovementType")
      .Value("Unrestricted", MovementType::Unrestricted)
      .Value("Elastic", MovementType::Elastic)
      .Value("Clamped", MovementType::Clamped);
  Enum<SelectionState>(L, "Engine.SelectionState")
      .Value("Normal", SelectionState::Normal)
      .Value("Highlighted", SelectionState::Highlighted)
      .Value("Pressed", SelectionState::Pressed)
      .Value("Selected", SelectionState::Selected)
      .Value("Disabled", SelectionState::Disabled);
}

// Small data records, all held by value. Those a script may build have a constructor;
// AnimatorStateInfo and RowHolder have none, since they come from the engine.
void BindWidgetRecords(lua_State* L) {
  // The lambdas take their arguments by value and move them into the record, which avoids a second
  // copy of the text. With text alone the image is null. With an image, the option shares
  // ownership of the sprite and keeps it alive.
  Class<OptionData>(L, "Engine.OptionData")
      .Value()
      .Constructor<>()
      .Constructor([](std::string text) { return OptionData{std::move(text), nullptr}; })
      .Constructor([](std::string text, std::shared_ptr<const Sprite> image) {
        return OptionData{std::move(text), std::move(image)};
      })
      .Field("text", &OptionData::text)
      .Field("image", &OptionData::image);
  Class<AnimationEvent>(L, "Engine.AnimationEvent")
      .Value()
      .Constructor<>()
      .Field("time", &AnimationEvent::time)
      .Field("functionName", &AnimationEvent::functionName)
      .Field("stringParameter", &AnimationEvent::stringParameter)
      .Field("floatParameter", &AnimationEvent::floatParameter)
      .Field("intParameter", &AnimationEvent::intParameter);
  Class<AnimatorState>(L, "Engine.AnimatorState")
      .Value()
      .Constructor<>()
      .Field("name", &AnimatorState::name)
      .Field("length", &AnimatorState::length)
      .Field("loop", &AnimatorState::loop)
      .Field("next", &AnimatorState::next)
      .Field("events", &AnimatorState::events);
  // A snapshot with read-only fields. Scripts get a copy from GetCurrentAnimatorStateInfo, so the
  // normalizedTime of one they keep does not advance; they must ask again for the current value.
  Class<AnimatorStateInfo>(L, "Engine.AnimatorStateInfo")
      .Value()
      .ReadOnly("name", &AnimatorStateInfo::name)
      .ReadOnly("length", &AnimatorStateInfo::length)
      .ReadOnly("normalizedTime", &AnimatorStateInfo::normalizedTime)
      .ReadOnly("loop", &AnimatorStateInfo::loop)
      .Method("IsName", [](const AnimatorStateInfo& info, std::string_view name) { return info.name == name; });
  // root is the row's RectTransform, the same reference that GetRow on Engine.RecyclingList
  // returns.
  Class<RowHolder>(L, "Engine.RowHolder")
      .Value()
      .Field("root", &RowHolder::root)
      .Field("ItemIndex", &RowHolder::ItemIndex);
}

// The members both kinds of label author.
template <typename T>
void DeclareText(ComponentClass<T>& text) {
  // T must derive from TextGraphic. The members are AuthoredOnly because scripts already reach
  // them as inherited properties of Engine.Graphic and Engine.TextGraphic. The template keyword is
  // required since the type of text depends on T.
  text.template Base<TextGraphic>()
      .AuthoredOnly("text", &TextGraphic::SetText)
      .AuthoredOnly("color", &Graphic::SetColor)
      .AuthoredOnly("raycastTarget", &Graphic::SetRaycastTarget)
      .AuthoredOnly("fontSize", &TextGraphic::SetFontSize)
      .AuthoredOnly("alignment", &TextGraphic::SetAlignment)
      .AuthoredOnly("supportRichText", &TextGraphic::SetSupportRichText);
}

// What catalogs author on both kinds of input field; scripts see their members on
// Engine.TextInput.
template <typename T>
void DeclareInputField(ComponentClass<T>& field) {
  // T must derive from TextInput. A pointer to an inherited member has the base class in its type,
  // Ref<TextGraphic> TextInput::*, so the casts turn it into a member pointer of T to match
  // ComponentClass<T>. The text is set without notification, so an authored starting text raises
  // no onValueChanged.
  field.template Base<TextInput>()
      .AuthoredOnly("interactable", &Selectable::SetInteractable)
      .AuthoredOnly("characterLimit", &TextInput::SetCharacterLimit)
      .AuthoredOnly("contentType", &TextInput::SetContentType)
      .AuthoredOnly("textComponent", static_cast<Ref<TextGraphic> T::*>(&TextInput::textComponent))
      .AuthoredOnly("placeholder", static_cast<Ref<Graphic> T::*>(&TextInput::placeholder))
      .AuthoredOnly("text", &TextInput::SetTextWithoutNotify);
}

}  // namespace

// Authored values are starting states, not changes: no listener hears them.
void DeclareEngineWidgets(ComponentTarget target) {
  // The same declarations serve two kinds of target, and L() is null for one that has no Lua
  // state. Whatever is meant for scripts alone sits behind this test, here and again further down,
  // while the ComponentClass chains run for both. Enumerations and records go first because the
  // components below use them.
  if (lua_State* L = target.L()) {
    BindWidgetEnums(L);
    BindWidgetRecords(L);
  }
  // The anchors, pivot, size and position can be both authored and scripted. rect is worked out
  // from the layout and has a getter only, so a script changes it through those values or
  // SetSizeWithCurrentAnchors.
  ComponentClass<RectTransform>(target, "Engine.RectTransform")
      .Base<Transform>()
      .AuthoredProperty("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
      .AuthoredProperty("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
      .AuthoredProperty("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
      .AuthoredProperty("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
      .AuthoredProperty("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
      .Property("rect", &RectTransform::GetRect)
      .Method("GetWorldCorners", [](const RectTransform& rect) {
        // The corners are copied into a vector of their own, so the result does not follow the
        // rectangle when it moves later.
        const auto corners = rect.GetWorldCorners();
        return std::vector<Vector3>(corners.begin(), corners.end());
      })
      .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors);
  // The const getters return const objects while Ref needs a mutable pointer, hence the casts.
  // RootCanvas returns a reference, so that Ref is always set. EventCamera returns a pointer,
  // which can be null, so scripts should be ready for an empty eventCamera. worldCamera is the
  // value one assigns, eventCamera the one the canvas answers with.
  ComponentClass<Canvas>(target, "Engine.Canvas")
      .Base<Component>()
      .Authored("renderMode", &Canvas::renderMode)
      .Authored("worldCamera", &Canvas::worldCamera)
      .Authored("planeDistance", &Canvas::planeDistance)
      .Authored("sortingOrder", &Canvas::sortingOrder)
      .Authored("overrideSorting", &Canvas::overrideSorting)
      .Property("isRootCanvas", &Canvas::IsRootCanvas)
      .Property("rootCanvas", [](const Canvas& canvas) { return Ref<Canvas>(const_cast<Canvas*>(&canvas.RootCanvas())); })
      .Property("eventCamera", [](const Canvas& canvas) { return Ref<Camera>(const_cast<Camera*>(canvas.EventCamera())); })
      .Static("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
  // Adds no members of its own; the declaration makes the component known by name, with what
  // Engine.Component offers.
  ComponentClass<GraphicRaycaster>(target, "Engine.GraphicRaycaster").Base<Component>();
  // Authored binds the data member itself, where AuthoredProperty goes through a getter and a
  // setter. Writing alpha therefore runs no setter code, and its effect depends on the field being
  // read afterwards.
  ComponentClass<CanvasGroup>(target, "Engine.CanvasGroup")
      .Base<Component>()
      .Authored("alpha", &CanvasGroup::alpha)
      .Authored("interactable", &CanvasGroup::interactable)
      .Authored("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Authored("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);

  // Base classes for scripts, declared with Class rather than ComponentClass because catalogs
  // author the concrete widgets instead. They come before Image, Text, Button and the others that
  // name them as Base, and among themselves bases also precede derived classes: Graphic before
  // TextGraphic, Selectable before TextInput.
  if (lua_State* L = target.L()) {
    Class<Graphic>(L, "Engine.Graphic")
        .Base<Component>()
        .Property("color", &Graphic::GetColor, &Graphic::SetColor)
        .Property("material", &Graphic::GetMaterial, &Graphic::SetMaterial)
        .Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget)
        .Method("SetAllDirty", &Graphic::SetAllDirty)
        .Method("SetVerticesDirty", &Graphic::SetVerticesDirty)
        .Method("SetMaterialDirty", &Graphic::SetMaterialDirty)
        .Method("SetLayoutDirty", &Graphic::SetLayoutDirty);
    Class<TextGraphic>(L, "Engine.TextGraphic")
        .Base<Graphic>()
        .Property("text", &TextGraphic::GetText, &TextGraphic::SetText)
        .Property("fontSize", &TextGraphic::FontSize, &TextGraphic::SetFontSize)
        .Property("alignment", &TextGraphic::Alignment, &TextGraphic::SetAlignment)
        .Property("supportRichText", &TextGraphic::SupportRichText, &TextGraphic::SetSupportRichText)
        .Property("shownText", &TextGraphic::ShownText);
    Class<Selectable>(L, "Engine.Selectable")
        .Base<Component>()
        .Property("interactable", &Selectable::Interactable, &Selectable::SetInteractable)
        .Method("IsInteractable", &Selectable::IsInteractable)
        .Property("currentSelectionState", &Selectable::CurrentSelectionState)
        .Method("Select", &Selectable::Select);
    // Engine.InputField and Engine.RichInputField inherit all of this, events included. Assigning
    // text goes through SetText; a script that wants no notification calls SetTextWithoutNotify,
    // the setter authoring uses as well.
    Class<TextInput>(L, "Engine.TextInput")
        .Base<Selectable>()
        .Property("text", &TextInput::GetText, &TextInput::SetText)
        .Property("characterLimit", &TextInput::CharacterLimit, &TextInput::SetCharacterLimit)
        .Property("contentType", &TextInput::GetContentType, &TextInput::SetContentType)
        .Field("textComponent", &TextInput::textComponent)
        .Field("placeholder", &TextInput::placeholder)
        .Property("isFocused", &TextInput::IsFocused)
        .Method("SetTextWithoutNotify", &TextInput::SetTextWithoutNotify)
        .Method("ActivateInputField", &TextInput::ActivateInputField)
        .Method("DeactivateInputField", &TextInput::DeactivateInputField)
        .Event("onValueChanged", &TextInput::onValueChanged)
        .Event("onEndEdit", &TextInput::onEndEdit);
  }
  // color, material and raycastTarget are listed for catalogs only, since scripts inherit them
  // from Engine.Graphic. The other properties belong to Image itself and serve both sides.
  ComponentClass<Image>(target, "Engine.Image")
      .Base<Graphic>()
      .AuthoredProperty("sprite", &Image::GetSprite, &Image::SetSprite)
      .AuthoredOnly("color", &Graphic::SetColor)
      .AuthoredOnly("material", &Graphic::SetMaterial)
      .AuthoredOnly("raycastTarget", &Graphic::SetRaycastTarget)
      .AuthoredProperty("type", &Image::Type, &Image::SetType)
      .AuthoredProperty("fillMethod", &Image::GetFillMethod, &Image::SetFillMethod)
      .AuthoredProperty("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
      .AuthoredProperty("fillOrigin", &Image::FillOrigin, &Image::SetFillOrigin)
      .AuthoredProperty("fillClockwise", &Image::FillClockwise, &Image::SetFillClockwise)
      .AuthoredProperty("preserveAspect", &Image::PreserveAspect, &Image::SetPreserveAspect)
      .Method("SetNativeSize", &Image::SetNativeSize);
  // A named variable, because DeclareText takes a non-const reference and a temporary cannot bind
  // to one. It also allows adding the best-fit switch, which the rich label does not get.
  ComponentClass<Text> text(target, "Engine.Text");
  DeclareText(text);
  text.Authored("resizeTextForBestFit", &Text::resizeTextForBestFit);
  ComponentClass<RichText> richText(target, "Engine.RichText");
  DeclareText(richText);
  // interactable is repeated as AuthoredOnly on each selectable widget because Engine.Selectable
  // is declared for scripts alone, so catalogs would not find it there.
  ComponentClass<Button>(target, "Engine.Button")
      .Base<Selectable>()
      .AuthoredOnly("interactable", &Selectable::SetInteractable)
      .Event("onClick", &Button::onClick)
      .Method("Click", &Button::Click);
  // isOn has two setters: scripts assign through SetIsOn, while authoring uses the silent third
  // one. A toggle authored as on thus starts on without onValueChanged being raised.
  ComponentClass<Toggle>(target, "Engine.Toggle")
      .Base<Selectable>()
      .AuthoredProperty("isOn", &Toggle::IsOn, &Toggle::SetIsOn, &Toggle::SetIsOnWithoutNotify)
      .AuthoredOnly("interactable", &Selectable::SetInteractable)
      .AuthoredProperty("group", &Toggle::Group, &Toggle::SetGroup)
      .Event("onValueChanged", &Toggle::onValueChanged)
      .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
      .Method("Click", &Toggle::Click);
  // SetAllTogglesOff notifies unless told otherwise: no argument passes true, and an explicit
  // false is kept as false.
  ComponentClass<ToggleGroup>(target, "Engine.ToggleGroup")
      .Base<Component>()
      .Authored("allowSwitchOff", &ToggleGroup::allowSwitchOff)
      .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
      .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
      .Method("SetAllTogglesOff", [](ToggleGroup& group, std::optional<bool> notify) { group.SetAllTogglesOff(notify.value_or(true)); });
  // As with Toggle, an authored value takes the silent setter and a scripted one takes SetValue.
  // normalizedValue is for scripts only; a catalog gives the starting position as value, in the
  // units of minValue and maxValue.
  ComponentClass<Slider>(target, "Engine.Slider")
      .Base<Selectable>()
      .AuthoredOnly("interactable", &Selectable::SetInteractable)
      .AuthoredProperty("minValue", &Slider::MinValue, &Slider::SetMinValue)
      .AuthoredProperty("maxValue", &Slider::MaxValue, &Slider::SetMaxValue)
      .AuthoredProperty("wholeNumbers", &Slider::WholeNumbers, &Slider::SetWholeNumbers)
      .AuthoredProperty("direction", &Slider::Direction, &Slider::SetDirection)
      .Authored("fillRect", &Slider::fillRect)
      .Authored("handleRect", &Slider::handleRect)
      .AuthoredProperty("value", &Slider::Value, &Slider::SetValue, &Slider::SetValueWithoutNotify)
      .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
      .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
      .Event("onValueChanged", &Slider::onValueChanged);
  // Both input fields share the authored members of DeclareInputField; onSubmit is then added to
  // the rich one alone.
  ComponentClass<InputField> inputField(target, "Engine.InputField");
  DeclareInputField(inputField);
  ComponentClass<RichInputField> richInputField(target, "Engine.RichInputField");
  DeclareInputField(richInputField);
  richInputField.Event("onSubmit", &RichInputField::onSubmit);
  // options is declared twice on purpose. Catalogs set it through SetOptions directly, while
  // scripts go through OptionList and may mix texts with OptionData. The getter's lambda returns
  // by value, so changing the list a script has read does not alter the dropdown; it must assign
  // the list back or call AddOptions. The value follows the same split as Toggle, with a silent
  // setter for authoring.
  ComponentClass<Dropdown>(target, "Engine.Dropdown")
      .Base<Selectable>()
      .AuthoredOnly("interactable", &Selectable::SetInteractable)
      .Authored("captionText", &Dropdown::captionText)
      .Authored("captionImage", &Dropdown::captionImage)
      .AuthoredOnly("options", &Dropdown::SetOptions)
      .AuthoredProperty("value", &Dropdown::Value, &Dropdown::SetValue, &Dropdown::SetValueWithoutNotify)
      .Property("options", [](const Dropdown& dropdown) { return dropdown.Options(); },
                [](Dropdown& dropdown, OptionList list) { dropdown.SetOptions(std::move(list.options)); })
      .Property("isExpanded", &Dropdown::IsExpanded)
      .Method("AddOptions", [](Dropdown& dropdown, const OptionList& list) { dropdown.AddOptions(list.options); })
      .Method("ClearOptions", &Dropdown::ClearOptions)
      .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
      .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
      .Method("Show", &Dropdown::Show)
      .Method("Hide", &Dropdown::Hide)
      .Method("ChooseOption", &Dropdown::ChooseOption)
      .Event("onValueChanged", &Dropdown::onValueChanged);
  // Catalogs author the setup; position and velocity are run-time state and open to scripts only.
  // viewRect wraps a reference, so it always names a rectangle, and it cannot be assigned;
  // viewport is the member to set.
  ComponentClass<ScrollRect>(target, "Engine.ScrollRect")
      .Base<Component>()
      .Authored("content", &ScrollRect::content)
      .Authored("viewport", &ScrollRect::viewport)
      .Authored("horizontal", &ScrollRect::horizontal)
      .Authored("vertical", &ScrollRect::vertical)
      .Authored("movementType", &ScrollRect::movementType)
      .Authored("inertia", &ScrollRect::inertia)
      .Authored("decelerationRate", &ScrollRect::decelerationRate)
      .Authored("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Property("normalizedPosition", &ScrollRect::NormalizedPosition, &ScrollRect::SetNormalizedPosition)
      .Property("horizontalNormalizedPosition", &ScrollRect::HorizontalNormalizedPosition,
                &ScrollRect::SetHorizontalNormalizedPosition)
      .Property("verticalNormalizedPosition", &ScrollRect::VerticalNormalizedPosition,
                &ScrollRect::SetVerticalNormalizedPosition)
      .Property("velocity", &ScrollRect::Velocity, &ScrollRect::SetVelocity)
      .Property("viewRect", [](const ScrollRect& scroll) { return Ref<RectTransform>(&scroll.ViewRect()); })
      .Method("StopMovement", &ScrollRect::StopMovement)
      .Event("onValueChanged", &ScrollRect::onValueChanged);
  // currentStateName and isPlaying are read-only; a script changes what runs by calling Play.
  ComponentClass<Animator>(target, "Engine.Animator")
      .Base<Component>()
      .AuthoredList("states", &Animator::states)
      .Authored("defaultState", &Animator::defaultState)
      .Authored("speed", &Animator::speed)
      .Method("Play", [](Animator& animator, const std::string& state, std::optional<int> layer,
                         std::optional<float> normalizedTime) {
        // Play("Run") passes layer -1 and time 0; Play("Run", 0, 0.5) passes both numbers on. The
        // default layer here is -1, not the 0 used by the state query below.
        animator.Play(state, layer.value_or(-1), normalizedTime.value_or(0));
      })
      .Method("HasState", &Animator::HasState)
      .Method("GetCurrentAnimatorStateInfo", [](const Animator& animator, std::optional<int> layer) {
        return animator.GetCurrentAnimatorStateInfo(layer.value_or(0));
      })
      .Property("currentStateName", &Animator::CurrentStateName)
      .Property("isPlaying", &Animator::IsPlaying);
  // itemCount has no setter: the number of items changes through ResetItems, InsertItems and
  // RemoveItems. itemTemplate is for catalogs only, while scripts can supply rowFactory and
  // FillRow, which are bound as slots rather than events. rowsCreated and rowsReused are read-only
  // counters.
  ComponentClass<RecyclingList>(target, "Engine.RecyclingList")
      .Base<Component>()
      .Authored("scrollRect", &RecyclingList::scrollRect)
      .AuthoredOnly("itemTemplate", &RecyclingList::itemTemplate)
      .Authored("itemSize", &RecyclingList::itemSize)
      .Authored("spacing", &RecyclingList::spacing)
      .Authored("padding", &RecyclingList::padding)
      .Authored("extraRows", &RecyclingList::extraRows)
      .Authored("horizontal", &RecyclingList::horizontal)
      .Slot("rowFactory", &RecyclingList::rowFactory)
      .Slot("FillRow", &RecyclingList::FillRow)
      .Property("itemCount", &RecyclingList::ItemCount)
      .Method("ResetItems", &RecyclingList::ResetItems)
      .Method("InsertItems", &RecyclingList::InsertItems)
      .Method("RemoveItems", &RecyclingList::RemoveItems)
      .Method("Refresh", &RecyclingList::Refresh)
      .Method("ScrollTo", &RecyclingList::ScrollTo)
      .Method("SmoothScrollTo", &RecyclingList::SmoothScrollTo)
      .Property("normalizedPosition", &RecyclingList::NormalizedPosition, &RecyclingList::SetNormalizedPosition)
      .Method("GetRow", [](const RecyclingList& list, int itemIndex) {
        // RowOf gives null when the item has no row, and the script then receives an empty
        // reference instead of an error. Rows are recycled, so a script should ask again by item
        // index rather than keep the returned root.
        const RowHolder* row = list.RowOf(itemIndex);
        return row ? row->root : Ref<RectTransform>();
      })
      .Property("rowsCreated", &RecyclingList::RowsCreated)
      .Property("rowsReused", &RecyclingList::RowsReused);
}

}  // namespace Korvel::LuaBind
