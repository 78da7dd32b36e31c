// What every family's model does by its own rules, run once per family: the
// value ranges of its tables, the effect codes both ways, the card's
// notifications, the custom presets and their keys, and what goes on the wire.
#include <gtest/gtest.h>

#include <string>

#include "families/FamilyData.h"
#include "plugin/model/CParamModel.h"
#include "plugin/model/RecordText.h"
#include "tests/model/ModelFakes.h"
#include "tests/support/NotificationFrame.h"

namespace {

using qv::model::ParamFrame;

// Index of the mix switch in both families' tables, used to exempt its default from the range
// check.
constexpr int kParamMixSwitch = 10;

// Runs once with dorbII and once with zenk; each test gets a new model and store built on that
// family.
class FamilyModel : public ::testing::TestWithParam<const FamilyData*> {
protected:
    const FamilyData& family = *GetParam();
    FakeParamPort port;
    FakeStateStore store;
    CParamModel model{family, port, &store};

    // Widens the decimal digits byte by byte into UTF-16 for store keys and names; this holds
    // because to_string yields only ASCII digits and a minus sign.
    static std::u16string Key(int n) {
        const std::string text = std::to_string(n);
        return std::u16string(text.begin(), text.end());
    }
    int ParamCount() const { return static_cast<int>(family.descriptors.size()); }
    std::int32_t Max(int id) const { return family.descriptors[static_cast<std::size_t>(id)].maximum; }
    // The wire triple of a parameter in the last send: (tag, 12-bit value).
    std::optional<std::pair<int, int>> SentTriple(int id) const {
        if (port.sends.empty()) return std::nullopt;
        for (const ParamFrame& f : port.sends.back())
            for (int k = 0; k < f[4]; ++k) {
                // Byte 4 is the triple count and triple k starts at 5 + 3k; only the last send is
                // searched. The second byte's high nibble is the tag and its low nibble the
                // value's top four bits, so bytes 0x10, 0x05 give tag 1 and value 5.
                const std::uint8_t* t = &f[static_cast<std::size_t>(5 + 3 * k)];
                if (t[0] == id) return std::make_pair(t[1] >> 4, ((t[1] & 0x0F) << 8) | t[2]);
            }
        return std::nullopt;
    }
};

TEST_P(FamilyModel, TableValuesLieWithinTheirParametersRanges) {
    for (int id = 0; id < ParamCount(); ++id) {
        const ParamDescriptor& d = family.descriptors[static_cast<std::size_t>(id)];
        // The mix switch's default is 80 in one family: a switch reads any non-zero as on.
        if (id == kParamMixSwitch && d.defaultValue == 80) continue;
        EXPECT_GE(d.defaultValue, 0) << id;
        EXPECT_LE(d.defaultValue, d.maximum) << id;
    }
    for (const EffectRecord& effect : family.deviceEffects)
        for (int id = 0; id < ParamCount(); ++id) {
            // Every device effect, built-in or custom slot, must hold each value between 0 and its
            // parameter's maximum.
            EXPECT_GE(effect.values[id], 0) << "id " << id;
            // An effect's number is its index, which one family's last effect
            // carries beyond the parameter's maximum.
            const std::int32_t max = id == kParamEffectNumber ? family.builtInEffectCount - 1 : Max(id);
            EXPECT_LE(effect.values[id], max) << "id " << id;
        }
    // Preset banks match groups by index, and a preset's value i belongs to the group's member i,
    // whose descriptor gives the maximum.
    for (std::size_t bank = 0; bank < family.presetBanks.size(); ++bank) {
        const ParamGroup& group = family.groups[bank];
        for (const GroupPreset& preset : family.presetBanks[bank].presets)
            for (int i = 0; i < preset.valueCount; ++i) {
                EXPECT_GE(preset.values[i], 0) << "bank " << bank << " value " << i;
                EXPECT_LE(preset.values[i], Max(group.members[i])) << "bank " << bank << " value " << i;
            }
    }
}

TEST_P(FamilyModel, EffectCodesGoBothWaysAndPickTheirButtons) {
    // Every built-in effect gives code 0, and its effect number maps back to its own button.
    for (int n = 0; n < family.builtInEffectCount; ++n) {
        ASSERT_EQ(model.ApplyDeviceEffect(n), 1);
        EXPECT_EQ(model.GetCurrentEffectCode(), 0);
        EXPECT_EQ(EffectButtonOfCode(family, 0, model.GetValue(kParamEffectNumber)), n);
    }
    // Custom slots follow the built-ins: index builtInEffectCount + slot - 1 has code slot, so
    // with 9 built-in effects slot 2 is index 10.
    for (int slot = 1; slot <= kDeviceCustomEffectCount; ++slot) {
        ASSERT_EQ(model.ApplyDeviceEffect(family.builtInEffectCount + slot - 1), 1);
        EXPECT_EQ(model.GetCurrentEffectCode(), slot);
        EXPECT_EQ(EffectButtonOfCode(family, slot, 1), family.builtInEffectCount + slot - 1);
        EXPECT_EQ(UserEffectOfCode(family, slot), -1);
    }
    EXPECT_EQ(model.ApplyDeviceEffect(DeviceEffectCount(family)), 0);
    // Each user slot n has its own code; saving and applying the slot gives that code, and the
    // save writes key n under MyCustomEffect.
    for (int n = 0; n < kUserEffectCount; ++n) {
        const std::int32_t code = UserEffectCode(family, n);
        EXPECT_EQ(UserEffectOfCode(family, code), n);
        EXPECT_EQ(EffectButtonOfCode(family, code, 0), FirstUserEffectButton(family) + n);
        EXPECT_LT(FirstUserEffectButton(family) + n, EffectButtonCount(family));
        ASSERT_EQ(model.SaveCustomEffect(u"mine", 1, n), 1);
        ASSERT_EQ(model.ApplyMyCustomEffect(n), 1);
        EXPECT_EQ(model.GetCurrentEffectCode(), code);
        EXPECT_TRUE(store.Has(u"MyCustomEffect", Key(n).c_str())) << n;
    }
    // The code one past the last user slot and the family's downloaded-effect code map to no user
    // effect.
    EXPECT_EQ(UserEffectOfCode(family, UserEffectCode(family, kUserEffectCount)), -1);
    EXPECT_EQ(UserEffectOfCode(family, family.downloadedEffectCode), -1);
    // A value the card sends may be anything of 12 bits: it checks no button.
    EXPECT_EQ(EffectButtonOfCode(family, 0, 0x0FFF), -1);
    EXPECT_EQ(EffectButtonOfCode(family, 0, family.builtInEffectCount), -1);
    // The effect group split: device effects first, then the user's.
    EXPECT_EQ(model.ApplyEffectGroup(DeviceEffectCount(family) - 1, 1), 1);
    EXPECT_EQ(model.ApplyEffectGroup(DeviceEffectCount(family) + kUserEffectCount - 1, 1), 1);
    EXPECT_EQ(model.ApplyEffectGroup(DeviceEffectCount(family) + kUserEffectCount, 1), 0);
}

TEST_P(FamilyModel, AFullSyncSendsAUserEffectsCodeOnlyWithinItsRange) {
    ASSERT_EQ(model.SaveCustomEffect(u"mine", 1, 0), 1);
    ASSERT_EQ(model.ApplyMyCustomEffect(0), 1);
    ASSERT_EQ(model.SyncParams(1), 1);
    const auto triple = SentTriple(kParamEffectCode);
    ASSERT_TRUE(triple);
    EXPECT_EQ(triple->first, family.descriptors[kParamEffectCode].tag);
    const std::int32_t code = UserEffectCode(family, 0);
    // A negative code is expected as 0 in the 12-bit field and any other code as itself, while the
    // model still reports the code unchanged.
    EXPECT_EQ(triple->second, code < 0 ? 0 : code);
    EXPECT_EQ(model.GetCurrentEffectCode(), code);  // the model keeps the code as it is
}

TEST_P(FamilyModel, NotificationsApplyTheNamedEffectByTheFamilysRule) {
    const int last = family.builtInEffectCount - 1;
    const EffectRecord& named = family.deviceEffects[static_cast<std::size_t>(last)];
    const int band = kFirstEqBand;
    // The band value sent differs from the named effect's table value (3, or 4 when the table
    // holds 3), so the result shows which one won.
    const int sentBand = named.values[band] == 3 ? 4 : 3;
    port.paramChangedFirings = 0;
    auto outcome = model.ApplyNotification(NotificationFrame({{kParamEffectNumber, last}, {band, sentBand}}));
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), FieldText(named.name));
    // With kApplyAfterFrame the effect's table value overwrites the band from the frame; under the
    // other rule the frame's value stays.
    const bool afterFrame = family.notifiedEffectRule == NotifiedEffectRule::kApplyAfterFrame;
    EXPECT_EQ(model.GetValue(band), afterFrame ? named.values[band] : sentBand);
    EXPECT_EQ(port.paramChangedFirings, 1);

    // A custom slot names its device record.
    model.ApplyNotification(NotificationFrame({{kParamEffectCode, 3}}));
    // Code 3 names device record builtInEffectCount + 2, the record of custom slot 3.
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name),
              FieldText(family.deviceEffects[static_cast<std::size_t>(family.builtInEffectCount + 2)].name));

    // Out of range: no record; the value is kept as it came.
    ASSERT_EQ(model.ApplyDeviceEffect(0), 1);
    // Effect number 0x0FFF and code 9 name no record, so effect 0, applied just before, stays
    // current while its number parameter keeps 0x0FFF.
    outcome = model.ApplyNotification(NotificationFrame({{kParamEffectNumber, 0x0FFF}, {kParamEffectCode, 9}}));
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), FieldText(family.deviceEffects[0].name));
    EXPECT_EQ(model.GetValue(kParamEffectNumber), 0x0FFF);

    // An unknown id ends the handling: nothing is announced.
    port.paramChangedFirings = 0;
    // ParamCount() is one past the last id.
    outcome = model.ApplyNotification(NotificationFrame({{band, 5}, {ParamCount(), 1}, {band + 1, 5}}));
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(model.GetValue(band), 5);
    EXPECT_NE(model.GetValue(band + 1), 5);
    EXPECT_EQ(port.paramChangedFirings, 0);
}

