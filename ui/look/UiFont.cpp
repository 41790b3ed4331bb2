#include "UiFont.h"

#include "resources/VelmorResources.h"

#if JUCE_LINUX || JUCE_BSD
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

namespace
{
// The framework's FreeType typeface (JUCE 7.0.5) dereferences a face that FreeType refused to open,
// and picks the first character map blindly: such bytes must never reach it.
bool canOpenFace (const void* data, size_t size)
{
#if JUCE_LINUX || JUCE_BSD
    FT_Library library = nullptr;
    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    bool usable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0
                  && face != nullptr;
    if (usable)
        usable = face->family_name != nullptr && face->num_charmaps > 0;

    if (face != nullptr)
        FT_Done_Face (face);
    FT_Done_FreeType (library);
    return usable;
#else
    juce::ignoreUnused (data, size);
    return true;
#endif
}
} // namespace

juce::Typeface::Ptr makeEmbeddedTypeface (const void* data, size_t size)
{
    if (data == nullptr || size == 0 || ! canOpenFace (data, size))
        return nullptr;

    // The framework hands back a typeface even for bytes it cannot read; such a one has no name.
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, size);
    if (typeface == nullptr || typeface->getName().isEmpty())
        return nullptr;
    return typeface;
}

juce::Font makeUiFont (const juce::Typeface::Ptr& typeface, float height, bool bold)
{
    if (typeface == nullptr)
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
    return juce::Font (typeface).withHeight (height);
}

juce::Font getUiFont (float height, bool bold)
{
    // Made once per process and kept to its end.
    static const juce::Typeface::Ptr medium = makeEmbeddedTypeface (VelmorResources::Manrope_Medium_ttf,
                                                                     (size_t) VelmorResources::Manrope_Medium_ttfSize);
    static const juce::Typeface::Ptr boldFace = makeEmbeddedTypeface (VelmorResources::Manrope_Bold_ttf,
                                                                       (size_t) VelmorResources::Manrope_Bold_ttfSize);
    return makeUiFont (bold ? boldFace : medium, height, bold);
}
