#pragma once

#include "engines/GlobalKeyboard.h"

#include <set>

namespace velmor::test
{
// A desktop under the test's control: which keys are down, whether another program has the
// focus, and a way to type into the hook.
class FakeGlobalKeyboard : public GlobalKeyboard
{
public:
    bool install (KeyHandler newHandler) override
    {
        ++installs;
        if (! installable)
            return false;
        handler = std::move (newHandler);
        return true;
    }

    void remove() override { ++removals; handler = nullptr; }
    bool isInstalled() const override { return handler != nullptr; }
    void setBoundKeys (std::vector<HotkeyCombo> keys) override { boundKeys = std::move (keys); }
    bool isAnotherProcessFocused() override { return otherProcessFocused; }
    bool isKeyDown (int keyCode) override { return down.count (keyCode) > 0; }

    // A key event as the platform reports it; answers whether it was consumed.
    bool press (int keyCode, int modifiers = 0)
    {
        down.insert (keyCode);
        return handler != nullptr && handler (keyCode, modifiers, true);
    }

    bool release (int keyCode)
    {
        down.erase (keyCode);
        return handler != nullptr && handler (keyCode, 0, false);
    }

    bool installable = true;
    bool otherProcessFocused = true;
    int installs = 0, removals = 0;
    std::set<int> down;
    std::vector<HotkeyCombo> boundKeys;

private:
    KeyHandler handler;
};
} // namespace velmor::test
