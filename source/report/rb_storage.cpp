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
// The largest id a load keeps: a report whose ids would pass it is numbered anew, so that new ids have room.
constexpr Int32 kLargestKeptId = 1 << 30;

// The entries of a block, a section's own entries and the report's own entries, listed once for writing
// and reading alike: `fields` is a Writer or a Reader.
template <typename Block, typename Fields>
void BlockFields(Block& block, Fields& fields) {
    fields.Int(kBlockId, block.id);
    fields.Int(kBlockKind, block.kind);
    fields.Text(kBlockText, block.text);
    fields.Text(kBlockCaption, block.caption);
    fields.Int(kBlockQuality, block.quality);
    fields.Int(kBlockAspect, block.aspect);
    fields.Int(kBlockLayout, block.frame_layout);
    fields.Texts(kBlockSources, block.frame_sources);
    fields.Bits(kBlockPatternBits, block.pattern_bits);
    fields.Bits(kBlockSoloBits, block.solo_bits);
    fields.Int(kBlockPerRow, block.frames_per_row);
    fields.Bool(kBlockPatternOnAll, block.pattern_on_all);
    fields.Bool(kBlockSoloOnAll, block.solo_on_all);
    fields.Int(kBlockTableKind, block.table_kind);
    fields.Bool(kBlockExpandStacks, block.expand_stacks);
    fields.Bool(kBlockFlagOutOfRange, block.flag_out_of_range);
}

template <typename Section, typename Fields>
void SectionFields(Section& section, Fields& fields) {
    fields.Int(kSectionId, section.id);
    fields.Text(kSectionTitle, section.title);
    fields.Bool(kSectionFlag, section.flag);
    fields.Bool(kSectionNewPage, section.new_page);
}

template <typename Report, typename Fields>
void ReportFields(Report& report, Fields& fields) {
    fields.Bool(kStoreHeaderShown, report.header_shown);
    auto& h = report.header;
    fields.Text(kStoreTitle, h.title);
    fields.Text(kStoreTitle + 1, h.venue);
    fields.Text(kStoreTitle + 2, h.client);
    fields.Text(kStoreTitle + 3, h.dates);
    fields.Text(kStoreTitle + 4, h.version);
    fields.Text(kStoreTitle + 5, h.summary);
}

// ---- writing ----

struct Writer {
    BaseContainer& c;

    void Int(Int32 id, Int32 value) { c.SetInt32(id, value); }
    void Bool(Int32 id, bool value) { c.SetBool(id, value); }
    void Text(Int32 id, const std::string& value) { c.SetString(id, String(value)); }
    void Texts(Int32 id, const std::vector<std::string>& texts) {
        BaseContainer list;
        for (std::size_t i = 0; i < texts.size(); ++i)
            list.SetString(static_cast<Int32>(i), String(texts[i]));
        c.SetContainer(id, list);
    }
    void Bits(Int32 id, const std::vector<bool>& bits) {
        BaseContainer list;
        for (std::size_t i = 0; i < bits.size(); ++i) list.SetBool(static_cast<Int32>(i), bits[i]);
        c.SetContainer(id, list);
    }
};

BaseContainer WriteReport(const RbReport& report) {
    BaseContainer c(kInstallationReportId);
    Writer writer{c};
    writer.Int(kStoreVersion, kStorageVersion);
    writer.Int(kStoreNextId, report.next_id);
    ReportFields(report, writer);
    BaseContainer sections;
    for (std::size_t i = 0; i < report.sections.size(); ++i) {
        const RbSection& section = report.sections[i];
        BaseContainer sc;
        Writer section_writer{sc};
        SectionFields(section, section_writer);
        BaseContainer blocks;
        for (std::size_t k = 0; k < section.blocks.size(); ++k) {
            BaseContainer bc;
            Writer block_writer{bc};
            BlockFields(section.blocks[k], block_writer);
            blocks.SetContainer(static_cast<Int32>(k), bc);
        }
        sc.SetContainer(kSectionBlocks, blocks);
        sections.SetContainer(static_cast<Int32>(i), sc);
    }
    c.SetContainer(kStoreSections, sections);
    return c;
}

