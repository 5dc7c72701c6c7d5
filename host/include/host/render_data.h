// A document's render settings: a data container and the ordered list of video posts (effects run on the
// rendered picture), each with its own type, container and enabled flag. A video post of a registered video
// post plugin carries that plugin's data.
#pragma once

#include <memory>
#include <vector>

#include "host/list_node.h"

namespace cinema {

class RenderData;

// Node bit of a video post that is switched off.
inline constexpr Int32 BIT_VPDISABLED = 2;

class BaseVideoPost : public BaseList2D {
public:
    explicit BaseVideoPost(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    ~BaseVideoPost() override;

    // A video post of the type: with the plugin data of a registered video post plugin (allocated and
    // initialised), else a plain one. Null when the plugin's allocator or Init fails.
    static BaseVideoPost* Alloc(Int32 type);
    // Removes the video post from its render settings and deletes it.
    static void Free(BaseVideoPost*& post);

    // Switched on: the node bit BIT_VPDISABLED is clear.
    bool IsEnabled() const { return !GetBit(BIT_VPDISABLED); }
    void SetEnabled(bool enabled) { enabled ? DelBit(BIT_VPDISABLED) : SetBit(BIT_VPDISABLED); }

    RenderData* GetRenderData() const { return owner_; }
    // The neighbours in the render settings' list; null at the ends and for a free video post.
    BaseVideoPost* GetNext() const;
    BaseVideoPost* GetPred() const;
    // Gives the video post back to the caller.
    void Remove();

private:
    friend class RenderData;
    RenderData* owner_ = nullptr;
};

class RenderData : public BaseList2D {
public:
    // Node type of render settings.
    static constexpr Int32 kType = 110304;

    RenderData();
    ~RenderData() override;
    RenderData(const RenderData&) = delete;
    RenderData& operator=(const RenderData&) = delete;

    // The video posts in order; the render settings own them.
    const std::vector<BaseVideoPost*>& GetVideoPosts() const { return posts_; }
    BaseVideoPost* GetFirstVideoPost() const { return posts_.empty() ? nullptr : posts_.front(); }
    // The first video post of the type, or null.
    BaseVideoPost* FindVideoPost(Int32 type) const;
    // Appends the video post (removing it from where it was first).
    void InsertVideoPostLast(BaseVideoPost* post);
    // Inserts the video post after `pred` when that is one of this list's, else as the first (removing it
    // from where it was first).
    void InsertVideoPost(BaseVideoPost* post, BaseVideoPost* pred = nullptr);

private:
    friend class BaseVideoPost;
    std::vector<BaseVideoPost*> posts_;
};

}  // namespace cinema
