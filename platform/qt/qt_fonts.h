// The font engine of the Qt backend: realizes LOGFONTs as QFonts on installed families and
// draws runs of text with QPainter on a QImage over the target surface's pixels.
//
// Face names map to the families setup installs: Chinese faces (宋体, 新宋体, SimSun, 黑体,
// 微软雅黑 ...) and any other non-ASCII name to "WenQuanYi Micro Hei"; MS Sans Serif,
// Tahoma, Arial, Verdana, Segoe UI and other Latin faces to "DejaVu Sans"; Courier New,
// Fixedsys and other fixed faces to "DejaVu Sans Mono". Glyphs missing from a family come
// from Qt's fallback fonts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/gdi/font_engine.h"

class QFont;

// The installed family used for a face name.
std::u16string MapFaceName(std::u16string_view face);

// The font the engine draws lf with: the mapped family at lf's size, weight and styles,
// fully hinted, without kerning. Qt's own widgets shown in our windows take it so that
// their text looks as ours does.
QFont QtFontOf(const LOGFONTW& lf);

// A font engine drawing with Qt. REQUIRES: a QGuiApplication exists while it is used.
std::unique_ptr<FontEngine> CreateQtFontEngine();

// Installs the Qt font engine for the drawing layer, creating the QApplication first when
// none exists (on the offscreen platform when no display is set).
void InstallQtFontEngine();
