// The native windows of a backend, by the ids the forms know them by.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform.h"

namespace platform {

template <class Native>
class WindowRegistry {
  public:
    // The window of this id; nullptr when there is no such window (now).
    Native* find(WindowId id) const {
        const auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    void add(WindowId id, std::unique_ptr<Native> native) { windows_[id] = std::move(native); }

    // Takes the window out, to be destroyed; empty when there is none.
    std::unique_ptr<Native> remove(WindowId id) {
        const auto it = windows_.find(id);
        if (it == windows_.end()) return nullptr;
        std::unique_ptr<Native> native = std::move(it->second);
        windows_.erase(it);
        return native;
    }

  private:
    std::map<WindowId, std::unique_ptr<Native>> windows_;
};

}  // namespace platform
