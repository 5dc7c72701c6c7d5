/*
 * Arranges one brand's projectors into the ordered items and groups a menu needs, and answers
 * look-ups on them. Database rows become plain items, which are sorted once; groups then refer to
 * them by index, so the item order must not change afterwards. Models sharing a series form one
 * group and a model without series gets its own. When no model has a series, or a single group
 * would hold everything, the groups stay empty and the catalogue is a flat list.
 */
#include "math/brand_catalogue.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <unordered_map>

#include "db/projector_database.h"

namespace common_ketra {
namespace {

bool IsTrimmed(char c) {
    return c == ' ' || c == '-' || c == '_';
}

// Family short labels: the labels without the prefix and suffix that all families share.
void ShortenFamilyLabels(std::vector<BrandCatalogueGroup>& groups) {
    // These pointers go into the groups vector, so it must not grow or be reordered while this
    // function runs.
    std::vector<BrandCatalogueGroup*> families;
    for (BrandCatalogueGroup& g : groups) {
        if (g.from_series) families.push_back(&g);
    }
    // A single family would share its whole label with itself and leave nothing distinctive.
    if (families.size() < 2) return;
    const std::string& first = families[0]->label;
    size_t prefix = first.size();
    size_t suffix = first.size();
    // Each pass can only shrink the two lengths, so they end as the bytes common to all families.
    // "Pro A Series" and "Pro B Series" give a prefix of 4 and a suffix of 7, leaving "A" and "B".
    for (const BrandCatalogueGroup* g : families) {
        const std::string& label = g->label;
        size_t p = 0;
        while (p < prefix && p < label.size() && label[p] == first[p]) ++p;
        prefix = p;
        size_t s = 0;
        while (s < suffix && s < label.size() && label[label.size() - 1 - s] == first[first.size() - 1 - s])
            ++s;
        suffix = s;
    }
    if (prefix + suffix == 0) return;
    for (const BrandCatalogueGroup* g : families) {
        // Each label needs at least one byte between prefix and suffix. "Pro" and "Pro X" share a
        // prefix of 3, which uses up the first label, so all families keep their full labels.
        if (g->label.size() < prefix + suffix + 1) return;
    }
    for (BrandCatalogueGroup* g : families) {
        size_t begin = prefix;
        size_t end = g->label.size() - suffix;
        while (begin < end && IsTrimmed(g->label[begin])) ++begin;
        while (end > begin && IsTrimmed(g->label[end - 1])) --end;
        // A middle made only of blanks, hyphens and underscores trims to nothing; that family
        // keeps the full label it was given earlier.
        if (end > begin) g->short_label = g->label.substr(begin, end - begin);
    }
}

}  // namespace

int32_t BrandCatalogue::FamilyCount() const {
    return static_cast<int32_t>(std::count_if(groups.begin(), groups.end(),
                                              [](const BrandCatalogueGroup& g) { return g.from_series; }));
}

int32_t BrandCatalogue::GroupOf(int32_t model_id) const {
    if (model_id == 0) return 0;
    // Skips "All", which holds every model and would otherwise always match first.
    for (size_t g = has_all ? 1 : 0; g < groups.size(); ++g) {
        for (const int32_t index : groups[g].items) {
            if (index >= 0 && static_cast<size_t>(index) < items.size() && items[index].ref == model_id) {
                return static_cast<int32_t>(g);
            }
        }
    }
    return 0;
}

std::vector<int32_t> BrandCatalogue::GroupOfEachItem() const {
    // The first group holding each model id: groups and their items in order, the first entry kept.
    std::unordered_map<int32_t, int32_t> first_group;
    for (size_t g = has_all ? 1 : 0; g < groups.size(); ++g) {
        for (const int32_t index : groups[g].items) {
            if (index >= 0 && static_cast<size_t>(index) < items.size())
                first_group.try_emplace(items[index].ref, static_cast<int32_t>(g));
        }
    }
    std::vector<int32_t> result;
    result.reserve(items.size());
    for (const BrandCatalogueItem& item : items) {
        // Id 0 maps to group 0 without a search, matching the early return in GroupOf.
        const auto found = item.ref == 0 ? first_group.end() : first_group.find(item.ref);
        result.push_back(found == first_group.end() ? 0 : found->second);
    }
    return result;
}

std::vector<int32_t> BrandCatalogue::ItemsOfGroup(int32_t group_index) const {
    if (!groups.empty() && group_index >= 0 && static_cast<size_t>(group_index) < groups.size()) {
        return groups[group_index].items;
    }
    std::vector<int32_t> all(items.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

int32_t BrandCatalogue::FirstModel() const {
    for (const BrandCatalogueGroup& g : groups) {
        // With an "All" group in front, this picks item 0, the model with the most lumens.
        if (!g.items.empty() && g.items[0] >= 0 && static_cast<size_t>(g.items[0]) < items.size()) {
            return items[g.items[0]].ref;
        }
    }
    return items.empty() ? 0 : items[0].ref;
}

void BrandCatalogue::Clear() {
    // Swapping with an empty temporary releases the memory, whereas clear() would keep the
    // capacity.
    std::vector<BrandCatalogueItem>().swap(items);
    std::vector<BrandCatalogueGroup>().swap(groups);
}

BrandCatalogue BuildBrandCatalogue(std::vector<BrandCatalogueItem> items) {
    BrandCatalogue catalogue;
    try {
        catalogue.items = std::move(items);
        // Groups collect their indexes in ascending order below, so this one sort also orders the
        // models inside each group. Items equal in lumens and name keep their input order.
        std::stable_sort(catalogue.items.begin(), catalogue.items.end(),
                         [](const BrandCatalogueItem& a, const BrandCatalogueItem& b) {
                             if (a.lumens != b.lumens) return a.lumens > b.lumens;
                             return a.name < b.name;
                         });
        const bool any_series = std::any_of(catalogue.items.begin(), catalogue.items.end(),
                                            [](const BrandCatalogueItem& i) { return !i.series.empty(); });
        if (!any_series) return catalogue;

        std::vector<BrandCatalogueGroup>& groups = catalogue.groups;
        // Each series' group by its label: one look-up per item, however many series there are.
        std::unordered_map<std::string_view, size_t> series_groups;
        for (size_t i = 0; i < catalogue.items.size(); ++i) {
            const BrandCatalogueItem& item = catalogue.items[i];
            // An index equal to the group count means "create a new group". A series seen for the
            // first time is entered with that same value; an empty series never enters the map, so
            // each such model gets a group of its own. The map's keys view the series strings
            // inside the items, which must stay in place while it is in use.
            size_t at = groups.size();
            if (!item.series.empty())
                at = series_groups.try_emplace(item.series, groups.size()).first->second;
            if (at == groups.size()) {
                groups.push_back({});
                groups.back().from_series = !item.series.empty();
                groups.back().label = groups.back().from_series ? item.series : item.name;
            }
            BrandCatalogueGroup* group = &groups[at];
            group->items.push_back(static_cast<int32_t>(i));
            group->lumens = std::max(group->lumens, item.lumens);
        }
        // Single models come before families, then brighter groups first, then by label. The
        // indexes held in series_groups no longer fit after this sort and must not be used again.
        std::stable_sort(groups.begin(), groups.end(),
                         [](const BrandCatalogueGroup& a, const BrandCatalogueGroup& b) {
                             if (a.from_series != b.from_series) return !a.from_series;
                             if (a.lumens != b.lumens) return a.lumens > b.lumens;
                             return a.label < b.label;
                         });
        // One group holding every model would only repeat the list, so the catalogue falls back to
        // the flat form, with has_all still false.
        if (groups.size() == 1 && groups[0].items.size() == catalogue.items.size()) {
            groups.clear();
            return catalogue;
        }
        BrandCatalogueGroup all;
        all.label = "All";
        all.items.resize(catalogue.items.size());
        std::iota(all.items.begin(), all.items.end(), 0);
        groups.insert(groups.begin(), std::move(all));
        catalogue.has_all = true;
        // Sets the default first, since the shortening overwrites only families and may leave
        // early without changing any.
        for (BrandCatalogueGroup& g : groups) g.short_label = g.label;
        ShortenFamilyLabels(groups);
    } catch (...) {
        catalogue.Clear();
        throw;
    }
    return catalogue;
}

BrandCatalogue BuildBrandCatalogueFromDatabase(const ProjectorDatabase& database, int32_t brand_id) {
    std::vector<BrandCatalogueItem> items;
    if (brand_id > 0) {
        for (const ProjectorRecord& p : database.Projectors()) {
            if (p.IdBrand != brand_id) continue;
            BrandCatalogueItem item;
            item.ref = p.IdProjector;
            item.name = !p.Label.empty() ? p.Label : !p.Ref.empty() ? p.Ref : std::string("Projector");
            // A negative or NaN figure counts as absent: ISO -1 with ANSI 5000 gives 5000, while
            // an ISO value of 0 is used as it is. This also keeps NaN out of the sort, whose
            // comparison needs a consistent order.
            item.lumens = p.LumensNormalISO >= 0.0    ? p.LumensNormalISO
                          : p.LumensNormalANSI >= 0.0 ? p.LumensNormalANSI
                                                      : 0.0;
            if (p.IdSerie > 0) {
                // A series id without a row leaves the text empty, so the model is listed as a
                // single one.
                if (const SeriesRow* series = database.FindSeries(p.IdSerie)) item.series = series->Label;
            }
            items.push_back(std::move(item));
        }
    }
    return BuildBrandCatalogue(std::move(items));
}

}  // namespace common_ketra
