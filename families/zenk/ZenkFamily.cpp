/*
 * Builds the zenk family's FamilyData once and returns the same object on every call, with its
 * tables taken from the ZenkTables functions. A session opens only through the firmware gate, with
 * minimum version 15. A card arriving in update mode while the program runs raises the
 * needs-upgrade flag. A notified effect is applied after the whole frame is stored. Saving a
 * device custom effect makes it current and sends it to the card.
 */
#include "families/zenk/ZenkTables.h"
#include "host/AppInterfaces.h"

namespace {

// The effect page's controls: knobs, switches (45 and 46 are the +10 dB ones)
// and the scale and key choices.
constexpr std::int32_t kKnobParams[] = {0, 1, 2, 3, 9, 16, 17, 20, 22, 23, 38};
// The knob and option lists match dorbII's; only the +10 dB switches use ids 45 and 46 instead of
// 43 and 44.
constexpr std::int32_t kSwitchParams[] = {5, 6, 10, 45, 46};
constexpr std::int32_t kOptionParams[] = {18, 19};

}  // namespace

const FamilyData& ZenkFamily() {
    // User effect n has code -1 + (-1) * n, so n = 0 gives -1 and n = 2 gives -3.
    // monsterVoiceEffect -1 means no monster-voice effect, and uploadsToCard false keeps pads from
    // being sent to the card's keys.
    static const FamilyData family{
        .name = "zenk",
        .modelId = kModelZenk,
        .normalProductId = 0x001D,
        .deviceName = u"Zenk",
        .sessionStart = SessionStartRule::kFirmwareGate,
        .minimumFirmwareVersion = 15,
        .updateModeArrival = UpdateModeArrivalRule::kAskToUpgrade,
        .descriptors = ZenkDescriptors(),
        .groups = ZenkGroups(),
        .deviceEffects = ZenkDeviceEffects(),
        .builtInEffectCount = 8,
        .presetBanks = ZenkPresetBanks(),
        .dodgeEffectNumber = 5,
        .downloadedEffectCode = 0,
        .userEffectCodeBase = -1,
        .userEffectCodeStep = -1,
        .notifiedEffectRule = NotifiedEffectRule::kApplyAfterFrame,
        .deviceEffectSaveRule = DeviceEffectSaveRule::kMakeCurrentAndSend,
        .stateFileName = u"ZenkConfigData.db",
        .moodFileName = u"ZenkMoodcfg.ini",
        .cloudEffectListBody = "genreId=1&pageNumber=1&pageSize=1000&categoryId=-2",
        .cloudListHasBuiltInEntry = false,
        .window =
            {
                .mainLayout = u"LAYOUT:XML_MAINWND_ZENK",
                .aboutLayout = u"LAYOUT:XML_ABOUT_ZENK",
                .mainMenu = u"smenu:menu_main1",
                .manualFile = u"/Manuals/UserManual.pdf",
                .productLine = u"产品名称：Zenk\n",
                .titleSuffix = u" - Zenk",
                .presetFileFilter = u"预设参数文件(*.data)",
                .manualCommand = 4,
                .aboutCommand = 3,
            },
        .effectPage =
            {
                .electricEffect = 7,
                .girlVoiceEffect = 6,
                .monsterVoiceEffect = -1,
                .pitchTabRule = PitchTabRule::kGirlVoiceOnly,
                .savesReverbScroll = true,
                .refreshPresetsAfterRefusal = true,
                .knobParams = kKnobParams,
                .switchParams = kSwitchParams,
                .optionParams = kOptionParams,
            },
        .soundPage =
            {
                .padMenu = u"SMENU:MENU_EMPTY",
                .padMenuFirstPosition = 0,
                .renameCommand = 1006,
                .downloadRecordOrder = DownloadRecordOrder::kAfterPurpose,
                .uploadsToCard = false,
                .volumePopupLift = 2,
            },
    };
    return family;
}
