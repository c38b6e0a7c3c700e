#pragma once
// A list of listeners a UI element calls back (a button's onClick, an input
// field's onValueChanged). Listeners are added, removed by id, or all
// replaced; a listener may change the list while it is being called: the
// change takes effect from the next Invoke.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace orb::ui {

template <typename... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener listener) {
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
  }
  void RemoveListener(int id) {
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const auto& e) { return e.first == id; }),
                     listeners_.end());
  }
  void RemoveAllListeners() { listeners_.clear(); }
  // Drops every listener and adds this one.
  int ReplaceListeners(Listener listener) {
    RemoveAllListeners();
    return AddListener(std::move(listener));
  }
  size_t ListenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    const auto snapshot = listeners_;
    for (const auto& [id, fn] : snapshot) fn(args...);
  }

 private:
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};

}  // namespace orb::ui
