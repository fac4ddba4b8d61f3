// The base classes of the component layer: objects, components with an owner, events.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace forms {

class TObject {
  public:
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// A component is owned, and destroyed, by its owner.
class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* owner) : owner_(owner) {}
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;
    const char* ClassName() const override { return "TComponent"; }

    std::string Name;
    TComponent* Owner() const { return owner_; }

    // Takes ownership of a component created with this one as owner.
    template <class C>
    C* Adopt(std::unique_ptr<C> component) {
        C* raw = component.get();
        components_.push_back(std::move(component));
        return raw;
    }
    const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }

  protected:
    // Destroys the owned components, newest first.
    void DestroyComponents() {
        while (!components_.empty()) components_.pop_back();
    }

  private:
    TComponent* owner_;
    std::vector<std::unique_ptr<TComponent>> components_;
};

// A defect of the program itself, such as a form resource that does not fit its class.
class EComponentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A resource that the program file lacks.
class EResNotFound : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace forms
