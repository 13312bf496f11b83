/*
 * Declares the scroll components once and applies that declaration to two targets, the component
 * registry and a Lua state, so both are described by the same code. It also bridges script data
 * sources: setting the DataSource property wraps a Lua table in a LuaDataSource, the list calls it
 * through IDataSource to fill a row, and reading the property unwraps the table again.
 */
#include "ui/scroll/scroll_bind.h"

#include <memory>
#include <optional>
#include <utility>

#include "lua/bind/component_class.h"
#include "lua/bind/function.h"
#include "ui/scroll/optimized_scroll_view.h"
#include "ui/scroll/scroll_to_child.h"

namespace Korvel {

using LuaBind::ComponentClass;
using LuaBind::ComponentTarget;
using LuaBind::LuaFunction;
using LuaBind::LuaTable;

namespace {

// A script's data source: a table whose SetupNode function fills a row.
class LuaDataSource final : public OptimizedScrollView::IDataSource {
 public:
  explicit LuaDataSource(LuaTable table) : table_(std::move(table)) {}
  void SetupNode(Engine::Ref<Engine::RectTransform> transform, int itemIndex) override {
    // The function is looked up on each call, so a script may replace SetupNode after assigning
    // the table. The table goes first, as self, and itemIndex is passed on unchanged, still
    // 0-based.
    table_.Get<LuaFunction>("SetupNode").Call<void>(table_, transform, itemIndex);
  }
  const LuaTable& Table() const { return table_; }

 private:
  LuaTable table_;
};

std::optional<LuaTable> ScriptSource(const OptimizedScrollView& view) {
  // The cast gives null both for a view without a source and for a source that did not come from a
  // script; either reads back as no value.
  if (const auto* source = dynamic_cast<const LuaDataSource*>(view.DataSource().get())) return source->Table();
  return std::nullopt;
}

void SetScriptSource(OptimizedScrollView& view, std::optional<LuaTable> table) {
  if (!table) {
    view.SetDataSource(nullptr);
    return;
  }
  // Checked at assignment, so a table without SetupNode fails here and not when the first row is
  // filled; the view keeps its earlier source.
  if (!table->Has("SetupNode") || !table->Get<LuaBind::LuaRef>("SetupNode").Valid()) {
    throw LuaBind::LuaError("a DataSource needs a SetupNode(self, transform, itemIndex) function");
  }
  view.SetDataSource(std::make_shared<LuaDataSource>(std::move(*table)));
}

void DeclareScrollHelpers(ComponentTarget target) {
  ComponentClass<ScrollToChild>(target, "Korvel.ScrollToChild")
      .Base<Engine::Component>()
      .Authored("ScrollRect", &ScrollToChild::ScrollRect)
      .Authored("Duration", &ScrollToChild::Duration)
      .Property("Child", &ScrollToChild::Child, &ScrollToChild::SetChild)
      .Method("ScrollToCenter", &ScrollToChild::ScrollToCenter);
  using Engine::RecyclingList;
  ComponentClass<OptimizedScrollView>(target, "Korvel.OptimizedScrollView")
      .Base<RecyclingList>()
      .AuthoredOnly("scrollRect", &RecyclingList::scrollRect)
      .AuthoredOnly("itemTemplate", &RecyclingList::itemTemplate)
      .AuthoredOnly("itemSize", &RecyclingList::itemSize)
      .AuthoredOnly("spacing", &RecyclingList::spacing)
      .AuthoredOnly("padding", &RecyclingList::padding)
      .AuthoredOnly("extraRows", &RecyclingList::extraRows)
      .AuthoredOnly("horizontal", &RecyclingList::horizontal)
      .Property("DataSource", &ScriptSource, &SetScriptSource);
}

}  // namespace

void RegisterScrollComponents() { DeclareScrollHelpers(ComponentTarget::Registry()); }

void BindScroll(lua_State* L) { DeclareScrollHelpers(ComponentTarget::Lua(L)); }

}  // namespace Korvel
