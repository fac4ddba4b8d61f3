// Each name of a path looked up in its folder as Wine looks it up for Windows programs, to
// which names that differ only in case are one name.
#pragma once

#include <string>
#include <string_view>

namespace paths {

// The name by which `folder` holds what Wine reaches by `name`: `name` itself when the kernel
// finds it there (a symbolic link counts when its target is there), else the first entry, in
// the order the folder lists them, that is the same name to Windows (sameName), else `name` as
// written: a file about to be created gets exactly that name, and a missing folder stays
// missing. The folder is listed only when the kernel does not find `name` itself.
std::string findName(const std::string& folder, const std::string& name);

// `root` followed by each name of `rest` (names separated by "/"), each found by findName in
// the folder the names before it lead to. The kernel follows the links among them as it opens
// the path: a link's target is not looked up again.
std::string findPath(const std::string& root, std::string_view rest);

}  // namespace paths
