// An engine started over a fixture font folder, ended after each test.
#ifndef NOTARIX_TESTS_ENGINE_FIXTURE_H
#define NOTARIX_TESTS_ENGINE_FIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/settings.h"
#include "tests/support/fake_measurer.h"
#include "tests/support/fixture_index.h"
#include "midi/text_encoding.h"
#include "notarix.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        NX_Terminate();
        notarix::ResetSettings();
        fontDir_ = testsupport::MakeFixtureFontDir(testsupport::FixtureIndex());
        ASSERT_EQ(NX_SetFontPath(Utf8ToUtf16String(fontDir_.c_str()).c_str()), 0);
    }
    void TearDown() override {
        NX_Terminate();
        notarix::ResetSettings();
    }
    static std::u16string U16(const std::string& s) { return Utf8ToUtf16String(s.c_str()); }

    std::string fontDir_;
};

// The engine started over the fixture font folder.
class StartedEngineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(NX_Init(), 0);
    }
};

// The engine started and a fake measurer installed for the test, taken away before the engine ends.
class MeasuredEngineTest : public StartedEngineTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartedEngineTest::SetUp());
        measurer_.emplace();
    }
    void TearDown() override {
        measurer_.reset();
        EngineTest::TearDown();
    }

    std::optional<testsupport::FakeMeasurer> measurer_;
};

#endif
