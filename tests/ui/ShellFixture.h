#pragma once

#include "common/LoopbackServer.h"
#include "common/TestHelpers.h"
#include "engines/UpdateChecker.h"
#include "ui/UiTestHelpers.h"
#include "ui/look/Themes.h"

#include <gtest/gtest.h>

namespace uitest
{
// What the tests of the editor's shell (the editor, its top bar, the settings window) share: a fresh
// settings folder and the first theme per test, update checks that reach the loopback service, and
// at the end no check still running and none of the test's own windows left open.
class ShellFixture : public velmor::test::SettingsTest
{
protected:
    static void SetUpTestSuite() { velmor::test::LoopbackServer::bypassProxies(); }

    void SetUp() override
    {
        SettingsTest::SetUp();
        setCurrentTheme (0);
        pumpMessages (10);
    }

    void TearDown() override
    {
        pumpMessages (20);
        expectNothingLeftOpen();
        EXPECT_TRUE (UpdateChecker::cancelAndJoinRunningChecks (5000));
        setCurrentTheme (0);
        SettingsTest::TearDown();
    }

    // The windows a test of this kind must have closed by its end.
    virtual void expectNothingLeftOpen() {}
};
} // namespace uitest
