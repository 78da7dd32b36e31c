/*
 * Checks controls that declare their XML attributes as a static table of rows, binding members or
 * setter methods. SetAttribute checks the rows first and passes unknown names on to SWindow. The
 * first test traces return codes and member values through parse successes and failures. The
 * second test shows that a row marked Relayout lays the host out again.
 */
#include <gtest/gtest.h>

#include "platform/ui/AttrTable.h"
#include "platform/ui/SHostWnd.h"
#include "tests/support/ui/UiTestEnv.h"

namespace qv::ui {
namespace {

using test::UiAppTest;

// A control that declares its attributes as rows; its base answers the rest.
class TableKnob : public SWindow {
    QV_CLASS_NAME(TableKnob, SWindow, u"tableknob", kObjectWindow)
    QV_ATTRIBUTES(SWindow)

public:
    int m_steps = 10;
    bool m_round = false;
    COLORREF m_dot = 0;
    ISkinObj* m_face = nullptr;
    int m_angleSets = 0;

private:
    HRESULT SetAngleAttr(const SStringW& value, bool) {
        ++m_angleSets;
        return value == u"ok" ? S_OK : E_FAIL;
    }
};

std::span<const AttrRow> TableKnob::AttrRows() {
    // The array is static, so the returned span stays valid for the whole run.
    static constexpr AttrRow kRows[] = {
        AttrMember<&TableKnob::m_steps, 1>(u"steps", AttrEffect::Relayout),
        AttrMember<&TableKnob::m_round>(u"round", AttrEffect::NoRepaint),
        AttrMember<&TableKnob::m_dot>(u"colorDot"),
        AttrMember<&TableKnob::m_face>(u"faceSkin"),
        AttrCall<&TableKnob::SetAngleAttr>(u"angle"),
        // A row of the base's name wins over the base.
        AttrMember<&TableKnob::m_steps, 1>(u"data", AttrEffect::NoRepaint),
    };
    return kRows;
}

TEST(AttrTableTest, RowsAnswerByTypeAndEffectBeforeTheBase) {
    TableKnob knob;
    struct Case {
        const char16_t* name;
        const char16_t* value;
        HRESULT expected;
    } cases[] = {
        {u"steps", u"4", S_OK},          {u"STEPS", u"0x10", S_OK},    {u"steps", u"0", E_FAIL},
        {u"Round", u"1", S_FALSE},       {u"round", u"", E_FAIL},      {u"colordot", u"#102030", S_OK},
        {u"colorDot", u"#12", E_FAIL},   {u"faceSkin", u"none", E_FAIL}, {u"angle", u"ok", S_OK},
        {u"angle", u"no", E_FAIL},       {u"data", u"7", S_FALSE},     {u"TEXT", u"hi", S_OK},
        {u"nothing", u"1", E_FAIL},
    };
    // Names match in any case ("STEPS", "Round", "colordot"). NoRepaint rows answer S_FALSE and
    // the others answer S_OK. A value that fails to parse returns E_FAIL and leaves the member
    // alone. "TEXT" reaches the base, and an unknown name fails. Traced for m_steps: 4, then 16,
    // then "0" is rejected, then 7 through "data".
    for (const Case& c : cases) {
        EXPECT_EQ(knob.SetAttribute(c.name, c.value, false), c.expected) << SStringW(c.name).ToUtf8();
    }
    EXPECT_EQ(knob.m_steps, 7);
    EXPECT_TRUE(knob.m_round);
    EXPECT_EQ(knob.m_dot, RGBA(0x10, 0x20, 0x30, 0xFF));
    EXPECT_EQ(knob.m_face, nullptr);
    // The setter is called for both values, including the one it rejects.
    EXPECT_EQ(knob.m_angleSets, 2);
    EXPECT_EQ(knob.GetUserData(), 0u);  // "data" went to the row, not to the base
    EXPECT_EQ(knob.GetWindowText(), u"hi");
}

class AttrTableHostTest : public UiAppTest {};

TEST_F(AttrTableHostTest, RelayoutRowsLayTheHostOutAgain) {
    m_app->GetWindowFactory().RegisterClass<TableKnob>();
    SHostWnd host;
    // Attributes in the layout go through the same rows when the window is created.
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"200,100\"><root>"
                                 u"<tableknob name=\"k\" pos=\"0,0,@20,@20\" STEPS=\"3\"/>"
                                 u"<window name=\"after\" pos=\"[0,0,@10,@10\"/></root></SOUI>"),
              nullptr);
    auto* knob = host.FindChildByName2<TableKnob>(u"k");
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->m_steps, 3);
    host.UpdateWindow();
    // "after" is placed from the knob's right edge, so widening the knob to 50 moves it from 20 to
    // 50 once relayout runs.
    EXPECT_EQ(knob->SetAttribute(u"Pos", u"0,0,@50,@20", false), S_OK);
    host.UpdateWindow();
    EXPECT_EQ(host.FindChildByName(u"after")->GetWindowRect().left, 50);
    host.DestroyWindow();
}

}  // namespace
}  // namespace qv::ui
