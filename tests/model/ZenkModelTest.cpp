/*
 * Exercises CParamModel over the Zenk family data, with a fake parameter port that records each
 * send and a fake state store that records each key written. The tests cover the first-start
 * state, how a device notification frame replaces the current effect and its parameters, how
 * effect numbers map to effect codes, downloaded and user effects, the custom preset slots, and
 * saves that must reach both the card and the store. Every test gets a new fixture, so each starts
 * from first-start state.
 */
#include <gtest/gtest.h>

#include "families/FamilyData.h"
#include "plugin/model/CParamModel.h"
#include "plugin/model/RecordText.h"
#include "tests/model/ModelFakes.h"
#include "tests/support/NotificationFrame.h"

namespace {

using qv::model::ParamFrame;

class ZenkModelTest : public ::testing::Test {
protected:
    const FamilyData& family = ZenkFamily();
    FakeParamPort port;
    FakeStateStore store;
    // Members are built in declaration order, so family, port and store already exist when the
    // model takes references to them.
    CParamModel model{family, port, &store};

    const EffectRecord& DeviceEffect(int n) { return family.deviceEffects[static_cast<std::size_t>(n)]; }
    // Looks through every recorded send: element 4 of a frame is an entry count, and entry k takes
    // three elements from 5 + 3k, the first being the parameter id, so with a count of 2 the ids
    // sit at 5 and 8.
    bool SentParam(int id) {
        for (const auto& frames : port.sends)
            for (const ParamFrame& f : frames)
                for (int k = 0; k < f[4]; ++k)
                    if (f[static_cast<std::size_t>(5 + 3 * k)] == id) return true;
        return false;
    }
};

TEST_F(ZenkModelTest, FirstStartHasChatAndEmptyCustomPresetSlots) {
    // With 47 parameters the valid ids run 0 to 46.
    EXPECT_EQ(model.GetParamCount(), 47);
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"聊天");
    EXPECT_EQ(model.GetValue(43), 139);
    // Each bank holds nine presets, of which slots 5 to 8 are the custom ones; slot 9 is past the
    // end.
    for (int bank = 1; bank <= 3; ++bank) {
        EXPECT_EQ(model.GetPresetBank(bank)->size(), 9u);
        for (int slot = 5; slot <= 8; ++slot) EXPECT_EQ(model.FindCustomPreset(slot, bank), nullptr);
        GroupPreset out;
        EXPECT_EQ(model.GetCustomPreset(9, bank, out), 0);
    }
    EXPECT_EQ(model.ApplyCloudEffectDetail(), 0);
}

TEST_F(ZenkModelTest, NotifiedEffectOverridesTheWholeFrame) {
    // Id 4 selects device effect 7, whose record then overwrites parameter 25 even though the
    // frame itself carries 3; the whole frame raises a single parameter-changed firing.
    model.ApplyNotification(NotificationFrame({{4, 7}, {25, 3}, {0, 5}}));
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"电音");
    EXPECT_EQ(model.GetValue(25), DeviceEffect(7).values[25]);
    EXPECT_EQ(model.GetValue(0), 5);  // not an effect parameter
    EXPECT_EQ(port.paramChangedFirings, 1);

    port.paramChangedFirings = 0;
    model.ApplyNotification(NotificationFrame({{4, 8}, {25, 3}}));  // no effect 8 in this family
    // With no record to apply, the frame's own value stays and nothing fires.
    EXPECT_EQ(model.GetValue(25), 3);
    EXPECT_EQ(port.paramChangedFirings, 0);

    model.ApplyNotification(NotificationFrame({{11, 3}}));
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"自定义3");
}

TEST_F(ZenkModelTest, UnknownIdAppliesNoRecord) {
    // Id 47 is one past the last parameter, so the frame is incomplete and no effect record is
    // applied, though the value for id 4 is still kept.
    const auto outcome = model.ApplyNotification(NotificationFrame({{4, 7}, {47, 0}}));
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"聊天");
    EXPECT_EQ(model.GetValue(4), 7);
}

