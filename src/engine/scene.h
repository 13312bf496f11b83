// Scene: a loaded set of scene objects, kept as ordered roots. Scenes are made, loaded and
// unloaded through SceneManager; unloading destroys the scene's objects at the end of the
// frame, and the Scene itself (Ref<Scene> tests false afterwards). Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ref.h"

namespace Engine {

class SceneObject;

class Scene final : public Object {
 public:
  ~Scene() override;

  const std::string& Name() const override { return name_; }
  // True from creation until the scene is unloaded.
  bool IsLoaded() const { return loaded_; }
  std::size_t RootCount() const { return roots_.size(); }
  std::vector<Ref<SceneObject>> RootObjects() const;

 protected:
  void DestroyNow() override;

 private:
  friend class SceneManager;
  friend class SceneObject;
  friend class Transform;
  friend struct detail::Lifecycle;
  explicit Scene(std::string name) : name_(std::move(name)) {}

  std::string name_;
  bool loaded_ = true;
  std::vector<SceneObject*> roots_;
};

}  // namespace Engine
