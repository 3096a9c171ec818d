#pragma once

#include <QColor>

// The desktop's named colours, as the forms and drawings name them.
namespace NamedColours {
inline constexpr QColor Red(255, 0, 0);
inline constexpr QColor Green(0, 128, 0);
inline constexpr QColor Lime(0, 255, 0);
inline constexpr QColor Blue(0, 0, 255);
inline constexpr QColor Aqua(0, 255, 255);
inline constexpr QColor Yellow(255, 255, 0);
inline constexpr QColor Purple(128, 0, 128);
inline constexpr QColor Grey(128, 128, 128);
inline constexpr QColor Silver(192, 192, 192);
inline constexpr QColor SkyBlue(166, 202, 240);
inline constexpr QColor MoneyGreen(192, 220, 192);
inline constexpr QColor InfoBk(255, 255, 225);
} // namespace NamedColours