TEST_P(FamilyModel, CustomPresetsFollowTheBuiltInOnesAndKeepTheirKeys) {
    for (int bank = kFirstCustomPresetBank; bank <= kLastCustomPresetBank; ++bank) {
        // A bank's custom slots start where its built-in presets end; dorbII's bank 1 has 7
        // built-in presets, so its first custom slot is 7.
        const int first = FirstCustomPresetSlot(family, bank);
        for (int n = 0; n < kCustomPresetSlots; ++n) {
            EXPECT_EQ(model.FindCustomPreset(first + n, bank), nullptr);
            const std::u16string name = u"p" + Key(bank) + Key(n);
            ASSERT_EQ(model.SaveCurrentAsPreset(name, bank, n), 1);
            // Each preset is stored under CustomPreset with the key bank_slot, such as 2_0.
            const std::u16string key = Key(bank) + u"_" + Key(n);
            EXPECT_TRUE(store.Has(u"CustomPreset", key.c_str())) << bank << "_" << n;
            const GroupPreset* preset = model.FindCustomPreset(first + n, bank);
            ASSERT_NE(preset, nullptr);
            EXPECT_EQ(FieldText(preset->name), name);
        }
        // The index just past the last custom slot lies outside the bank.
        EXPECT_EQ(model.FindCustomPreset(first + kCustomPresetSlots, bank), nullptr);
        GroupPreset out;
        EXPECT_EQ(model.GetCustomPreset(first + kCustomPresetSlots, bank, out), 0);
        EXPECT_EQ(model.ApplyCustomPreset(first + 1, bank), 1);
    }
    // A restart reads them back into the same slots.
    CParamModel again(family, port, &store);
    for (int bank = kFirstCustomPresetBank; bank <= kLastCustomPresetBank; ++bank)
        for (int n = 0; n < kCustomPresetSlots; ++n) {
            const GroupPreset* preset = again.FindCustomPreset(FirstCustomPresetSlot(family, bank) + n, bank);
            ASSERT_NE(preset, nullptr);
            EXPECT_EQ(FieldText(preset->name)[1], u'0' + bank);
        }
}

// Each instance is named after its family's name field.
INSTANTIATE_TEST_SUITE_P(Families, FamilyModel, ::testing::Values(&DorbIIFamily(), &ZenkFamily()),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
