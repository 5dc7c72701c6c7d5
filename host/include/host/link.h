// Links: a reference to a node by its identity, never by its address. A link resolves only while the node
// lives, and only in the document the node belongs to, so a freed node or one of another document gives
// none. Links are container values (GeData) and survive a scene file's save and load.
#pragma once

#include <string>

#include "host/types.h"

namespace cinema {

class BaseDocument;
class BaseList2D;

class BaseLink {
public:
    BaseLink() = default;
    explicit BaseLink(const BaseList2D* node) { SetLink(node); }

    // A link of its own, outside any container, that outlives documents (held by timers and jobs); null when
    // the host refuses (see FailNextLinkAllocations).
    static BaseLink* Alloc();
    static void Free(BaseLink*& link);

    // Null empties the link.
    void SetLink(const BaseList2D* node);
    // The node when it lives and belongs to `document` (a document also resolves its own link); none
    // otherwise, and always none for a null document.
    BaseList2D* GetLink(const BaseDocument* document) const;
    // The same, accepted only for a node of the type `instance_of`.
    BaseList2D* GetLink(const BaseDocument* document, Int32 instance_of) const;
    // The node when it lives, in whatever document.
    BaseList2D* ForceGetLink() const;
    bool IsEmpty() const { return serial_ == 0 && pending_path_.empty(); }

    // A scene file's link before its document is complete: the element path of the target.
    static BaseLink Pending(std::string element_path);
    const std::string& PendingPath() const { return pending_path_; }

    bool operator==(const BaseLink& o) const = default;

private:
    UInt64 serial_ = 0;
    std::string pending_path_;
};

// Failure injection: the next `count` calls of BaseLink::Alloc answer null.
void FailNextLinkAllocations(int count);

// The document a node belongs to: the object's (through its parents), the tag's object's, the material's,
// the shader's material's, the document itself; null for a free node.
BaseDocument* NodeDocument(const BaseList2D* node);

}  // namespace cinema
