// The tables of the current catalogue layout that the migrations take as given: brands, the lookup tables the
// migrations do not create, projectors, lenses, relations, accessories and their links, PBR materials, 3D models
// and textures. Every statement is CREATE TABLE IF NOT EXISTS, so running it on a catalogue changes nothing.
#pragma once

namespace common_ketra {

extern const char* const kCatalogueTablesSql;

}  // namespace common_ketra
