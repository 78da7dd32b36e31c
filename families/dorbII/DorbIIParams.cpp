// The dorbII parameter descriptors and groups.
#include "families/dorbII/DorbIITables.h"

#include <iterator>

namespace {

// Fields left out take ParamDescriptor's defaults.
const ParamDescriptor kDescriptors[] = {
    {.id = 0, .name = u"话筒音量", .kind = kParamContinuous, .maximum = 8, .defaultValue = 6, .refreshFlag = 1},
    {.id = 1, .name = u"监听音量", .kind = kParamContinuous, .maximum = 8, .defaultValue = 6, .refreshFlag = 1},
    {.id = 2, .name = u"伴奏音量", .kind = kParamContinuous, .maximum = 8, .defaultValue = 8, .refreshFlag = 1},
    {.id = 3, .name = u"直播音量", .kind = kParamContinuous, .maximum = 8, .defaultValue = 8, .refreshFlag = 1},
    {.id = 4, .name = u"音效编号", .kind = kParamSelector, .maximum = 7, .defaultValue = 0, .effectFlag = 1},
    {.id = 5, .name = u"话筒静音", .kind = kParamSwitch, .maximum = 1, .defaultValue = 0, .refreshFlag = 1},
    {.id = 6, .name = u"监听开关", .kind = kParamSwitch, .maximum = 1, .defaultValue = 0, .refreshFlag = 1},
    {.id = 7, .name = u"伴奏静音", .kind = kParamSwitch, .maximum = 1, .defaultValue = 0},
    {.id = 8, .name = u"录音静音", .kind = kParamSwitch, .maximum = 1, .defaultValue = 0},
    {.id = 9, .name = u"降噪等级", .kind = kParamContinuous, .maximum = 90, .defaultValue = 80, .refreshFlag = 1, .displayOffset = -90},
    {.id = 10, .name = u"混音开关", .kind = kParamSwitch, .maximum = 1, .defaultValue = 1, .refreshFlag = 1},
    {.id = 11, .name = u"自定义序号", .kind = kParamSelector, .maximum = 3, .defaultValue = 0, .effectFlag = 1},
    {.id = 12, .name = u"混响开关", .kind = kParamSwitch, .maximum = 1, .defaultValue = 1, .effectFlag = 1},
    {.id = 13, .name = u"闪避开关", .kind = kParamSwitch, .maximum = 1, .defaultValue = 0, .effectFlag = 1},
    {.id = 14, .name = u"电音开关", .kind = kParamSwitch, .maximum = 1, .defaultValue = 1, .effectFlag = 1},
    {.id = 15, .name = u"变声开关", .kind = kParamSwitch, .maximum = 1, .defaultValue = 1, .effectFlag = 1},
    {.id = 16, .name = u"变声音量", .kind = kParamContinuous, .maximum = 100, .defaultValue = 0, .effectFlag = 1, .refreshFlag = 1},
    {.id = 17, .name = u"变声等级", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 18, .name = u"音阶", .kind = kParamChoice, .maximum = 1, .options = u"大调[#]小调", .defaultValue = 0, .effectFlag = 1, .refreshFlag = 1},
    {.id = 19, .name = u"基调", .kind = kParamChoice, .maximum = 11, .options = u"C[#]Db[#]D[#]Eb[#]E[#]F[#]Gb[#]G[#]Ab[#]A[#]Bb[#]B", .defaultValue = 0, .effectFlag = 1, .refreshFlag = 1},
    {.id = 20, .name = u"混响时长", .kind = kParamContinuous, .maximum = 60, .scale = 100.0f, .defaultValue = 15, .effectFlag = 1, .refreshFlag = 1},
    {.id = 21, .name = u"空间广度", .kind = kParamContinuous, .maximum = 100, .defaultValue = 7, .effectFlag = 1},
    {.id = 22, .name = u"混响比例", .kind = kParamContinuous, .maximum = 100, .defaultValue = 100, .effectFlag = 1, .refreshFlag = 1},
    {.id = 23, .name = u"混响音量", .kind = kParamContinuous, .maximum = 100, .defaultValue = 65, .effectFlag = 1, .refreshFlag = 1},
    {.id = 24, .name = u"色彩平衡", .kind = kParamContinuous, .maximum = 10, .defaultValue = 0},
    {.id = 25, .name = u"EQ_1", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 26, .name = u"EQ_2", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 27, .name = u"EQ_3", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 28, .name = u"EQ_4", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 29, .name = u"EQ_5", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 30, .name = u"EQ_6", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 31, .name = u"EQ_7", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 32, .name = u"EQ_8", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 33, .name = u"EQ_9", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 34, .name = u"EQ_10", .kind = kParamContinuous, .maximum = 24, .defaultValue = 12, .effectFlag = 1, .refreshFlag = 1, .displayOffset = -12},
    {.id = 35, .name = u"激励器_低音", .kind = kParamContinuous, .maximum = 200, .defaultValue = 100, .effectFlag = 1},
    {.id = 36, .name = u"激励器_高音", .kind = kParamContinuous, .maximum = 200, .defaultValue = 100, .effectFlag = 1},
    {.id = 37, .name = u"混响早期反射", .kind = kParamContinuous, .maximum = 100, .defaultValue = 7, .effectFlag = 1},
    {.id = 38, .name = u"混响预延迟量", .kind = kParamContinuous, .maximum = 160, .defaultValue = 7, .effectFlag = 1, .refreshFlag = 1},
    {.id = 39, .name = u"混响扩展程度", .kind = kParamContinuous, .maximum = 100, .defaultValue = 100, .effectFlag = 1},
    {.id = 40, .name = u"动态处理器_阈值", .kind = kParamContinuous, .maximum = 95, .defaultValue = 60, .effectFlag = 1},
    {.id = 41, .name = u"动态处理器_比率A压限", .kind = kParamContinuous, .maximum = 100, .defaultValue = 60, .effectFlag = 1},
    {.id = 42, .name = u"动态处理器_释放", .kind = kParamContinuous, .maximum = 255, .defaultValue = 120, .effectFlag = 1},
    {.id = 43, .name = u"话筒+10dB", .kind = kParamSwitch, .maximum = 1, .defaultValue = 0, .refreshFlag = 1},
    {.id = 44, .name = u"伴奏+10dB", .kind = kParamSwitch, .maximum = 1, .defaultValue = 0, .refreshFlag = 1},
};
// A change in the number of rows fails the build here. As written, each row's id equals its
// position 0 .. 44. The ids with effectFlag 1 are 4, 11 to 23 and 25 to 42. The ids with
// refreshFlag 1 are exactly the knob, switch and option parameters listed in DorbIIFamily.cpp plus
// the EQ bands 25 to 34. The EQ bands store 0 .. 24 with default 12 and displayOffset -12, and
// 变声等级 uses the same numbers. 降噪等级 stores 0 .. 90 with default 80 and displayOffset -90.
static_assert(std::size(kDescriptors) == 45);

// Each row gives a name, its member ids and a count, and the count equals the number of ids
// listed: 10, 10, 5, 3, 8 and 3. 均衡 holds exactly kFirstEqBand .. kLastEqBand. 混响 and 混响2 share
// ids 12, 20, 22, 23 and 38, so a parameter may sit in more than one group. Bank n serves group n,
// so the custom preset banks 1 .. 3 serve 均衡, 混响 and 变声, and kCloudDetailBank 4 falls on 混响2.
const ParamGroup kGroups[] = {
    {u"调音台", {9, 0, 1, 2, 3, 10, 6, 43, 44, 5}, 10},
    {u"均衡", {25, 26, 27, 28, 29, 30, 31, 32, 33, 34}, 10},
    {u"混响", {12, 20, 22, 23, 38}, 5},
    {u"变声", {15, 16, 17}, 3},
    {u"混响2", {12, 20, 21, 22, 23, 37, 38, 39}, 8},
    {u"电音", {14, 18, 19}, 3},
};

}  // namespace

// These spans view the namespace-scope arrays directly, so DorbIIFamily can hold them in its
// static FamilyData for the program's life.
std::span<const ParamDescriptor> DorbIIDescriptors() { return kDescriptors; }
std::span<const ParamGroup> DorbIIGroups() { return kGroups; }
