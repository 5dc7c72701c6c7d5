/*
 * Keeps an ordered list of video posts that a render data owns, while each post holds a pointer
 * back to its owner. Insertion detaches a post from its former owner first, and destruction on
 * either side detaches too, so the list and the pointers stay in step. Neighbours are found by
 * searching the owner's list, so no links need updating.
 */
#include "host/render_data.h"

#include <algorithm>

#include "host/plugins.h"

namespace cinema {

BaseVideoPost::BaseVideoPost(Int32 type, std::unique_ptr<NodeData> data)
    : BaseList2D(type, std::move(data)) {}

BaseVideoPost::~BaseVideoPost() {
    Remove();
}

BaseVideoPost* BaseVideoPost::Alloc(Int32 type) {
    // The caller owns the result until it is inserted into a render data.
    return MakePluginNode<BaseVideoPost>(PluginKind::VideoPost, type).release();
}

void BaseVideoPost::Free(BaseVideoPost*& post) {
    delete post;
    post = nullptr;
}

void BaseVideoPost::Remove() {
    if (!owner_) return;
    auto& posts = owner_->posts_;
    posts.erase(std::remove(posts.begin(), posts.end(), this), posts.end());
    owner_ = nullptr;
}

BaseVideoPost* BaseVideoPost::GetNext() const {
    if (!owner_) return nullptr;
    const auto& posts = owner_->posts_;
    const auto it = std::find(posts.begin(), posts.end(), this);
    return it != posts.end() && it + 1 != posts.end() ? *(it + 1) : nullptr;
}

BaseVideoPost* BaseVideoPost::GetPred() const {
    if (!owner_) return nullptr;
    const auto& posts = owner_->posts_;
    const auto it = std::find(posts.begin(), posts.end(), this);
    return it != posts.end() && it != posts.begin() ? *(it - 1) : nullptr;
}

RenderData::RenderData() : BaseList2D(kType) {}

RenderData::~RenderData() {
    // Remove shortens the list, which is what ends this loop.
    while (!posts_.empty()) {
        BaseVideoPost* post = posts_.back();
        post->Remove();
        delete post;
    }
}

BaseVideoPost* RenderData::FindVideoPost(Int32 type) const {
    for (BaseVideoPost* post : posts_) {
        if (post->GetType() == type) return post;
    }
    return nullptr;
}

void RenderData::InsertVideoPost(BaseVideoPost* post, BaseVideoPost* pred) {
    if (!post || post == pred) return;
    // Detach before looking up `pred`: erasing from this same list would invalidate the position.
    post->Remove();
    post->owner_ = this;
    // With posts A, B and `pred` A the result is A, post, B; a null or foreign `pred` puts the
    // post in front.
    const auto at =
        pred && pred->owner_ == this ? std::find(posts_.begin(), posts_.end(), pred) + 1 : posts_.begin();
    posts_.insert(at, post);
}

void RenderData::InsertVideoPostLast(BaseVideoPost* post) {
    if (!post) return;
    post->Remove();
    post->owner_ = this;
    posts_.push_back(post);
}

}  // namespace cinema
