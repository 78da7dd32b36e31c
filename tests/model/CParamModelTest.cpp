/*
 * Tests CParamModel on the dorbII family against a fake port and a fake state store. The model
 * keeps one current effect record of parameter values. WriteParam takes a parameter id plus 8000,
 * or plus 2000 for a band, and queues a changed value only while the port reports a card.
 * SendChangedParams and SyncParams pack values into frames of id, tag and value triples, and the
 * Apply methods replace the current record from device, user, downloaded or preset tables.
 * ApplyNotification reads a card's frame into the model without sending anything back; the fake
 * port records sends, band writes, display updates and event firings, and its connected and
 * sendSucceeds flags steer the outcomes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "families/FamilyData.h"
#include "plugin/model/CParamModel.h"
#include "plugin/model/RecordText.h"
#include "tests/model/ModelFakes.h"
#include "tests/support/NotificationFrame.h"

namespace {

using qv::model::ParamFrame;
using qv::model::ParamValue;

// Every test starts from a fresh model on the dorbII tables and a fresh fake store.
class CParamModelTest : public ::testing::Test {
protected:
    const FamilyData& family = DorbIIFamily();
    FakeParamPort port;
    FakeStateStore store;
    CParamModel model{family, port, &store};

    const EffectRecord& DeviceEffect(int n) { return family.deviceEffects[static_cast<std::size_t>(n)]; }
    // Collects the parameter id of every triple in every recorded send; byte 4 of a frame is its
    // triple count and triple k's id is at byte 5 + 3k.
    std::vector<std::uint8_t> TriplesSent() {
        std::vector<std::uint8_t> ids;
        for (const auto& frames : port.sends)
            for (const ParamFrame& f : frames)
                for (int k = 0; k < f[4]; ++k) ids.push_back(f[static_cast<std::size_t>(5 + 3 * k)]);
        return ids;
    }
};

TEST_F(CParamModelTest, FirstStartHasTheFirstBuiltInEffectAndEmptyUserSlots) {
    // Parameters 0 to 44 all take the first built-in effect's values; id 45 lies past the table
    // and reads 0.
    for (int id = 0; id < 45; ++id) EXPECT_EQ(model.GetValue(id), DeviceEffect(0).values[id]) << id;
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"原声");
    ASSERT_EQ(model.GetUserEffects().size(), 12u);
    for (const EffectRecord& user : model.GetUserEffects()) EXPECT_EQ(user.emptyFlag, 1);
    // Six groups, 0 to 5, so group 6 returns no member list.
    EXPECT_EQ(model.GetGroupCount(), 6);
    EXPECT_EQ(*model.GetGroupName(4), u"混响2");
    EXPECT_EQ(model.GetParamGroup(6), nullptr);
    EXPECT_EQ(model.GetPresetBank(1)->size(), 11u);  // 7 built-in + 4 custom slots
    EXPECT_EQ(model.GetPresetBank(0)->size(), 1u);
    EXPECT_EQ(model.GetValue(45), 0);
}

TEST_F(CParamModelTest, WriteParamQueuesChangedValuesOnlyWithACard) {
    // 8016 reaches parameter 16: the value lands in the record, is queued in the changed map, and
    // one send is requested from the port.
    model.WriteParam(8016, 55);
    EXPECT_EQ(model.GetValue(16), 55);
    EXPECT_EQ(model.GetChangedParams().at(16), 55);
    EXPECT_EQ(port.sendRequests, 1);

    // Without a card the value is still stored but is neither queued nor sent, so sendRequests
    // stays at 1.
    port.connected = false;
    model.WriteParam(8000, 3);
    EXPECT_EQ(model.GetValue(0), 3);
    EXPECT_FALSE(model.GetChangedParams().count(0));
    EXPECT_EQ(port.sendRequests, 1);
}

TEST_F(CParamModelTest, WriteParamIgnoresIdsWithoutADescriptor) {
    // 8045 is one past the last parameter, and 999 and -8001 carry neither offset; none of them
    // changes the record or requests a send.
    model.WriteParam(8045, 1);
    model.WriteParam(999, 1);
    model.WriteParam(-8001, 1);
    EXPECT_TRUE(model.GetChangedParams().empty());
    EXPECT_EQ(port.sendRequests, 0);
    EXPECT_EQ(model.GetCurrentEffect().values[45], 0);
}

TEST_F(CParamModelTest, AnUnchangedBandSendsNothingButIsStillAnnounced) {
    const int current = model.GetValue(25);
    // A band write, id + 2000, reaches port.bandWrites even when the value is unchanged. 8024 is a
    // plain write of parameter 24 and is not recorded as one.
    model.WriteParam(2025, current);
    EXPECT_TRUE(model.GetChangedParams().empty());
    EXPECT_EQ(port.bandWrites, (std::vector<std::pair<int, int>>{{25, current}}));
    model.WriteParam(8024, 3);  // not a band
    EXPECT_EQ(port.bandWrites.size(), 1u);
}

TEST_F(CParamModelTest, TwoWritesBeforeAFlushSendOneTripleWithTheLastValue) {
    model.WriteParam(8016, 10);
    model.WriteParam(8016, 20);
    // The second write replaced the first in the changed map, so one frame carries a single
    // triple: id 16 at byte 5 and the value 20 at byte 7.
    ASSERT_EQ(model.SendChangedParams(), 1);
    ASSERT_EQ(port.sends.size(), 1u);
    const ParamFrame& frame = port.sends[0].at(0);
    EXPECT_EQ(frame[4], 1);
    EXPECT_EQ(frame[5], 16);
    EXPECT_EQ(frame[7], 20);
    EXPECT_TRUE(model.GetChangedParams().empty());
    EXPECT_EQ(model.SendChangedParams(), 1);  // nothing pending: nothing sent
    EXPECT_EQ(port.sends.size(), 1u);
}

TEST_F(CParamModelTest, AFailedFlushKeepsEveryChangedValue) {
    // Twelve changed ids, 0 to 11, with values 100 to 111; a failed send returns 0 and keeps all
    // twelve queued.
    for (int id = 0; id < 12; ++id) model.WriteParam(8000 + id, 100 + id);
    port.sendSucceeds = false;
    EXPECT_EQ(model.SendChangedParams(), 0);
    EXPECT_EQ(model.GetChangedParams().size(), 12u);
    port.sendSucceeds = true;
    EXPECT_EQ(model.SendChangedParams(), 1);
    // Twelve triples take two frames, because a frame holds at most 11: 11 + 1.
    EXPECT_EQ(port.sends.back().size(), 2u);
}

TEST_F(CParamModelTest, FullSyncSendsEveryParameterEffectSyncOnlyEffectParameters) {
    // All 45 parameters go out in one send of five frames: 11 + 11 + 11 + 11 + 1 triples.
    EXPECT_EQ(model.SyncParams(1), 1);
    ASSERT_EQ(port.sends.size(), 1u);
    EXPECT_EQ(port.sends[0].size(), 5u);
    EXPECT_EQ(TriplesSent().size(), 45u);

    port.sends.clear();
    // SyncParams(0) sends exactly the parameters whose descriptor has effectFlag 1, no more and no
    // fewer.
    EXPECT_EQ(model.SyncParams(0), 1);
    for (std::uint8_t id : TriplesSent()) EXPECT_EQ(family.descriptors[id].effectFlag, 1) << int(id);
    std::size_t effectParams = 0;
    for (const ParamDescriptor& d : family.descriptors) effectParams += d.effectFlag == 1;
    EXPECT_EQ(TriplesSent().size(), effectParams);

    port.connected = false;
    port.sends.clear();
    // With no card a sync returns 0 and records no send.
    EXPECT_EQ(model.SyncParams(1), 0);
    EXPECT_TRUE(port.sends.empty());
}

TEST_F(CParamModelTest, DeviceEffectsSetTheirCodeRefreshAndSync) {
    model.WriteParam(8000, 2);  // a mixer value: not an effect parameter
    // Built-in effect 2 brings code 0 and its own values, while parameter 0 keeps the 2 written
    // before it. One event fires and one send follows.
    EXPECT_EQ(model.ApplyDeviceEffect(2), 1);
    EXPECT_EQ(model.GetValue(22), DeviceEffect(2).values[22]);
    EXPECT_EQ(model.GetValue(0), 2);
    EXPECT_EQ(model.GetCurrentEffectCode(), 0);
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"迷幻");
    EXPECT_EQ(port.paramChangedFirings, 1);
    EXPECT_EQ(port.sends.size(), 1u);

    // Index 10 gives code 2, because device custom slots follow the 9 built-in effects with code =
    // index - 9 + 1. Indices 12 and -1 lie outside the 12 device effects, and those refusals fire
    // no event.
    EXPECT_EQ(model.ApplyDeviceEffect(10), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), 2);
    EXPECT_EQ(model.ApplyDeviceEffect(12), 0);
    EXPECT_EQ(model.ApplyDeviceEffect(-1), 0);
    EXPECT_EQ(port.paramChangedFirings, 2);
}

TEST_F(CParamModelTest, ApplyingAnEffectDropsValuesWaitingToBeSent) {
    model.WriteParam(8000, 1);
    ASSERT_FALSE(model.GetChangedParams().empty());
    // Applying a whole record clears the changed map, so a value written just before is not sent
    // on top of the new effect.
    model.ApplyEffectRecord(DeviceEffect(3));
    EXPECT_TRUE(model.GetChangedParams().empty());
}

TEST_F(CParamModelTest, EmptyUserSlotIsNotApplied) {
    const EffectRecord before = model.GetCurrentEffect();
    // Slot 0 is still empty, and 12 and -1 lie outside the 12 user slots. All three calls leave
    // the current record unchanged byte for byte and fire nothing.
    EXPECT_EQ(model.ApplyMyCustomEffect(0), 0);
    EXPECT_EQ(model.ApplyMyCustomEffect(12), 0);
    EXPECT_EQ(model.ApplyMyCustomEffect(-1), 0);
    EXPECT_EQ(std::memcmp(&before, &model.GetCurrentEffect(), sizeof before), 0);
    EXPECT_EQ(port.paramChangedFirings, 0);
}

TEST_F(CParamModelTest, EffectGroupTakesDeviceThenUserEffectsAndRefusesOtherIndices) {
    // Index 11, the last of the 12 device effects, is sent at once, leaving nothing queued; index
    // 12 is the first user effect.
    EXPECT_EQ(model.ApplyEffectGroup(11, 1), 1);
    EXPECT_EQ(model.GetValue(25), DeviceEffect(11).values[25]);
    EXPECT_EQ(model.GetChangedParams().size(), 0u);  // sent at once
    EXPECT_EQ(port.sends.size(), 1u);

    // The third argument picks user slot 0; band 25 is then set to 0, so applying index 12 shows
    // the saved value coming back.
    ASSERT_EQ(model.SaveCustomEffect(u"mine", 1, 0), 1);
    model.WriteParam(2025, 0);
    EXPECT_EQ(model.ApplyEffectGroup(12, 1), 1);  // user effect 0
    EXPECT_EQ(model.GetValue(25), model.GetUserEffects()[0].values[25]);

    // 24 = 12 device + 12 user effects, one past the end; groups outside 0 to 5 are refused too.
    EXPECT_EQ(model.ApplyEffectGroup(24, 1), 0);
    EXPECT_EQ(model.ApplyEffectGroup(-1, 1), 0);
    EXPECT_EQ(model.ApplyEffectGroup(0, 6), 0);
    EXPECT_EQ(model.ApplyEffectGroup(0, -1), 0);
}

TEST_F(CParamModelTest, CustomPresetNeedsABankASlotInsideItAndTheGroupsSize) {
    EXPECT_EQ(model.ApplyCustomPreset(1, 1), 1);  // 明亮
    EXPECT_EQ(model.GetValue(30), 19);
    EXPECT_EQ(model.ApplyCustomPreset(0, 5), 0);  // 电音 has no bank
    // Bank 1 holds 11 presets, so index 11 is past its end; index 7 is inside the bank but is an
    // empty custom slot.
    EXPECT_EQ(model.ApplyCustomPreset(11, 1), 0);
    EXPECT_EQ(model.ApplyCustomPreset(-1, 1), 0);
    EXPECT_EQ(model.ApplyCustomPreset(7, 1), 0);  // an empty custom slot holds no values
}

TEST_F(CParamModelTest, CustomPresetLookupStaysInsideTheBank) {
    GroupPreset out;
    // Index 8 is an empty custom slot in bank 2: GetCustomPreset still returns 1 with valueCount
    // 0, while FindCustomPreset gives null. Banks 0 and 4 are refused even at index 0.
    EXPECT_EQ(model.GetCustomPreset(8, 2, out), 1);
    EXPECT_EQ(out.valueCount, 0);
    EXPECT_EQ(model.GetCustomPreset(12, 2, out), 0);
    EXPECT_EQ(model.GetCustomPreset(0, 0, out), 0);
    EXPECT_EQ(model.GetCustomPreset(0, 4, out), 0);
    EXPECT_NE(model.FindCustomPreset(1, 2), nullptr);
    EXPECT_EQ(model.FindCustomPreset(8, 2), nullptr);  // empty
    EXPECT_EQ(model.FindCustomPreset(-1, 2), nullptr);
}

TEST_F(CParamModelTest, DownloadedEffectWithTheDodgeNumberSwitchesDodgingOn) {
    // The copy's dodge switch is cleared and its id set to 901 before it is added; applying it
    // sets the switch back to 1 and the code to 20.
    EffectRecord cloud = DeviceEffect(4);
    cloud.values[kParamDodgeSwitch] = 0;
    cloud.id = 901;
    ASSERT_EQ(model.AddDownloadedEffect(cloud), 1);
    // Downloaded effects are looked up by id, and 902 was never added.
    EXPECT_EQ(model.ApplyDownloadedEffect(902), 0);
    EXPECT_EQ(model.ApplyDownloadedEffect(901), 1);
    EXPECT_EQ(model.GetCurrentEffectCode(), 20);
    EXPECT_EQ(model.GetValue(kParamDodgeSwitch), 1);
    EXPECT_EQ(model.GetCurrentEffect().id, 901);

    // Takes a group and an id; id 0 and group 9 are refused.
    EXPECT_EQ(model.ApplyDownloadedEffectGroup(2, 901), 1);
    EXPECT_EQ(model.ApplyDownloadedEffectGroup(2, 0), 0);
    EXPECT_EQ(model.ApplyDownloadedEffectGroup(9, 901), 0);
}

TEST_F(CParamModelTest, CloudDetailAppliesTheFirstPresetOfItsBank) {
    // Takes the first preset of its bank: its name, id -1, code 20, and parameters 37 and 39 set
    // to 10 and 15.
    EXPECT_EQ(model.ApplyCloudEffectDetail(), 1);
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"回荡");
    EXPECT_EQ(model.GetCurrentEffect().id, -1);
    EXPECT_EQ(model.GetCurrentEffectCode(), 20);
    EXPECT_EQ(model.GetValue(37), 10);
    EXPECT_EQ(model.GetValue(39), 15);
}

TEST_F(CParamModelTest, NotifiedEffectNumberAppliesBeforeLaterValues) {
    // Effect number 2 applies built-in effect 2 first, then parameter 25 takes the later 15. Both
    // pairs reach the display, one event fires, and nothing is queued or sent.
    const auto outcome = model.ApplyNotification(NotificationFrame({{4, 2}, {25, 15}}));
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"迷幻");
    EXPECT_EQ(model.GetValue(25), 15);
    EXPECT_EQ(model.GetValue(22), DeviceEffect(2).values[22]);
    EXPECT_EQ(outcome.pairs, (std::vector<ParamValue>{{4, 2}, {25, 15}}));
    EXPECT_EQ(port.displayUpdates, (std::vector<std::pair<int, int>>{{4, 2}, {25, 15}}));
    EXPECT_EQ(port.paramChangedFirings, 1);
    EXPECT_TRUE(port.sends.empty());  // nothing echoed to the card
    EXPECT_TRUE(model.GetChangedParams().empty());
}

TEST_F(CParamModelTest, EarlierValuesOfTheFrameAreOverwrittenByTheEffect) {
    // Reversed order: parameter 25 takes the 3, then effect 2 overwrites it with its table value.
    model.ApplyNotification(NotificationFrame({{25, 3}, {4, 2}}));
    EXPECT_EQ(model.GetValue(25), DeviceEffect(2).values[25]);
}

TEST_F(CParamModelTest, NotifiedCustomSlotWinsOverTheEffectNumber) {
    // Parameter 11 = 2 picks custom slot 2, device effect 10, although parameter 4 names effect 5
    // in the same frame; parameter 4 still stores the 5 as sent.
    model.ApplyNotification(NotificationFrame({{11, 2}, {4, 5}}));
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"自定义2");
    EXPECT_EQ(model.GetValue(4), 5);
    EXPECT_EQ(model.GetValue(16), DeviceEffect(10).values[16]);  // not 魔兽音's

    model.ApplyNotification(NotificationFrame({{11, 7}, {4, 5}}));  // no such slot: nothing applied
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"自定义2");
    model.ApplyNotification(NotificationFrame({{4, 9}}));  // no such effect
    EXPECT_EQ(FieldText(model.GetCurrentEffect().name), u"自定义2");
}

TEST_F(CParamModelTest, EmptyNotificationOnlyRefreshes) {
    const auto outcome = model.ApplyNotification(NotificationFrame({}));
    EXPECT_TRUE(outcome.complete);
    EXPECT_TRUE(outcome.pairs.empty());
    EXPECT_EQ(port.paramChangedFirings, 1);
}

TEST_F(CParamModelTest, UnknownIdEndsTheNotificationWithoutRefresh) {
    // Id 45 is no parameter: 25 before it is applied and 26 after it is not, complete is false,
    // and no event fires.
    const auto outcome = model.ApplyNotification(NotificationFrame({{25, 20}, {45, 1}, {26, 20}}));
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(model.GetValue(25), 20);
    EXPECT_NE(model.GetValue(26), 20);
    EXPECT_EQ(model.GetCurrentEffect().values[45], 0);
    EXPECT_EQ(port.paramChangedFirings, 0);

    // Id 255 with the largest 12-bit value also stops the handling.
    const auto far = model.ApplyNotification(NotificationFrame({{255, 0xFFF}}));
    EXPECT_FALSE(far.complete);
}

TEST_F(CParamModelTest, OverlongNotificationReadsElevenTriples) {
    // Eleven triples under a declared count of 200. At most eleven are read, so the id 44 placed
    // at byte 38 (5 + 3 * 11) is never applied.
    ParamFrame frame = NotificationFrame({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 1}, {6, 1}, {7, 1},
                                     {8, 1}, {9, 9}, {10, 0}, {12, 0}}, 200);
    frame[38] = 44;  // a twelfth triple would start here
    const auto outcome = model.ApplyNotification(frame);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.pairs.size(), 11u);
    EXPECT_EQ(model.GetValue(44), 0);
}

}  // namespace