// ---- reading ----

const GeData* Entry(const BaseContainer& c, Int32 id, DataType type) {
    const GeData* data = c.GetDataPointer(id);
    return data && data->GetType() == type ? data : nullptr;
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

// Reads what is there and of the right kind; anything else leaves the value as it was.
struct Reader {
    const BaseContainer& c;

    void Int(Int32 id, Int32& value) const {
        if (const GeData* d = Entry(c, id, DataType::Int32)) value = d->GetInt32();
    }
    void Bool(Int32 id, bool& value) const {
        if (const GeData* d = Entry(c, id, DataType::Int32)) value = d->GetInt32() != 0;
    }
    void Text(Int32 id, std::string& value) const {
        if (const GeData* d = Entry(c, id, DataType::String)) value = d->GetString().Utf8();
    }
    // An entry of the wrong kind keeps its place in the list, so that later frames keep their index.
    void Texts(Int32 id, std::vector<std::string>& texts) const {
        texts.clear();
        for (const GeData* entry : ListEntries(c, id))
            texts.push_back(entry->GetType() == DataType::String ? entry->GetString().Utf8() : std::string());
    }
    void Bits(Int32 id, std::vector<bool>& bits) const {
        bits.clear();
        for (const GeData* entry : ListEntries(c, id))
            bits.push_back(entry->GetType() == DataType::Int32 && entry->GetInt32() != 0);
    }
};

RbSection ReadSection(const BaseContainer& c) {
    RbSection section;
    const Reader reader{c};
    SectionFields(section, reader);
    for (const GeData* entry : ListEntries(c, kSectionBlocks)) {
        const BaseContainer* bc = entry->GetContainer();
        if (!bc) continue;
        RbBlock& block = section.blocks.emplace_back();
        const Reader block_reader{*bc};
        BlockFields(block, block_reader);
    }
    return section;
}

// Sections and blocks each get unique ids above 0 and the next id ends above every one of them: ids already
// taken keep their first holder, later holders and ids of 0 or less get new ones. When that would leave no
// room for new ids, every id is numbered anew from 1. A report loaded once loads unchanged again.
void MakeIdsUnique(RbReport& report, Int32 stored_next_id) {
    std::vector<Int32*> sections;
    std::vector<Int32*> blocks;
    for (RbSection& section : report.sections) {
        sections.push_back(&section.id);
        for (RbBlock& block : section.blocks) blocks.push_back(&block.id);
    }
    Int64 largest = 0;
    for (const std::vector<Int32*>* ids : {&sections, &blocks}) {
        for (const Int32* id : *ids) largest = std::max<Int64>(largest, *id);
    }
    Int64 next = largest + 1;
    if (stored_next_id > next && stored_next_id <= Int64(kLargestKeptId) + 1) next = stored_next_id;
    std::vector<Int32*> fresh;
    for (const std::vector<Int32*>* ids : {&sections, &blocks}) {
        std::set<Int32> used;
        for (Int32* id : *ids) {
            if (*id <= 0 || !used.insert(*id).second) fresh.push_back(id);
        }
    }
    if (next + static_cast<Int64>(fresh.size()) - 1 > kLargestKeptId) {
        fresh = sections;
        fresh.insert(fresh.end(), blocks.begin(), blocks.end());
        next = 1;
    }
    for (Int32* id : fresh) *id = static_cast<Int32>(next++);
    report.next_id = static_cast<Int32>(next);
}

}  // namespace

bool RbLoadReport(BaseDocument* document, RbReport& report) {
    const BaseContainer* data = document ? document->GetDataInstance() : nullptr;
    const GeData* stored = data ? Entry(*data, kInstallationReportId, DataType::Container) : nullptr;
    const BaseContainer* c = stored ? stored->GetContainer() : nullptr;
    if (!c) return false;
    const Reader reader{*c};
    Int32 version = 0;
    reader.Int(kStoreVersion, version);
    if (version <= 0) return false;

    RbReport loaded;
    Int32 next_id = 1;
    reader.Int(kStoreNextId, next_id);
    ReportFields(loaded, reader);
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
