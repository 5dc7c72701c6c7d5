// The configuration panel's values without a dialog: loading a projector's container, gathering typed
// values, counting and listing differences, applying, and reading typed text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/container.h"
#include "projector/record/projector_params.h"
#include "ui/manager/config_fields.h"
#include "ui/manager/config_values.h"

namespace cinema {
namespace {

// A custom projector as a new object stores it: everything the sheet reads at a plain value.
BaseContainer CustomProjector() {
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, 1);
    // Mask 7 is 1 + 2 + 4, the bits of the ids 1020, 1021 and 1022, so the custom fields start
    // hidden. A test that needs a field's eye open has to store another mask, as the dump test
    // does with 0.
    bc.SetInt32(kCustomSections, 7);
    bc.SetInt32(kCustomMatrixWidth, 1920);
    bc.SetInt32(kCustomMatrixHeight, 1080);
    bc.SetFloat(kCustomBodyWidth, 42.0);
    bc.SetFloat(kCustomShiftUp, 0.6);
    return bc;
}

// What the gadgets would show right after loading: the pending values themselves.
ConfigValueMaps ShownAsLoaded(const ConfigValueMaps& pending) {
    // A copy, so that a test can type into one gadget without touching the pending values, which
    // the next case starts from again.
    ConfigValueMaps shown = pending;
    return shown;
}

// Ties down which mask bit belongs to an id, with 0 for an id the mask does not carry (1023, 1328,
// 1332), and what an absent mask means. A moved bit would make masks already stored in projectors
// show other fields.
TEST(ConfigVisibility, MaskBitsFollowTheIdsAndZeroLoadsAsAllShown) {
    struct Case {
        Int32 id;
        Int32 bit;
    };
    const std::vector<Case> cases = {{1020, 1},  {1021, 2},       {1022, 4}, {1023, 0}, {1301, 16},
                                     {1302, 32}, {1322, 1 << 25}, {1328, 0}, {1332, 0}};
    for (const Case& c : cases) {
        // Without this flag an id missing from VisibilityIds() would pass, because the inner loop
        // would then make no check at all.
        bool found = false;
        for (const VisibilityIdBit& v : VisibilityIds()) {
            if (v.id != c.id) continue;
            found = true;
            EXPECT_EQ(v.bit, c.bit) << c.id;
        }
        EXPECT_TRUE(found) << c.id;
    }
    EXPECT_EQ(VisibilityIds().size(), 31u);

    BaseContainer bc;  // 5011 absent: 0
    ConfigValueMaps pending;
    LoadConfigValues(&bc, pending);
    for (const VisibilityIdBit& v : VisibilityIds()) {
        const bool hidden_by_default = v.id == 1331 || v.id == 1332;
        EXPECT_EQ(IsShown(pending, v.id), !hidden_by_default) << v.id;
    }
    // Bits 0 to 25 together are 2^26 - 1 = 67108863; bit 3, worth 8, is not set, which leaves
    // 67108855. Applying writes this mask in place of the absent one, so the next load no longer
    // leans on the rule for 0.
    EXPECT_EQ(VisibilityMask(pending), 67108855);
    BaseContainer written;
    ApplyConfigValues(pending, false, written);
    EXPECT_EQ(written.GetInt32(kCustomSections), 67108855);
}

TEST(ConfigVisibility, GroupsListTheirMembers) {
    const struct {
        Int32 group;
        std::size_t members;
        Int32 first;
    } cases[] = {{2001, 3, 1301}, {2002, 3, 1304}, {2003, 16, 1307}, {2004, 5, 1318}};
    // Sixteen ids counted on from 1307 would reach 1322 and run past 1318, the first of group
    // 2004. The first member and the count therefore do not describe a group; membership has to
    // come from the list.
    for (const auto& c : cases) {
        const VisibilityGroup* g = FindVisibilityGroup(c.group);
        ASSERT_NE(g, nullptr) << c.group;
        EXPECT_EQ(g->members.size(), c.members) << c.group;
        EXPECT_EQ(g->members.front(), c.first) << c.group;
    }
    EXPECT_EQ(FindVisibilityGroup(2020), nullptr);
}

TEST(ConfigLoad, StoredZerosTakeDefaultsAndShiftsReadAsFractions) {
    BaseContainer bc = CustomProjector();
    // A size of 0 stands for one that is not set: the body width loads as 30 and the matrix width
    // as 1920. Shifts follow another rule: 25 is read as a percentage and becomes 25 / 100 = 0.25,
    // -1 is raised to 0, and 0.4 is already a fraction and stays.
    bc.SetFloat(kCustomBodyWidth, 0.0);
    bc.SetFloat(kCustomShiftUp, 25.0);
    bc.SetFloat(kCustomShiftDown, -1.0);
    bc.SetFloat(kCustomShiftLeft, 0.4);
    bc.SetInt32(kCustomMatrixWidth, 0);
    ConfigValueMaps pending;
    LoadConfigValues(&bc, pending);
    EXPECT_EQ(IntValue(pending, kConfigTypeCombo), 1);
    EXPECT_DOUBLE_EQ(FloatValue(pending, 1112), 30.0);
    EXPECT_DOUBLE_EQ(FloatValue(pending, 1136), 0.25);
    EXPECT_DOUBLE_EQ(FloatValue(pending, 1137), 0.0);
    EXPECT_DOUBLE_EQ(FloatValue(pending, 1138), 0.4);
    EXPECT_EQ(IntValue(pending, 1121), 1920);
    // Mask 7: the three tab bits shown, every custom field hidden.
    EXPECT_TRUE(IsShown(pending, 1022));
    EXPECT_FALSE(IsShown(pending, 1301));
}

// The older flag counts while the stored choice is 0: with it set, 0 loads as 1, but 1007 stays
// 1007. The enable switch follows the frame that results, true for 1 and false for 0 and 1007.
TEST(ConfigLoad, TheOlderFrameFlagReadsAsTheCustomFrame) {
    const struct {
        Int32 stored;
        bool legacy;
        Int32 frame;
        bool enabled;
    } cases[] = {{0, true, 1, true}, {0, false, 0, false}, {1, false, 1, true}, {1007, true, 1007, false}};
    for (const auto& c : cases) {
        BaseContainer bc;
        bc.SetInt32(kFrameChoice, c.stored);
        bc.SetBool(kLegacyCustomFrame, c.legacy);
        ConfigValueMaps pending;
        LoadConfigValues(&bc, pending);
        EXPECT_EQ(IntValue(pending, kConfigFrameCombo), c.frame) << c.stored;
        EXPECT_EQ(BoolValue(pending, kConfigEnableFrame), c.enabled) << c.stored;
    }
}

TEST(ConfigLoad, NoContainerSetsOnlyTheTypeAndAnOtherTypeReadsAsDatabase) {
    ConfigValueMaps pending;
    // A stored 0 would load here as 1920, so finding 3840 afterwards shows that the null container
    // left the field alone.
    pending.ints[1121] = 3840;
    LoadConfigValues(nullptr, pending);
    EXPECT_EQ(IntValue(pending, kConfigTypeCombo), 0);
    EXPECT_EQ(IntValue(pending, 1121), 3840);
    BaseContainer bc;
    bc.SetInt32(kProjectorKind, 7);
    LoadConfigValues(&bc, pending);
    EXPECT_EQ(IntValue(pending, kConfigTypeCombo), 0);
}

// A typed shift is converted, a field missing from the shown values keeps its pending value (1112
// stays 44), one missing from both is filled with its default (1113 becomes 20), and a row that
// does not apply to the lens type gets no entry, whatever was typed.
TEST(ConfigGather, TypedShiftsAreConvertedAndUnreadableGadgetsKeepTheirValue) {
    ConfigValueMaps pending;
    pending.floats[1112] = 44.0;
    ConfigValueMaps shown;
    shown.floats[1136] = 25.0;
    shown.floats[1137] = -1.0;
    shown.floats[1143] = 99.0;  // L2 does not apply to the straight lens
    GatherConfigValues(shown, true, 0, pending);
    // at() reads the map entry itself and throws when there is none, so a value that gathering did
    // not store cannot pass as a default supplied on reading.
    EXPECT_DOUBLE_EQ(pending.floats.at(1136), 0.25);
    EXPECT_DOUBLE_EQ(pending.floats.at(1137), 0.0);
    EXPECT_DOUBLE_EQ(pending.floats.at(1112), 44.0);
    EXPECT_DOUBLE_EQ(pending.floats.at(1113), 20.0);
    EXPECT_EQ(pending.floats.count(1143), 0u);
}

TEST(ConfigCount, ChangesCountOncePerFieldAndTinyMovesDoNot) {
    BaseContainer bc = CustomProjector();
    ConfigValueMaps pending;
    LoadConfigValues(&bc, pending);
    const ConfigValueMaps baseline = pending;
    struct Case {
        const char* what;
        Int32 gadget;
        double value;
        Int32 count;
    };
    // The stored width is 42 and a change counts above 1e-6: 42.0000005 is off by 5e-7 and does
    // not count, 42.00001 is off by 1e-5 and does. A typed shift is converted before it is
    // compared, so 60 becomes 0.6 and equals the stored value.
    const std::vector<Case> cases = {
        {"width moved", 1112, 43.0, 1},
        {"width typed back", 1112, 42.0, 0},
        {"width moved by less than 1e-6", 1112, 42.0000005, 0},
        {"width moved by 1e-5, more than 1e-6", 1112, 42.00001, 1},
        {"shift typed as a percentage of the same value", 1136, 60.0, 0},
        {"resolution", 1121, 3840, 1},
    };
    for (const Case& c : cases) {
        ConfigValueMaps shown = ShownAsLoaded(pending);
        // The values are kept in one map per type, so the resolution has to go into ints; the
        // table holds it as a double to share one column with the widths.
        if (c.gadget == 1121) {
            shown.ints[c.gadget] = static_cast<Int32>(c.value);
        } else {
            shown.floats[c.gadget] = c.value;
        }
        EXPECT_EQ(CountConfigChanges(pending, shown, baseline, true, 0), c.count) << c.what;
    }
    // A gadget that cannot be read counts as unchanged.
    EXPECT_EQ(CountConfigChanges(pending, ConfigValueMaps{}, baseline, true, 0), 0);
    // The type switched counts once.
    ConfigValueMaps switched = ShownAsLoaded(pending);
    // The fields of the sheet still equal the baseline, so the whole count comes from the type.
    switched.ints[kConfigTypeCombo] = 0;
    EXPECT_EQ(CountConfigChanges(pending, switched, baseline, true, 0), 1);
}

TEST(ConfigCount, HidingEveryTabCountsFourAndTheModelCounts) {
    BaseContainer bc;
    bc.SetInt32(kProjectorModel, 13);
    ConfigValueMaps pending;
    LoadConfigValues(&bc, pending);
    const ConfigValueMaps baseline = pending;
    // An eye is changed in the pending values themselves and not in a gadget, so the difference is
    // pending against baseline. 1023 counts as well although it has no bit in the mask; comparing
    // masks would find three changes.
    for (const Int32 id : {1020, 1021, 1022, 1023}) pending.bools[id] = false;
    EXPECT_EQ(CountConfigChanges(pending, ShownAsLoaded(pending), baseline, false, 0), 4);
    pending.ints[kConfigModel] = 14;
    EXPECT_EQ(CountConfigChanges(pending, ShownAsLoaded(pending), baseline, false, 0), 5);
}

TEST(ConfigDump, ListsTheClosedEyeAndTheChangedResolution) {
    BaseContainer bc = CustomProjector();
    // With the mask of 7 from CustomProjector the field 1304 would load hidden, and closing its
    // eye would be no change; 0 loads it as shown.
    bc.SetInt32(kCustomSections, 0);
    ConfigValueMaps pending;
    LoadConfigValues(&bc, pending);
    const ConfigValueMaps baseline = pending;
    pending.bools[1304] = false;
    ConfigValueMaps shown = ShownAsLoaded(pending);
    shown.ints[1121] = 3840;
    EXPECT_EQ(DumpConfigChanges(pending, shown, baseline, true, 0),
              "[QZ] pending: eye:1304 int:1121[1920|3840]");
    // The entries do not follow the order of the edits: the type comes first, then the eye, then
    // the fields, where 1112 precedes 1121 though it was typed later. Brackets hold the baseline
    // value and then the shown one, floats with six decimals.
    shown.floats[1112] = 40.5;
    shown.ints[kConfigTypeCombo] = 0;
    EXPECT_EQ(DumpConfigChanges(pending, shown, baseline, true, 0),
              "[QZ] pending: TYPE eye:1304 flt:1112[42.000000|40.500000] int:1121[1920|3840]");
}

// A projector that turns custom loses its lens preview option; one that was custom already keeps
// it. The older frame flag starts as true and has to be cleared in both cases: left set, a frame
// choice of 0 would load back as 1.
TEST(ConfigApply, CustomValuesFrameAndDisplayOption) {
    struct Case {
        const char* what;
        Int32 previous_type;
        bool enable_frame;
        bool option_after;
        Int32 frame_after;
    };
    const std::vector<Case> cases = {
        {"database projector turned custom, frame on", 0, true, false, 1},
        {"custom projector, frame off", 1, false, true, 0},
    };
    for (const Case& c : cases) {
        BaseContainer bc;
        bc.SetInt32(kProjectorKind, c.previous_type);
        bc.SetBool(kShowLensPreview, true);
        bc.SetBool(kLegacyCustomFrame, true);
        ConfigValueMaps pending;
        pending.ints[kConfigTypeCombo] = 1;
        pending.bools[kConfigEnableFrame] = c.enable_frame;
        pending.floats[1136] = 40.0;  // a percentage left in the pending values
        // Body width and matrix width are not in the pending values, so applying writes their
        // defaults, 30 and 1920. The shift still held as 40 is written as 40 / 100 = 0.4.
        ApplyConfigValues(pending, true, bc);
        EXPECT_EQ(bc.GetInt32(kProjectorKind), 1) << c.what;
        EXPECT_EQ(bc.GetBool(kShowLensPreview), c.option_after) << c.what;
        EXPECT_EQ(bc.GetInt32(kFrameChoice), c.frame_after) << c.what;
        EXPECT_FALSE(bc.GetBool(kLegacyCustomFrame)) << c.what;
        EXPECT_DOUBLE_EQ(bc.GetFloat(kCustomShiftUp), 0.4) << c.what;
        EXPECT_DOUBLE_EQ(bc.GetFloat(kCustomBodyWidth), 30.0) << c.what;
        EXPECT_EQ(bc.GetInt32(kCustomMatrixWidth), 1920) << c.what;
    }
}

// The pending values name neither brand nor model at first, which reads as 0, none picked, so the
// stored 2 and 13 survive. The hand accessory is not kept in this way: applying resets it to 0
// even here.
TEST(ConfigApply, ABrandOrModelOfZeroIsNotWritten) {
    BaseContainer bc;
    bc.SetInt32(kProjectorBrand, 2);
    bc.SetInt32(kProjectorModel, 13);
    bc.SetInt32(kHandAccessory, 1055);
    ConfigValueMaps pending;
    pending.ints[kConfigFrameCombo] = 1;
    ApplyConfigValues(pending, false, bc);
    EXPECT_EQ(bc.GetInt32(kProjectorBrand), 2);
    EXPECT_EQ(bc.GetInt32(kProjectorModel), 13);
    EXPECT_EQ(bc.GetInt32(kFrameChoice), 1);
    EXPECT_EQ(bc.GetInt32(kHandAccessory), 0);
    pending.ints[kConfigBrandCombo] = 3;
    pending.ints[kConfigModel] = 21;
    pending.bools[1023] = false;
    pending.bools[1331] = true;
    ApplyConfigValues(pending, false, bc);
    EXPECT_EQ(bc.GetInt32(kProjectorBrand), 3);
    EXPECT_EQ(bc.GetInt32(kProjectorModel), 21);
    // Asking with true as the fallback makes sure that the false was really stored: a missing key
    // would answer true.
    EXPECT_FALSE(bc.GetBool(kShowInfoSheet, true));
    EXPECT_TRUE(bc.GetBool(kShowCentreX));
    EXPECT_TRUE(bc.GetBool(kShowLensL2));
}

// 1e999 overflows a double and counts as not a number, while 2e18 is a valid double beyond the
// float field's limit of 1e18 and is out of range. 3e9 is whole but above 2147483647, the largest
// 32-bit integer. Hexadecimal and nan, which strtod would accept, are refused too.
TEST(ConfigFieldText, RefusesWhatTheFieldCannotHold) {
    const ConfigFieldSpec* width = FindConfigField(1112);
    const ConfigFieldSpec* resolution = FindConfigField(1121);
    ASSERT_NE(width, nullptr);
    ASSERT_NE(resolution, nullptr);
    struct Case {
        const ConfigFieldSpec* row;
        const char* label;
        const char* text;
        bool taken;
        double value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {width, "Width (cm)", "abc", false, 0, "Width (cm): \"abc\" is not a number"},
        {width, "Width (cm)", "", false, 0, "Width (cm): \"\" is not a number"},
        {width, "Width (cm)", "nan", false, 0, "Width (cm): \"nan\" is not a number"},
        {width, "Width (cm)", "1e999", false, 0, "Width (cm): \"1e999\" is not a number"},
        {width, "Width (cm)", "0x10", false, 0, "Width (cm): \"0x10\" is not a number"},
        {width, "Width (cm)", "2e18", false, 0, "Width (cm): \"2e18\" is out of range"},
        {width, "Width (cm)", "12,5", true, 12.5, ""},
        {width, "Width (cm)", " -3.25 ", true, -3.25, ""},
        {resolution, "Resolution H (px)", "1920.5", false, 0,
         "Resolution H (px): \"1920.5\" is not a whole number"},
        {resolution, "Resolution H (px)", "3e9", false, 0, "Resolution H (px): \"3e9\" is out of range"},
        {resolution, "Resolution H (px)", "3840", true, 3840, ""},
    };
    for (const Case& c : cases) {
        // No case expects -1, so a text that is taken without its value being written fails the
        // comparison below.
        double value = -1;
        std::string message;
        EXPECT_EQ(ReadConfigFieldText(*c.row, c.label, c.text, value, message), c.taken) << c.text;
        if (c.taken) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(message, c.message) << c.text;
        }
    }
}

