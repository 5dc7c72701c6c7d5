// The host's nodes: GeListNode carries a type and the plugin data of its node; BaseList2D adds a name, a
// data container, dirty counters and the parameter interface that routes through the plugin data.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <memory>

#include "host/container.h"
#include "host/description.h"
#include "host/node_data.h"
#include "host/string.h"
#include "host/types.h"

namespace cinema {

enum class DirtyFlags : UInt32 {
    None = 0,
    Matrix = 1 << 0,
    Data = 1 << 1,
    Children = 1 << 2,
    Cache = 1 << 3,
    Description = 1 << 6  // the node's description (what the attribute editor shows) changed
};
constexpr DirtyFlags operator|(DirtyFlags a, DirtyFlags b) {
    return static_cast<DirtyFlags>(static_cast<UInt32>(a) | static_cast<UInt32>(b));
}

// Node bits: marks the host and plugins set on nodes (0 to 127).
inline constexpr Int32 BIT_ACTIVE = 1;            // the node is selected
inline constexpr Int32 BIT_HIDE_IN_MANAGER = 63;  // the node is not listed in the managers

// Editor bits of a node (0 to 127), apart from the node bits: what the editor does with the node. They are
// not part of the document's undo.
inline constexpr Int32 NBIT_EDITOR_HIDE = 78;  // the node and what lies below it are hidden in editor views
enum class NBITCONTROL : Int32 { CLEAR = 0, SET = 1, TOGGLE = 2 };

class GeListNode {
public:
    explicit GeListNode(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    virtual ~GeListNode();
    GeListNode(const GeListNode&) = delete;
    GeListNode& operator=(const GeListNode&) = delete;

    Int32 GetType() const { return type_; }
    NodeData* GetNodeData() const { return data_.get(); }
    template <typename T>
    T* GetNodeData() const {
        return dynamic_cast<T*>(data_.get());
    }
    // Sends a message to the node's plugin data; true for a node without plugin data. Update messages
    // (kMsgUpdate) are counted and mark a BaseList2D's data changed.
    bool Message(Int32 type, void* data = nullptr);
    // How many update messages the node received.
    UInt32 GetUpdateCount() const { return updates_.load(); }
    // Runs the plugin data's Init (for a copy: with the clone flag); true for a node without plugin data.
    bool InitNodeData(bool is_clone = false);

private:
    Int32 type_;
    std::unique_ptr<NodeData> data_;
    std::atomic<UInt32> updates_{0};
};

class BaseDocument;

class BaseList2D : public GeListNode {
public:
    explicit BaseList2D(Int32 type, std::unique_ptr<NodeData> data = nullptr);
    ~BaseList2D() override;

    // The node's identity for links: unique in the process, never reused.
    UInt64 GetNodeSerial() const { return serial_; }
    // The living node of the identity, or null.
    static BaseList2D* FindBySerial(UInt64 serial);
    // The document the node belongs to (see NodeDocument in host/link.h).
    virtual BaseDocument* GetNodeDocument() const { return nullptr; }

    const String& GetName() const { return name_; }
    void SetName(const String& name) { name_ = name; }

    // The node's data container; null for a node without one.
    BaseContainer* GetDataInstance() { return container_.get(); }
    const BaseContainer* GetDataInstance() const { return container_.get(); }
    BaseContainer GetData() const { return container_ ? *container_ : BaseContainer(); }
    void SetData(const BaseContainer& data);
    // Host side: a node that has lost its data container.
    void RemoveDataInstance() { container_.reset(); }

    // Through the plugin data's GetDParameter / SetDParameter; parameters the plugin data leaves to the host
    // are read from and written to the data container (false when the value or the container is missing).
    // A written parameter marks the node's data changed.
    bool GetParameter(const DescID& id, GeData& value, DescFlagsGet flags = DescFlagsGet::None) const;
    bool SetParameter(const DescID& id, const GeData& value, DescFlagsSet flags = DescFlagsSet::None);
    bool GetDescription(Description& description, DescFlagsDesc flags = DescFlagsDesc::None) const;
    bool GetEnabling(const DescID& id) const;

    // Marks kinds of change; each kind counts its changes.
    void SetDirty(DirtyFlags flags);
    // The sum of the change counts of the kinds.
    UInt32 GetDirty(DirtyFlags flags) const;

    // Node bits; bits outside 0 to 127 are never set.
    void SetBit(Int32 bit);
    void DelBit(Int32 bit);
    bool GetBit(Int32 bit) const;

    // Editor bits; bits outside 0 to 127 are never set. ChangeNBit answers whether the bit changed.
    bool GetNBit(Int32 bit) const;
    bool ChangeNBit(Int32 bit, NBITCONTROL mode);
    // Host side: gives `copy` this node's node and editor bits.
    void CopyBitsTo(BaseList2D& copy) const;

protected:
    // When set, every change marked on this node also counts here (the materials' count of the process, say,
    // through which documents know when to sum their materials' changes again).
    std::atomic<UInt64>* change_watch_ = nullptr;

private:
    UInt64 serial_ = 0;
    std::bitset<128> bits_;
    std::bitset<128> nbits_;
    String name_;
    std::unique_ptr<BaseContainer> container_;
    std::array<std::atomic<UInt32>, 7> dirty_{};  // one count per bit of DirtyFlags
};

}  // namespace cinema
