#pragma once

#include "common/TestHelpers.h"
#include "ui/look/DesktopServices.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

#if defined(__has_include)
 #if __has_include(<sanitizer/asan_interface.h>)
  #include <sanitizer/asan_interface.h>
 #endif
#endif
#ifndef ASAN_POISON_MEMORY_REGION
 #define ASAN_POISON_MEMORY_REGION(addr, size) ((void) (addr), (void) (size))
 #define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void) (addr), (void) (size))
#endif

namespace uitest
{
// The folder screenshots go to: VELMOR_SCREENSHOT_DIR (the build tree's "screenshots"), else a
// folder in the temporary HOME.
inline juce::File getScreenshotFolder()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable ("VELMOR_SCREENSHOT_DIR", {});
    auto folder = configured.isNotEmpty() ? juce::File (configured)
                                          : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("velmor-screenshots");
    folder.createDirectory();
    return folder;
}

// Writes the image as "<name>.png" into the screenshot folder and says where.
inline juce::File writeScreenshot (const juce::Image& image, const juce::String& name)
{
    auto file = getScreenshotFolder().getChildFile (juce::File::createLegalFileName (name) + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool written = out.openedOk() && png.writeImageToStream (image, out);
    EXPECT_TRUE (written) << "cannot write " << file.getFullPathName();
    std::cout << "[ screenshot ] " << file.getFullPathName() << std::endl;
    return file;
}

// Paints the component (with its children) into an image at its own size.
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Where a component lies in the picture of one of its parents.
inline juce::Rectangle<int> areaIn (const juce::Component& pictured, const juce::Component& part)
{
    return pictured.getLocalArea (&part, part.getLocalBounds());
}

// How near the area of the picture comes to the colour: the smallest distance (red, green and blue
// added) of any of its pixels. 0 where a fill shows the colour itself; a glyph's core comes within a
// few steps of its text colour.
inline int nearestDistance (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int nearest = 3 * 255;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            nearest = juce::jmin (nearest, std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen())
                                               + std::abs (p.getBlue() - colour.getBlue()));
        }
    return nearest;
}

using velmor::test::pumpMessages;

// Pumps the message loop until the condition holds or the time has passed (a busy machine's timers
// come late); the condition's last answer.
inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 3000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        if (condition())
            return true;
        pumpMessages (10);
    }
    return condition();
}

// The windows of that kind on the desktop, oldest first, shown or on their way out.
template <typename WindowType>
std::vector<WindowType*> desktopWindows()
{
    std::vector<WindowType*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<WindowType*> (desktop.getComponent (i)))
            windows.push_back (window);
    return windows;
}

template <typename WindowType>
int countDesktopWindows()
{
    return (int) desktopWindows<WindowType>().size();
}

inline std::vector<juce::CallOutBox*> openCallOuts()
{
    return desktopWindows<juce::CallOutBox>();
}

// Stands in for the browser, the file choosers and the dialogs while it lives; tests answer what
// was asked through the records it keeps.
class FakeDesktopServices final : public DesktopServices
{
public:
    struct ChooserCall
    {
        FileRequest request;
        FilesChosen onChosen;
        std::shared_ptr<bool> open;
    };

    struct DialogCall
    {
        Dialog dialog;
        DialogDone onDone;
        std::shared_ptr<bool> open;
    };

    struct NoticeCall
    {
        juce::String title, message;
    };

    FakeDesktopServices() { setDesktopServices (this); }
    ~FakeDesktopServices() override { setDesktopServices (nullptr); }

    void openUrl (const juce::URL& url) override { openedUrls.push_back (url.toString (true)); }

    std::unique_ptr<Pending> chooseFiles (const FileRequest& request, FilesChosen onChosen) override
    {
        choosers.push_back ({ request, std::move (onChosen), std::make_shared<bool> (true) });
        return std::make_unique<Handle> (choosers.back().open);
    }

    void showNotice (const juce::String& title, const juce::String& message) override { notices.push_back ({ title, message }); }

    std::unique_ptr<Pending> showDialog (const Dialog& dialog, DialogDone onDone) override
    {
        dialogs.push_back ({ dialog, std::move (onDone), std::make_shared<bool> (true) });
        return std::make_unique<Handle> (dialogs.back().open);
    }

    // Answers the newest chooser as a user would; false when it was closed by its owner already.
    bool answerChooser (const juce::Array<juce::File>& files)
    {
        if (choosers.empty() || ! *choosers.back().open)
            return false;
        auto callback = std::exchange (choosers.back().onChosen, nullptr);
        if (callback)
            callback (files);
        return true;
    }

    // Presses a button of the newest dialog with the given field texts; false when it was closed.
    bool answerDialog (int result, const juce::StringArray& texts = {})
    {
        if (dialogs.empty() || ! *dialogs.back().open)
            return false;
        auto callback = std::exchange (dialogs.back().onDone, nullptr);
        if (callback)
            callback (result, texts);
        return true;
    }

    bool isNewestDialogOpen() const { return ! dialogs.empty() && *dialogs.back().open; }
    bool isNewestChooserOpen() const { return ! choosers.empty() && *choosers.back().open; }

    std::vector<juce::String> openedUrls;
    std::vector<ChooserCall> choosers;
    std::vector<DialogCall> dialogs;
    std::vector<NoticeCall> notices;

private:
    struct Handle final : Pending
    {
        explicit Handle (std::shared_ptr<bool> openIn) : open (std::move (openIn)) {}
        ~Handle() override { *open = false; }
        std::shared_ptr<bool> open;
    };
};

// One object in memory the test keeps. Once the object is destroyed its bytes are overwritten, as
// the next allocation would overwrite them: whatever still calls into it or reads through it faults
// in a plain build too (pointers of 0xa5 bytes lead nowhere), and the address sanitizer names the
// access.
template <typename Type>
class OverwrittenAfterUse
{
public:
    OverwrittenAfterUse() = default;
    ~OverwrittenAfterUse()
    {
        destroy();
        ASAN_UNPOISON_MEMORY_REGION (storage, sizeof (storage));
    }

    template <typename... Args>
    Type& make (Args&&... args)
    {
        destroy();
        ASAN_UNPOISON_MEMORY_REGION (storage, sizeof (storage));
        object = new (storage) Type (std::forward<Args> (args)...);
        return *object;
    }

    void destroy()
    {
        if (object == nullptr)
            return;
        std::exchange (object, nullptr)->~Type();
        std::memset (storage, 0xa5, sizeof (storage));
        ASAN_POISON_MEMORY_REGION (storage, sizeof (storage));
    }

    OverwrittenAfterUse (const OverwrittenAfterUse&) = delete;
    OverwrittenAfterUse& operator= (const OverwrittenAfterUse&) = delete;

private:
    alignas (Type) unsigned char storage[sizeof (Type)];
    Type* object = nullptr;
};
} // namespace uitest
