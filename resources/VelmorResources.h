#pragma once

// Files compiled into the deliverables at build time (cmake/VelmorResources.cmake): the two interface
// typefaces, from the installed fonts-manrope package (SIL Open Font License 1.1, resources/fonts/OFL.txt).
namespace VelmorResources
{
extern const char Manrope_Medium_ttf[];
extern const int Manrope_Medium_ttfSize;
extern const char Manrope_Bold_ttf[];
extern const int Manrope_Bold_ttfSize;
} // namespace VelmorResources
