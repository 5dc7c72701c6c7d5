/*
 * Resolves links by node serial instead of by pointer. SetLink stores only the number, and each
 * lookup asks the node registry again, so a link whose node has been freed gives null rather than
 * a dangling pointer.
 */
#include "host/link.h"

#include <atomic>
#include <new>

#include "failure_injection.h"
#include "host/document.h"
#include "host/list_node.h"

namespace cinema {

namespace {
std::atomic<int> g_fail_links{0};
}  // namespace

BaseLink* BaseLink::Alloc() {
    if (detail::TakeInjectedFailure(g_fail_links)) return nullptr;
    return new (std::nothrow) BaseLink();
}

void BaseLink::Free(BaseLink*& link) {
    delete link;
    link = nullptr;
}

void FailNextLinkAllocations(int count) {
    g_fail_links = count;
}

void BaseLink::SetLink(const BaseList2D* node) {
    // Serial 0 stands for no link; the registry numbers its nodes from 1.
    serial_ = node ? node->GetNodeSerial() : 0;
    pending_path_.clear();
}

BaseList2D* BaseLink::ForceGetLink() const {
    return serial_ ? BaseList2D::FindBySerial(serial_) : nullptr;
}

// A node that is alive but belongs to another document, or to none, counts as not found.
BaseList2D* BaseLink::GetLink(const BaseDocument* document) const {
    if (!document) return nullptr;
    BaseList2D* node = ForceGetLink();
    return node && NodeDocument(node) == document ? node : nullptr;
}

BaseList2D* BaseLink::GetLink(const BaseDocument* document, Int32 instance_of) const {
    BaseList2D* node = GetLink(document);
    return node && node->GetType() == instance_of ? node : nullptr;
}

BaseLink BaseLink::Pending(std::string element_path) {
    BaseLink link;
    link.pending_path_ = std::move(element_path);
    return link;
}

BaseDocument* NodeDocument(const BaseList2D* node) {
    return node ? node->GetNodeDocument() : nullptr;
}

}  // namespace cinema
