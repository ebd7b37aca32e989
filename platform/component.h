// TComponent is the root of the non-visual parts a window is built from
// (the dataset, the folder picker). It remembers its owner and a name;
// the owner does not own it in C++ terms: lifetimes are those of the
// members and smart pointers that hold the parts.
#pragma once

#include <string>

namespace qv {

class TComponent {
 public:
  explicit TComponent(TComponent* owner = nullptr) : owner_(owner) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }

  std::string Name;

 private:
  TComponent* owner_;
};

}  // namespace qv