TEST_F(ZenkModelTest, EffectCodesFollowTheFamily) {
    EXPECT_EQ(model.ApplyDeviceEffect(7), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), 0);
    EXPECT_EQ(model.ApplyDeviceEffect(8), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), 1);
    EXPECT_EQ(model.ApplyDeviceEffect(11), 0);

    // A second argument of 1 saves a user effect, here into slot 0; user effects carry code -1,
    // and applying one sends no effect-code parameter.
    ASSERT_EQ(model.SaveCustomEffect(u"mine", 1, 0), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), -1);  // the current effect became the saved one
    port.sends.clear();
    EXPECT_EQ(model.ApplyMyCustomEffect(0), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), -1);
    EXPECT_FALSE(SentParam(kParamEffectCode));
    EXPECT_EQ(model.ApplyEffectGroup(11, 1), 1);  // user effect 0
    EXPECT_EQ(model.ApplyEffectGroup(23, 1), 0);
}

TEST_F(ZenkModelTest, DownloadedEffectNumberFiveSwitchesDodgingOn) {
    EffectRecord cloud = DeviceEffect(5);
    // Device effect 5 with its dodge switch forced off, relabelled as downloaded effect 3;
    // applying it still turns the switch on and takes code 0.
    cloud.values[kParamDodgeSwitch] = 0;
    cloud.id = 3;
    ASSERT_EQ(model.AddDownloadedEffect(cloud), 1);
    EXPECT_EQ(model.ApplyDownloadedEffect(3), 1);
    EXPECT_EQ(model.GetValue(kParamDodgeSwitch), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), 0);
}

TEST_F(ZenkModelTest, CustomPresetsLiveInSlotsFiveToEight) {
    GroupPreset preset{};
    preset.valueCount = 5;
    preset.values[1] = 30;
    // Index 0 of bank 2 is stored under key 2_0 and appears as slot 5, and applying it puts
    // element 1 of the values on parameter 20.
    EXPECT_EQ(model.SaveCustomPreset(0, 2, preset), 1);
    EXPECT_TRUE(store.Has(u"CustomPreset", u"2_0"));
    EXPECT_NE(model.FindCustomPreset(5, 2), nullptr);
    EXPECT_EQ(model.ApplyCustomPreset(5, 2), 1);
    EXPECT_EQ(model.GetValue(20), 30);
}

TEST_F(ZenkModelTest, SavingADeviceEffectSendsItBeforeStoringIt) {
    // Device slot 2 gets code 3 and sits at index 10 of the device effects, as slot 0 sits at
    // index 8.
    EXPECT_EQ(model.SaveCustomEffect(u"dev", 0, 2), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), 3);
    EXPECT_EQ(port.sends.size(), 2u);  // the code, then every parameter
    EXPECT_TRUE(store.Has(u"DeviceCustomEffect", u"2"));
    EXPECT_EQ(model.GetDeviceEffects()[10].values[kParamEffectCode], 3);

    // A save that fails at the card or at the file changes nothing.
    const EffectRecord before = model.GetCurrentEffect();
    // A closed port and a failed store write each fail the save, and afterwards the current
    // effect, its code, slot 0's record and the changed-parameter list are all as they were.
    port.connected = false;
    EXPECT_EQ(model.SaveCustomEffect(u"off", 0, 0), 0);
    port.connected = true;
    store.writesSucceed = false;
    EXPECT_EQ(model.SaveCustomEffect(u"nofile", 0, 0), 0);
    EXPECT_EQ(FieldText(model.GetDeviceEffects()[8].name), u"自定义1");
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), FieldText(before.name));
    EXPECT_EQ(model.GetCurrentEffect().id, before.id);
    EXPECT_EQ(model.GetCurrentEffectCode(), before.values[kParamEffectCode]);
    EXPECT_TRUE(model.GetChangedParams().empty());
    EXPECT_FALSE(store.Has(u"DeviceCustomEffect", u"0"));
}

}  // namespace
