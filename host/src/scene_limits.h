// What a scene text may hold before anything of it is built, and what a load may build: the bounds that keep
// the memory of any load within a fixed budget (README.md, "Scene files"). Private to the host layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cinema::scene {

// Reads the text once without building it: refuses text that is not JSON (with the parser's message), a
// text or member name longer than kMaxSceneTextBytes, more text bytes in all than kMaxSceneStringBytes, and
// more values than kMaxSceneValues, each refusal naming the element where the bound is passed.
void CheckSceneText(std::string_view text);

// The nodes a load makes (objects, tags, materials, shaders, video posts), counted as they are made:
// one more than kMaxSceneNodes is refused, naming it. A scope per load; without one nothing is counted.
class NodeBudgetScope {
public:
    NodeBudgetScope();
    ~NodeBudgetScope();
    NodeBudgetScope(const NodeBudgetScope&) = delete;
    NodeBudgetScope& operator=(const NodeBudgetScope&) = delete;

private:
    NodeBudgetScope* outer_;

    friend void CountSceneNode(const std::string& path);
    std::size_t nodes_ = 0;
};
void CountSceneNode(const std::string& path);

// The refusal of a document whose nodes would be more than a load accepts.
void CheckSceneNodeCount(std::size_t nodes);

}  // namespace cinema::scene
