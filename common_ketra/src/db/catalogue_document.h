// The rows of a JSON catalogue document: an object whose optional keys hold arrays of row objects with
// snake_case keys. The core tables (brands, series, five lookup lists, projectors, lenses, relations) are read
// by the JSON import; the project's own catalogue source also carries accessories, their types, frames, links
// and conflicts, PBR materials, material slots and 3D models, in keys of the same style.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/catalogue_records.h"

namespace common_ketra {

LookupRow ReadLookupRowJson(const nlohmann::json& row, const char* id_key);
SeriesRow ReadSeriesRowJson(const nlohmann::json& row);
ProjectorRecord ReadProjectorJson(const nlohmann::json& row);
LensRecord ReadLensJson(const nlohmann::json& row);
// The keys the JSON import reads; the image circle is left out.
RelationRecord ReadRelationJson(const nlohmann::json& row);
// The same with the image circle of the catalogue source and change lists ("image_circle_polygon": an array
// of {"x", "y"} points, or their stored text).
RelationRecord ReadSourceRelationJson(const nlohmann::json& row);

// Appends the rows of the core tables, in document order; rows that are not objects are skipped. With
// `image_circles` the relations carry their image circles (the catalogue source and change lists).
void ReadCoreCatalogueTables(const nlohmann::json& document, CatalogueTables& tables,
                             bool image_circles = false);
// Appends the rows of the further tables of the project's catalogue source.
void ReadFurtherCatalogueTables(const nlohmann::json& document, CatalogueTables& tables);

// One 3D model document of the source ("models": model_name, file_format, document).
struct CatalogueModelDocument {
    std::string model_name;
    std::string file_format;
    std::string text;
};
std::vector<CatalogueModelDocument> ReadCatalogueModels(const nlohmann::json& document);

}  // namespace common_ketra
