// The report kept in its document: a tree of host containers under the document container's entry 1070268,
// which scene files keep. Loading reads what a person may have edited by hand: lists are read entry by
// entry up to the first missing index, an entry of the wrong kind reads as absent, and ids are made unique
// and kept clear of the next id.
#include <algorithm>
#include <set>

#include "host/container.h"
#include "host/document.h"
#include "report/rb_model.h"

namespace cinema {

namespace {

// Entries of the report container.
enum : Int32 {
    kStoreVersion = 1,
    kStoreNextId = 2,
    kStoreHeaderShown = 3,
    kStoreTitle = 10,  // to 15: title, venue, client, dates, version, summary
    kStoreSections = 20,
};
// Entries of a section.
enum : Int32 { kSectionId = 1, kSectionTitle = 2, kSectionFlag = 3, kSectionNewPage = 4, kSectionBlocks = 5 };
// Entries of a block.
enum : Int32 {
    kBlockId = 1,
    kBlockKind = 2,
    kBlockText = 3,
    kBlockCaption = 4,
    kBlockQuality = 5,
    kBlockAspect = 6,
    kBlockLayout = 7,
    kBlockSources = 8,
    kBlockPatternBits = 9,
    kBlockSoloBits = 10,
    kBlockPerRow = 11,
    kBlockPatternOnAll = 12,
    kBlockSoloOnAll = 13,
    kBlockTableKind = 14,
    kBlockExpandStacks = 15,
    kBlockFlagOutOfRange = 16,
};

constexpr Int32 kStorageVersion = 1;
// Ids above this leave too little room for new ones; a report holding one is numbered anew.
constexpr Int32 kLargestKeptId = 1 << 30;

// ---- writing ----

BaseContainer StringList(const std::vector<std::string>& texts) {
    BaseContainer list;
    for (std::size_t i = 0; i < texts.size(); ++i) list.SetString(static_cast<Int32>(i), String(texts[i]));
    return list;
}

BaseContainer BitList(const std::vector<bool>& bits) {
    BaseContainer list;
    for (std::size_t i = 0; i < bits.size(); ++i) list.SetBool(static_cast<Int32>(i), bits[i]);
    return list;
}

BaseContainer WriteBlock(const RbBlock& block) {
    BaseContainer c;
    c.SetInt32(kBlockId, block.id);
    c.SetInt32(kBlockKind, block.kind);
    c.SetString(kBlockText, String(block.text));
    c.SetString(kBlockCaption, String(block.caption));
    c.SetInt32(kBlockQuality, block.quality);
    c.SetInt32(kBlockAspect, block.aspect);
    c.SetInt32(kBlockLayout, block.frame_layout);
    c.SetContainer(kBlockSources, StringList(block.frame_sources));
    c.SetContainer(kBlockPatternBits, BitList(block.pattern_bits));
    c.SetContainer(kBlockSoloBits, BitList(block.solo_bits));
    c.SetInt32(kBlockPerRow, block.frames_per_row);
    c.SetBool(kBlockPatternOnAll, block.pattern_on_all);
    c.SetBool(kBlockSoloOnAll, block.solo_on_all);
    c.SetInt32(kBlockTableKind, block.table_kind);
    c.SetBool(kBlockExpandStacks, block.expand_stacks);
    c.SetBool(kBlockFlagOutOfRange, block.flag_out_of_range);
    return c;
}

BaseContainer WriteSection(const RbSection& section) {
    BaseContainer c;
    c.SetInt32(kSectionId, section.id);
    c.SetString(kSectionTitle, String(section.title));
    c.SetBool(kSectionFlag, section.flag);
    c.SetBool(kSectionNewPage, section.new_page);
    BaseContainer blocks;
    for (std::size_t i = 0; i < section.blocks.size(); ++i)
        blocks.SetContainer(static_cast<Int32>(i), WriteBlock(section.blocks[i]));
    c.SetContainer(kSectionBlocks, blocks);
    return c;
}

BaseContainer WriteReport(const RbReport& report) {
    BaseContainer c(kInstallationReportId);
    c.SetInt32(kStoreVersion, kStorageVersion);
    c.SetInt32(kStoreNextId, report.next_id);
    c.SetBool(kStoreHeaderShown, report.header_shown);
    const RbReportHeader& h = report.header;
    const std::string* const header[6] = {&h.title, &h.venue, &h.client, &h.dates, &h.version, &h.summary};
    for (Int32 i = 0; i < 6; ++i) c.SetString(kStoreTitle + i, String(*header[i]));
    BaseContainer sections;
    for (std::size_t i = 0; i < report.sections.size(); ++i)
        sections.SetContainer(static_cast<Int32>(i), WriteSection(report.sections[i]));
    c.SetContainer(kStoreSections, sections);
    return c;
}

// ---- reading ----

const GeData* Entry(const BaseContainer& c, Int32 id, DataType type) {
    const GeData* data = c.GetDataPointer(id);
    return data && data->GetType() == type ? data : nullptr;
}

void ReadInt(const BaseContainer& c, Int32 id, Int32& out) {
    if (const GeData* d = Entry(c, id, DataType::Int32)) out = d->GetInt32();
}

void ReadBool(const BaseContainer& c, Int32 id, bool& out) {
    if (const GeData* d = Entry(c, id, DataType::Int32)) out = d->GetInt32() != 0;
}

void ReadText(const BaseContainer& c, Int32 id, std::string& out) {
    if (const GeData* d = Entry(c, id, DataType::String)) out = d->GetString().Utf8();
}

// The entries 0, 1, 2, ... of a list container up to the first missing index, whatever their kind; none
// when the entry is not a container.
std::vector<const GeData*> ListEntries(const BaseContainer& c, Int32 id) {
    std::vector<const GeData*> entries;
    const GeData* list_data = Entry(c, id, DataType::Container);
    const BaseContainer* list = list_data ? list_data->GetContainer() : nullptr;
    if (!list) return entries;
    // Indexed once, so that a long list reads in one pass.
    std::vector<const GeData*> by_index(list->Size(), nullptr);
    for (std::size_t k = 0; k < list->Size(); ++k) {
        const Int32 index = list->GetIndexId(k);
        if (index >= 0 && static_cast<std::size_t>(index) < by_index.size())
            by_index[index] = list->GetIndexData(k);
    }
    for (const GeData* entry : by_index) {
        if (!entry) break;
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::string> ReadTexts(const BaseContainer& c, Int32 id) {
    std::vector<std::string> texts;
    for (const GeData* entry : ListEntries(c, id))
        texts.push_back(entry->GetType() == DataType::String ? entry->GetString().Utf8() : std::string());
    return texts;
}

std::vector<bool> ReadBits(const BaseContainer& c, Int32 id) {
    std::vector<bool> bits;
    for (const GeData* entry : ListEntries(c, id))
        bits.push_back(entry->GetType() == DataType::Int32 && entry->GetInt32() != 0);
    return bits;
}

RbBlock ReadBlock(const BaseContainer& c) {
    RbBlock block;
    ReadInt(c, kBlockId, block.id);
    ReadInt(c, kBlockKind, block.kind);
    ReadText(c, kBlockText, block.text);
    ReadText(c, kBlockCaption, block.caption);
    ReadInt(c, kBlockQuality, block.quality);
    ReadInt(c, kBlockAspect, block.aspect);
    ReadInt(c, kBlockLayout, block.frame_layout);
    block.frame_sources = ReadTexts(c, kBlockSources);
    block.pattern_bits = ReadBits(c, kBlockPatternBits);
    block.solo_bits = ReadBits(c, kBlockSoloBits);
    ReadInt(c, kBlockPerRow, block.frames_per_row);
    ReadBool(c, kBlockPatternOnAll, block.pattern_on_all);
    ReadBool(c, kBlockSoloOnAll, block.solo_on_all);
    ReadInt(c, kBlockTableKind, block.table_kind);
    ReadBool(c, kBlockExpandStacks, block.expand_stacks);
    ReadBool(c, kBlockFlagOutOfRange, block.flag_out_of_range);
    return block;
}

RbSection ReadSection(const BaseContainer& c) {
    RbSection section;
    ReadInt(c, kSectionId, section.id);
    ReadText(c, kSectionTitle, section.title);
    ReadBool(c, kSectionFlag, section.flag);
    ReadBool(c, kSectionNewPage, section.new_page);
    for (const GeData* entry : ListEntries(c, kSectionBlocks)) {
        if (const BaseContainer* block = entry->GetContainer()) section.blocks.push_back(ReadBlock(*block));
    }
    return section;
}

// Sections and blocks each get unique ids above 0; the next id ends above every one of them.
void MakeIdsUnique(RbReport& report, Int32 stored_next_id) {
    std::vector<Int32*> sections;
    std::vector<Int32*> blocks;
    for (RbSection& section : report.sections) {
        sections.push_back(&section.id);
        for (RbBlock& block : section.blocks) blocks.push_back(&block.id);
    }
    Int32 largest = 0;
    for (const Int32* id : sections) largest = std::max(largest, *id);
    for (const Int32* id : blocks) largest = std::max(largest, *id);
    const bool renumber_all = largest > kLargestKeptId;
    Int32 next = renumber_all ? 1 : largest + 1;
    if (!renumber_all && stored_next_id > next && stored_next_id <= kLargestKeptId) next = stored_next_id;
    for (std::vector<Int32*>* ids : {&sections, &blocks}) {
        std::set<Int32> used;
        // Ids already taken keep their first holder; later holders, and ids of 0 or less, get new ones.
        std::vector<Int32*> fresh;
        for (Int32* id : *ids) {
            if (!renumber_all && *id > 0 && used.insert(*id).second) continue;
            fresh.push_back(id);
        }
        for (Int32* id : fresh) *id = next++;
    }
    report.next_id = next;
}

}  // namespace

bool RbLoadReport(BaseDocument* document, RbReport& report) {
    const BaseContainer* data = document ? document->GetDataInstance() : nullptr;
    const GeData* stored = data ? Entry(*data, kInstallationReportId, DataType::Container) : nullptr;
    const BaseContainer* c = stored ? stored->GetContainer() : nullptr;
    if (!c) return false;
    Int32 version = 0;
    ReadInt(*c, kStoreVersion, version);
    if (version <= 0) return false;

    RbReport loaded;
    Int32 next_id = 1;
    ReadInt(*c, kStoreNextId, next_id);
    ReadBool(*c, kStoreHeaderShown, loaded.header_shown);
    RbReportHeader& h = loaded.header;
    std::string* const header[6] = {&h.title, &h.venue, &h.client, &h.dates, &h.version, &h.summary};
    for (Int32 i = 0; i < 6; ++i) ReadText(*c, kStoreTitle + i, *header[i]);
    for (const GeData* entry : ListEntries(*c, kStoreSections)) {
        if (const BaseContainer* section = entry->GetContainer())
            loaded.sections.push_back(ReadSection(*section));
    }
    MakeIdsUnique(loaded, next_id);
    report = std::move(loaded);
    return true;
}

void RbSaveReport(BaseDocument* document, const RbReport& report) {
    BaseContainer* data = document ? document->GetDataInstance() : nullptr;
    if (!data) return;
    data->SetContainer(kInstallationReportId, WriteReport(report));
    document->SetChanged();
}

}  // namespace cinema
