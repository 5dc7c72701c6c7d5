// What a scene text may hold before anything of it is built, and what a load may build: the bounds that keep
// the memory of any load within a fixed budget (README.md, "Scene files"). Private to the host layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/container.h"

namespace cinema::scene {

// Reads the text once without building it: refuses text that is not JSON (with the parser's message), a
// text or member name longer than kMaxSceneTextBytes, more text bytes in all than kMaxSceneStringBytes, and
// more values than kMaxSceneValues, each refusal naming the element where the bound is passed.
void CheckSceneText(std::string_view text);

// What a load builds, counted as it is made: the nodes (objects, tags, materials, shaders, video posts) and
// the entries of their containers (the defaults their plugins give them and the entries the file adds, nested
// ones included). One more than kMaxSceneNodes or kMaxSceneEntries is refused, naming where. A scope per
// load; without one nothing is counted.
class SceneBudgetScope {
public:
    SceneBudgetScope();
    ~SceneBudgetScope();
    SceneBudgetScope(const SceneBudgetScope&) = delete;
    SceneBudgetScope& operator=(const SceneBudgetScope&) = delete;

private:
    SceneBudgetScope* outer_;
    std::size_t nodes_ = 0;
    std::size_t entries_ = 0;

    friend void CountSceneNode(const std::string& path, const BaseContainer* defaults);
    friend void CountSceneEntry(const std::string& path);
};
// A node made at `path` with the entries its plugin gave it.
void CountSceneNode(const std::string& path, const BaseContainer* defaults);
void CountSceneEntry(const std::string& path);

// The entries of the container, nested ones included.
std::size_t CountEntries(const BaseContainer& container);

// The refusal of a document whose nodes or entries would be more than a load accepts.
void CheckSceneTally(std::size_t nodes, std::size_t entries);

}  // namespace cinema::scene
