/*
 * Gives each BaseList2D a process-wide serial and keeps it in a mutex-guarded registry from
 * construction to destruction. Parameter access asks the node's NodeData first, if there is one,
 * and falls back to the container unless the flags then say that the id has been dealt with.
 * Changes are counted per dirty bit and not reset here, so a reader compares counts from two
 * moments instead of clearing a flag.
 */
#include "host/list_node.h"

#include <mutex>
#include <unordered_map>

namespace cinema {

GeListNode::GeListNode(Int32 type, std::unique_ptr<NodeData> data) : type_(type), data_(std::move(data)) {}
GeListNode::~GeListNode() = default;

bool GeListNode::Message(Int32 type, void* data) {
    // The counts move before the node data gets the message, so its handler already sees the node
    // as changed.
    if (type == kMsgUpdate) {
        ++updates_;
        // The node's own data changed: whatever is keyed on its data count (ray colliders, caches) rebuilds.
        if (auto* node = dynamic_cast<BaseList2D*>(this)) node->SetDirty(DirtyFlags::Data);
    }
    return data_ ? data_->Message(this, type, data) : true;
}

bool GeListNode::InitNodeData(bool is_clone) {
    return data_ ? data_->Init(this, is_clone) : true;
}

namespace {

// The living nodes by identity, so that links never reach a freed node.
struct NodeRegistry {
    std::mutex lock;
    UInt64 next = 1;
    std::unordered_map<UInt64, BaseList2D*> nodes;
};

NodeRegistry& Registry() {
    static NodeRegistry* registry = new NodeRegistry();  // outlives every node, static ones included
    return *registry;
}

}  // namespace

BaseList2D::BaseList2D(Int32 type, std::unique_ptr<NodeData> data)
    : GeListNode(type, std::move(data)), container_(std::make_unique<BaseContainer>(type)) {
    NodeRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    // Serials only go up and are not handed out again, so an old link cannot hit a newer node.
    serial_ = r.next++;
    r.nodes.emplace(serial_, this);
}

BaseList2D::~BaseList2D() {
    NodeRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    r.nodes.erase(serial_);
}

// The lock covers the lookup itself; the plain pointer returned holds only as long as the node
// lives.
BaseList2D* BaseList2D::FindBySerial(UInt64 serial) {
    NodeRegistry& r = Registry();
    const std::lock_guard<std::mutex> hold(r.lock);
    const auto it = r.nodes.find(serial);
    return it == r.nodes.end() ? nullptr : it->second;
}

// A node without a container gets a new one. No dirty count moves here, so a caller that needs
// dependants to rebuild must report the change itself.
void BaseList2D::SetData(const BaseContainer& data) {
    if (container_) {
        *container_ = data;
    } else {
        container_ = std::make_unique<BaseContainer>(data);
    }
}

bool BaseList2D::GetParameter(const DescID& id, GeData& value, DescFlagsGet flags) const {
    if (const NodeData* data = GetNodeData()) {
        // False from the node data ends the read; true without ParameterRead leaves the value to
        // the container.
        if (!data->GetDParameter(this, id, value, flags)) return false;
        if (HasFlag(flags, DescFlagsGet::ParameterRead)) return true;
    }
    if (!container_ || id.IsEmpty()) return false;
    // Only the first level of the id selects the entry; deeper levels are not looked at.
    const GeData* stored = container_->GetDataPointer(id[0].id);
    if (!stored) return false;
    value = *stored;
    return true;
}

bool BaseList2D::SetParameter(const DescID& id, const GeData& value, DescFlagsSet flags) {
    if (NodeData* data = GetNodeData()) {
        if (!data->SetDParameter(this, id, value, flags)) return false;
        if (HasFlag(flags, DescFlagsSet::ParameterWritten)) {
            SetDirty(DirtyFlags::Data);
            return true;
        }
    }
    if (!container_ || id.IsEmpty()) return false;
    container_->SetData(id[0].id, value);
    SetDirty(DirtyFlags::Data);
    return true;
}

bool BaseList2D::GetDescription(Description& description, DescFlagsDesc flags) const {
    if (const NodeData* data = GetNodeData()) return data->GetDDescription(this, &description, flags);
    return true;
}

bool BaseList2D::GetEnabling(const DescID& id) const {
    const NodeData* data = GetNodeData();
    if (!data) return true;
    GeData value;
    // The read may fail; the node data is asked all the same, with whatever value then holds.
    GetParameter(id, value);
    return data->GetDEnabling(this, id, value, nullptr);
}

void BaseList2D::SetDirty(DirtyFlags flags) {
    const auto bits = static_cast<UInt32>(flags);
    // Bit i of the flags belongs to dirty_[i]: flags of binary 101 raise dirty_[0] and dirty_[2]
    // by one each.
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
        if (bits & (1u << i)) ++dirty_[i];
    }
    if (change_watch_) ++*change_watch_;  // after the counts: a reader that sees the watch move sees them
}

UInt32 BaseList2D::GetDirty(DirtyFlags flags) const {
    const auto bits = static_cast<UInt32>(flags);
    // Counts of 3 and 2 under the two asked flags give 5, so a sum can only be compared with an
    // earlier one for the same flags.
    UInt32 sum = 0;
    for (std::size_t i = 0; i < dirty_.size(); ++i) {
        if (bits & (1u << i)) sum += dirty_[i].load();
    }
    return sum;
}

void BaseList2D::SetBit(Int32 bit) {
    if (bit >= 0 && bit < 128) bits_.set(static_cast<std::size_t>(bit));
}

void BaseList2D::DelBit(Int32 bit) {
    if (bit >= 0 && bit < 128) bits_.reset(static_cast<std::size_t>(bit));
}

bool BaseList2D::GetBit(Int32 bit) const {
    return bit >= 0 && bit < 128 && bits_.test(static_cast<std::size_t>(bit));
}

// Replaces both bit sets of the copy, including bits it had set before.
void BaseList2D::CopyBitsTo(BaseList2D& copy) const {
    copy.bits_ = bits_;
    copy.nbits_ = nbits_;
}

bool BaseList2D::GetNBit(Int32 bit) const {
    return bit >= 0 && bit < 128 && nbits_.test(static_cast<std::size_t>(bit));
}

// Modes other than SET and CLEAR toggle the bit. The result tells whether it changed, so setting a
// bit that is already set returns false, as does a bit out of range.
bool BaseList2D::ChangeNBit(Int32 bit, NBITCONTROL mode) {
    if (bit < 0 || bit >= 128) return false;
    const bool before = nbits_.test(static_cast<std::size_t>(bit));
    const bool after = mode == NBITCONTROL::SET ? true : mode == NBITCONTROL::CLEAR ? false : !before;
    nbits_.set(static_cast<std::size_t>(bit), after);
    return after != before;
}

}  // namespace cinema
