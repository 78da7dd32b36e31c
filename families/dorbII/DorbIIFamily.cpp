/*
 * Builds the dorbII family's FamilyData once and returns the same object on every call. Its
 * descriptor, group, device-effect and preset-bank spans come from the DorbIITables functions.
 * Sessions start directly with no firmware minimum, and update-mode arrivals while running are
 * ignored. A notified effect is applied at its naming triple, and saving a device custom effect
 * stores a copy. User effect codes start at 4 with step 1, so user effect n has code 4 + n, for
 * example 4 + 2 = 6 for n = 2.
 */
#include "families/dorbII/DorbIITables.h"
#include "host/AppInterfaces.h"

namespace {

// The effect page's controls: knobs, switches (43 and 44 are the +10 dB ones)
// and the scale and key choices.
constexpr std::int32_t kKnobParams[] = {0, 1, 2, 3, 9, 16, 17, 20, 22, 23, 38};
// Ids 43 and 44 are the descriptors 话筒+10dB and 伴奏+10dB in DorbIIParams.cpp; the knob and option
// lists match zenk's, and only these two switch ids differ.
constexpr std::int32_t kSwitchParams[] = {5, 6, 10, 43, 44};
// The 音阶 choice has maximum 1 (two options) and 基调 has maximum 11 (twelve options), so each gets
// that many buttons.
constexpr std::int32_t kOptionParams[] = {18, 19};

}  // namespace

const FamilyData& DorbIIFamily() {
    // A function-local static is initialised once, on the first call, and the language makes that
    // initialisation thread-safe. Every span it holds refers to namespace-scope arrays, so the
    // spans stay valid for the whole run.
    static const FamilyData family{
        .name = "dorbII",
        .modelId = kModelDorbII,
        .normalProductId = 0x0036,
        .deviceName = u"Dorb II Pro",
        .sessionStart = SessionStartRule::kDirect,
        .minimumFirmwareVersion = 0,
        .updateModeArrival = UpdateModeArrivalRule::kIgnore,
        .descriptors = DorbIIDescriptors(),
        .groups = DorbIIGroups(),
        .deviceEffects = DorbIIDeviceEffects(),
        .builtInEffectCount = 9,
        .presetBanks = DorbIIPresetBanks(),
        .dodgeEffectNumber = 4,
        .downloadedEffectCode = 20,
        .userEffectCodeBase = 4,
        .userEffectCodeStep = 1,
        .notifiedEffectRule = NotifiedEffectRule::kApplyAtNamingTriple,
        .deviceEffectSaveRule = DeviceEffectSaveRule::kStoreCopy,
        .stateFileName = u"DorbIIConfigData.db",
        .moodFileName = u"DorbIIMoodcfg.ini",
        .cloudEffectListBody = "genreId=7&pageNumber=1&pageSize=1000&categoryId=-2",
        .cloudListHasBuiltInEntry = true,
        .window =
            {
                .mainLayout = u"LAYOUT:XML_MAINWND_DORBII",
                .aboutLayout = u"LAYOUT:XML_ABOUT_DORBII",
                .mainMenu = u"smenu:menu_main",
                .manualFile = u"/Manuals/DorbⅡPro_UserManual.pdf",
                .productLine = u"产品名称：Dorb Ⅱ Pro\n",
                .titleSuffix = u" - Dorb Ⅱ Pro",
                .presetFileFilter = u"预设音效参数文件(*.data)",
                .manualCommand = 3,
                .aboutCommand = 4,
            },
        .effectPage =
            {
                .electricEffect = 8,
                .girlVoiceEffect = 6,
                .monsterVoiceEffect = 5,
                .pitchTabRule = PitchTabRule::kVoiceEffectsOrSwitch,
                .savesReverbScroll = false,
                .refreshPresetsAfterRefusal = false,
                .knobParams = kKnobParams,
                .switchParams = kSwitchParams,
                .optionParams = kOptionParams,
            },
        .soundPage =
            {
                .padMenu = u"SMENU::menu_mood_hotkey",
                .padMenuFirstPosition = 1,
                .renameCommand = 1007,
                .downloadRecordOrder = DownloadRecordOrder::kBeforePurpose,
                .uploadsToCard = true,
                .volumePopupLift = 0,
            },
    };
    return family;
}