// The columns are the lens types 0, 1 and 2. The model has a row in the table but applies to none
// of the three, so finding a row does not mean that the sheet uses it.
TEST(ConfigFieldTable, RowsApplyByLensTypeAndL1IsRelabelled) {
    const struct {
        Int32 gadget;
        bool straight, bent90, bent180;
    } cases[] = {{1143, false, true, true},
                 {1144, false, false, true},
                 {1145, false, true, true},
                 {1133, true, true, true},
                 {kConfigModel, false, false, false}};
    for (const auto& c : cases) {
        const ConfigFieldSpec* row = FindConfigField(c.gadget);
        ASSERT_NE(row, nullptr) << c.gadget;
        EXPECT_EQ(RowApplies(*row, 0), c.straight) << c.gadget;
        EXPECT_EQ(RowApplies(*row, 1), c.bent90) << c.gadget;
        EXPECT_EQ(RowApplies(*row, 2), c.bent180) << c.gadget;
    }
    EXPECT_EQ(ConfigFieldLabel(1133, 0), "Protrusion (cm)");
    EXPECT_EQ(ConfigFieldLabel(1133, 2), "L1 (cm)");
    // Both counts have to be raised along with a new row.
    EXPECT_EQ(CustomFieldTable().size(), 27u);
    EXPECT_EQ(ConfigSheetRows().size(), 27u);
}

}  // namespace
}  // namespace cinema
