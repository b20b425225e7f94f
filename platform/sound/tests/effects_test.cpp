/*
 * Drives the engine's effect calls by effect number and parameter index, and reads back counts,
 * names, display texts, values, programs and bypass flags. The tests on the shared fixture get a
 * freshly started engine with effect 2 bypassed, and may change effects freely because the engine
 * is shut down after each. Two tests manage the engine themselves, to see its untouched start
 * state and its answers when it is stopped. One test goes beyond the settings and compares
 * rendered sound with the reverb off and on.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"

namespace soundtest {
namespace {

// Cuts each UTF-16 unit to one char, so it suits ASCII texts only. A null pointer gives an empty
// string.
std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != u'\0'; ++text) out.push_back(static_cast<char>(*text));
    return out;
}

using EffectsTest = EngineTest;

TEST_F(EffectsTest, EachEffectHasItsParameterCount) {
    // The 102 are three runs of 32 (band gains, frequencies, widths) and six more at 96 to 101, as
    // the name table below shows.
    const int expected[] = {102, 8, 8, 102, 8, 8, 8, 22};
    for (int effect = 0; effect < 8; ++effect) EXPECT_EQ(SQ_FxGetParamNum(effect), expected[effect]) << effect;
    EXPECT_EQ(SQ_FxGetParamNum(8), -1);
    EXPECT_EQ(SQ_FxGetParamNum(-1), -1);
}

TEST_F(EffectsTest, ParameterNamesInEngineOrder) {
    struct Case {
        int effect, index;
        const char* name;
    };
    // The last entry asks for index 102, one past the end, and expects an empty name.
    const Case cases[] = {{0, 0, "Band 1"},  {0, 31, "Band 32"},         {0, 32, "Freq 1"},      {0, 64, "BW 1"},
                          {0, 96, "Bands"},  {0, 97, "Link BW"},         {0, 99, "Gain"},        {0, 101, "fMax"},
                          {2, 0, "Wet"},     {2, 2, "Room Size"},        {2, 5, "Initial Delay"}, {2, 7, "Hipass"},
                          {6, 7, "Bpm on/off"}, {7, 0, "2 Room Size"},   {7, 3, "Comb Delay 01"}, {7, 21, "Tab Delay"},
                          {1, 0, "RMS /"},   {1, 6, "Ratio ()"},         {1, 7, "Amp (//)"},     {0, 102, ""}};
    for (const Case& c : cases) EXPECT_EQ(Narrow(SQ_FxGetParamName(c.effect, c.index)), c.name) << c.effect << "/" << c.index;
}

TEST_F(EffectsTest, DisplayTextsFollowTheSliderRanges) {
    struct Case {
        int effect, index;
        float value;
        const char* display;
    };
    // The 0 to 1 slider value is turned into the parameter's own unit. On a scale from -6 to 6,
    // 0.75 reads -6 + 0.75 * 12 = 3, and 0.3125 of 32 bands reads 10. A switch such as "Link BW"
    // shows 1 for 0.7.
    const Case cases[] = {{2, 5, 0.5f, "250"},   {0, 99, 0.75f, "3"},   {2, 1, 0.5f, "-11.95"}, {2, 0, 0.5f, "-12"},
                          {0, 0, 0.0f, "-6"},    {0, 4, 1.0f, "6"},     {0, 96, 0.3125f, "10"}, {2, 2, 1.0f, "98"},
                          {2, 4, 0.25f, "-0.5"}, {0, 32, 0.0f, "20"},   {0, 97, 0.7f, "1"}};
    for (const Case& c : cases) {
        SQ_FxSetParamValue(c.effect, c.index, c.value);
        EXPECT_FLOAT_EQ(SQ_FxGetParamValue(c.effect, c.index), c.value);
        EXPECT_EQ(Narrow(SQ_FxGetParamDisplay(c.effect, c.index)), c.display) << c.effect << "/" << c.index;
    }
}

// Values set outside 0 to 1 are clamped to the nearer end. Unknown parameters and effects answer
// -1, which no real value can be.
TEST_F(EffectsTest, ValuesStayWithinTheNormalRange) {
    SQ_FxSetParamValue(2, 0, 1.5f);
    EXPECT_EQ(SQ_FxGetParamValue(2, 0), 1.0f);
    SQ_FxSetParamValue(2, 0, -3.0f);
    EXPECT_EQ(SQ_FxGetParamValue(2, 0), 0.0f);
    EXPECT_EQ(SQ_FxGetParamValue(2, 8), -1.0f);
    EXPECT_EQ(SQ_FxGetParamValue(9, 0), -1.0f);
}

TEST_F(EffectsTest, EffectsStartUnbypassedOnTheirFirstProgram) {
    EXPECT_EQ(SQ_FxGetNumPrograms(2), 10);
    EXPECT_EQ(Narrow(SQ_FxGetProgramName(2, 0)), "MixAlive");
    EXPECT_EQ(Narrow(SQ_FxGetProgramName(2, 9)), "Great Hall");
    EXPECT_FLOAT_EQ(SQ_FxGetParamValue(2, 2), 0.401575f);
    EXPECT_EQ(SQ_FxGetNumPrograms(0), 18);
    EXPECT_EQ(Narrow(SQ_FxGetProgramName(0, 15)), "Soft");
    EXPECT_EQ(SQ_FxGetNumPrograms(7), 6);
}

// Runs without the fixture, whose SetUp bypasses effect 2 and would hide the start state. It
// therefore has to stop the engine itself.
TEST(EffectsStartTest, NoEffectStartsBypassed) {
    SoundRoot root;
    ASSERT_EQ(InitWith(root.GeneralDatabase()), 0);
    for (int effect = 0; effect < 8; ++effect) EXPECT_EQ(SQ_FxGetBypass(effect), 0) << effect;
    EXPECT_FLOAT_EQ(SQ_FxGetParamValue(2, 0), 0.75f);
    SQ_Terminate();
}

TEST_F(EffectsTest, ProgramsClearAddAndApply) {
    // Clearing removes the built-in programs as well, so those added next are numbered from 0.
    SQ_FxInitPrograms(2);
    EXPECT_EQ(SQ_FxGetNumPrograms(2), 0);
    const float first[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    const float second[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    SQ_FxAddProgram(2, u"First", first);
    SQ_FxAddProgram(2, u"Second", second);
    ASSERT_EQ(SQ_FxGetNumPrograms(2), 2);
    EXPECT_EQ(Narrow(SQ_FxGetProgramName(2, 1)), "Second");
    EXPECT_EQ(Narrow(SQ_FxGetProgramName(2, 2)), "");
    SQ_FxSetCurrentProgram(2, 0);
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(SQ_FxGetParamValue(2, i), first[i]);
    SQ_FxSetCurrentProgram(2, 1);
    EXPECT_EQ(SQ_FxGetParamValue(2, 0), 1.0f);
    EXPECT_EQ(SQ_FxGetParamValue(2, 7), 0.0f);
    SQ_FxSetCurrentProgram(2, 5);  // no such program: the values stay
    EXPECT_EQ(SQ_FxGetParamValue(2, 0), 1.0f);
}

TEST_F(EffectsTest, BypassRoundTrips) {
    SQ_FxSetBypass(2, 0);
    SQ_FxSetBypass(0, 1);
    EXPECT_EQ(SQ_FxGetBypass(0), 1);
    EXPECT_EQ(SQ_FxGetBypass(2), 0);
    SQ_FxSetBypass(0, 0);
    EXPECT_EQ(SQ_FxGetBypass(0), 0);
    // An unknown effect ignores the call and reads as not bypassed.
    SQ_FxSetBypass(9, 1);
    EXPECT_EQ(SQ_FxGetBypass(9), 0);
}

TEST_F(EffectsTest, ReverbAddsATailToTheKeyboard) {
    // Holds a note for 100 ms, lets its release fade for 400 ms, then takes the level of the next
    // 300 ms. The final 4 s empty the reverb, so one measurement doesn't leak into the next.
    auto tailAfterNote = [] {
        const uint8_t on[3] = {0x90, 72, 110}, off[3] = {0x80, 72, 0};
        SQ_MidiOutShortMsg(on, SQ_KEYBOARD_PORT);
        SQT_Advance(100);
        SQ_MidiOutShortMsg(off, SQ_KEYBOARD_PORT);
        SQT_Advance(400);
        float tail = SQT_Advance(300);
        SQT_Advance(4000);
        return tail;
    };
    SQ_FxSetBypass(2, 1);
    float dry = tailAfterNote();
    SQ_FxSetBypass(2, 0);
    // Choosing the program after setting Wet would overwrite the full Wet level.
    SQ_FxSetCurrentProgram(2, 9);
    SQ_FxSetParamValue(2, 0, 1.0f);
    float wet = tailAfterNote();
    // The strict comparison also fails if both renders are silent.
    EXPECT_GT(wet, dry * 2) << "dry " << dry << " wet " << wet;
}

TEST(EffectsWithoutEngineTest, AnswerAsUnknown) {
    // Stops any engine an earlier test may have left; the calls below must then cope without one.
    SQ_Terminate();
    EXPECT_EQ(SQ_FxGetParamNum(0), -1);
    EXPECT_EQ(SQ_FxGetNumPrograms(0), 0);
    EXPECT_EQ(Narrow(SQ_FxGetParamName(0, 0)), "");
    SQ_FxSetParamValue(0, 0, 0.5f);
}

}  // namespace
}  // namespace soundtest
