#include "platform/qt/qt_themes.h"

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_surface_image.h"

#include "platform/rtl/exceptions.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

COLORREF ToColorRef(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// A square of side min(natural, smaller side of r), centred in r.
QRect CenteredSquare(const QRect& r, int natural) {
  int side = std::min({r.width(), r.height(), natural});
  return QRect(r.left() + (r.width() - side) / 2, r.top() + (r.height() - side) / 2, side, side);
}

QStyle::PrimitiveElement ArrowElement(ThemeArrow arrow) {
  switch (arrow) {
    case ThemeArrow::Up:
      return QStyle::PE_IndicatorArrowUp;
    case ThemeArrow::Left:
      return QStyle::PE_IndicatorArrowLeft;
    case ThemeArrow::Right:
      return QStyle::PE_IndicatorArrowRight;
    default:
      return QStyle::PE_IndicatorArrowDown;
  }
}

class QtThemeRenderer : public ThemeRenderer {
 public:
  QtThemeRenderer() : style_(QStyleFactory::create(QStringLiteral("Fusion"))) {
    if (style_ == nullptr) throw Exception(AnsiString("The Fusion style is not available"));
    palette_ = style_->standardPalette();
  }

  void DrawBackground(Surface& target, TThemedElement cls, int part, int state, const RECT& rect,
                      const Region& clip) override {
    ThemeLook look = DescribeThemeElement(cls, part, state);
    if (target.IsEmpty() || clip.IsEmpty() || look.Shape == ThemeShape::None) return;
    QRegion region;
    for (const RECT& r : clip.Rects()) region += ToQRect(r);

    const int w = target.Width(), h = target.Height();
    if (target.Stride() > 0) {
      // The image shares the surface's pixels.
      Paint(SurfaceImage(target), region, look, ToQRect(rect));
    } else {
      // Bottom-up pixels cannot be wrapped: draw on a top-down copy and put it back.
      QImage image(w, h, QImage::Format_RGB32);
      for (int y = 0; y < h; ++y) std::memcpy(image.scanLine(y), target.Row(y), static_cast<size_t>(w) * 4);
      Paint(image, region, look, ToQRect(rect));
      for (int y = 0; y < h; ++y) std::memcpy(target.Row(y), image.constScanLine(y), static_cast<size_t>(w) * 4);
    }
  }

  bool GetColor(TThemedElement cls, int part, int state, int prop, COLORREF* color) override {
    ThemeLook look = DescribeThemeElement(cls, part, state);
    QPalette::ColorGroup group = look.Disabled ? QPalette::Disabled : QPalette::Active;
    auto role = [&](QPalette::ColorRole r) { return palette_.color(group, r); };
    QColor c;
    switch (prop) {
      case TMT_TEXTCOLOR:
        c = look.Shape == ThemeShape::EditBox                       ? role(QPalette::Text)
            : look.Shape == ThemeShape::TreeItem && look.Selected   ? role(QPalette::HighlightedText)
            : look.Shape == ThemeShape::GroupBox                    ? role(QPalette::WindowText)
                                                                    : role(QPalette::ButtonText);
        break;
      case TMT_BORDERCOLOR:
        // Fusion outlines its frames in the window colour darkened by 40 percent.
        c = look.Focused ? role(QPalette::Highlight) : role(QPalette::Window).darker(140);
        break;
      case TMT_FILLCOLOR:
        c = look.Shape == ThemeShape::EditBox         ? role(QPalette::Base)
            : look.Shape == ThemeShape::ProgressChunk ? role(QPalette::Highlight)
                                                      : role(QPalette::Button);
        break;
      case TMT_EDGELIGHTCOLOR:
      case TMT_EDGEHIGHLIGHTCOLOR:
        c = role(QPalette::Light);
        break;
      case TMT_EDGESHADOWCOLOR:
        c = role(QPalette::Mid);
        break;
      case TMT_EDGEDKSHADOWCOLOR:
        c = role(QPalette::Shadow);
        break;
      case TMT_EDGEFILLCOLOR:
        c = role(QPalette::Button);
        break;
      case TMT_GRADIENTCOLOR1:
        c = role(QPalette::Button).lighter(104);
        break;
      case TMT_GRADIENTCOLOR2:
        c = role(QPalette::Button).darker(104);
        break;
      default:
        return false;
    }
    *color = ToColorRef(c);
    return true;
  }

 private:
  // Rows the style's group-box frame starts below the given rectangle, found once by drawing it.
  int GroupBoxTopInset() {
    if (groupBoxTopInset_ < 0) {
      QImage probe(32, 96, QImage::Format_ARGB32_Premultiplied);
      probe.fill(Qt::transparent);
      {
        QPainter p(&probe);
        QStyleOptionFrame f;
        f.rect = probe.rect();
        f.palette = palette_;
        f.state = QStyle::State_Enabled;
        f.lineWidth = 1;
        style_->drawPrimitive(QStyle::PE_FrameGroupBox, &f, &p, nullptr);
      }
      groupBoxTopInset_ = 0;
      for (int y = 0; y < probe.height() / 2; ++y) {
        bool ink = false;
        for (int x = 0; x < probe.width() && !ink; ++x) ink = qAlpha(probe.pixel(x, y)) != 0;
        if (ink) break;
        groupBoxTopInset_ = y + 1;
      }
    }
    return groupBoxTopInset_;
  }

  void Paint(QImage& image, const QRegion& clip, const ThemeLook& look, const QRect& r) {
    QPainter p(&image);
    p.setClipRegion(clip);
    QPalette pal = palette_;
    if (look.Disabled) pal.setCurrentColorGroup(QPalette::Disabled);

    QStyle::State st = look.Disabled ? QStyle::State_None : QStyle::State_Enabled;
    if (look.Hot) st |= QStyle::State_MouseOver;
    if (look.Pressed) st |= QStyle::State_Sunken;
    else st |= QStyle::State_Raised;
    if (look.Focused) st |= QStyle::State_HasFocus;
    auto fill = [&](QStyleOption& o) {
      o.rect = r;
      o.palette = pal;
      o.state = st;
      o.direction = Qt::LeftToRight;
    };

    switch (look.Shape) {
      case ThemeShape::None:
        break;
      case ThemeShape::PushButton:
      case ThemeShape::DropDownButton:
      case ThemeShape::SpinButton:
      case ThemeShape::ArrowButton:
      case ThemeShape::ScrollThumb: {
        QStyleOptionButton b;
        fill(b);
        if (look.Defaulted) b.features |= QStyleOptionButton::DefaultButton;
        style_->drawPrimitive(QStyle::PE_PanelButtonCommand, &b, &p, nullptr);
        // The style marks a push button under the pointer by a shade too faint to see: its
        // face inside the outline takes the light highlight, as a desktop's hot button does.
        if (look.Shape == ThemeShape::PushButton && look.Hot && !look.Pressed && !look.Disabled)
          p.fillRect(r.adjusted(2, 2, -2, -2), HotTint(pal));
        if (look.Arrow != ThemeArrow::None) DrawArrow(p, pal, st, r.adjusted(2, 2, -2, -2), look.Arrow);
        break;
      }
      case ThemeShape::CheckBox:
      case ThemeShape::RadioButton: {
        QStyleOptionButton b;
        fill(b);
        b.rect = CenteredSquare(r, 13);
        b.state |= look.Check == 2 ? QStyle::State_NoChange : look.Check == 1 ? QStyle::State_On : QStyle::State_Off;
        style_->drawPrimitive(look.Shape == ThemeShape::CheckBox ? QStyle::PE_IndicatorCheckBox
                                                                 : QStyle::PE_IndicatorRadioButton,
                              &b, &p, nullptr);
        break;
      }
      case ThemeShape::GroupBox: {
        QStyleOptionFrame f;
        fill(f);
        f.lineWidth = 1;
        f.midLineWidth = 0;
        // The style leaves room for a title above the frame; ours is drawn by the caller, so
        // the frame's top edge goes to the rectangle's top.
        f.rect.setTop(r.top() - GroupBoxTopInset());
        style_->drawPrimitive(QStyle::PE_FrameGroupBox, &f, &p, nullptr);
        break;
      }
      case ThemeShape::EditBox: {
        QStyleOptionFrame f;
        fill(f);
        f.state &= ~(QStyle::State_Raised | QStyle::State_Sunken);
        f.state |= QStyle::State_Sunken;
        if (look.ReadOnly) f.state |= QStyle::State_ReadOnly;
        f.lineWidth = 1;
        f.midLineWidth = 0;
        if (look.ReadOnly) p.fillRect(r, pal.color(QPalette::Window));
        else p.fillRect(r, pal.color(QPalette::Base));
        style_->drawPrimitive(QStyle::PE_FrameLineEdit, &f, &p, nullptr);
        break;
      }
      case ThemeShape::HeaderItem: {
        QStyleOptionHeader hd;
        fill(hd);
        hd.orientation = Qt::Horizontal;
        hd.position = QStyleOptionHeader::Middle;
        style_->drawControl(QStyle::CE_HeaderSection, &hd, &p, nullptr);
        break;
      }
      case ThemeShape::SortArrow: {
        QStyleOptionHeader hd;
        fill(hd);
        hd.sortIndicator = look.Arrow == ThemeArrow::Down ? QStyleOptionHeader::SortDown : QStyleOptionHeader::SortUp;
        style_->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &hd, &p, nullptr);
        break;
      }
      case ThemeShape::ProgressBar:
      case ThemeShape::ProgressChunk: {
        QStyleOptionProgressBar pb;
        fill(pb);
        pb.state &= ~QStyle::State_Sunken;
        if (!look.Vertical) pb.state |= QStyle::State_Horizontal;
        pb.minimum = 0;
        pb.maximum = 100;
        if (look.Shape == ThemeShape::ProgressBar) {
          pb.progress = 0;
          style_->drawControl(QStyle::CE_ProgressBarGroove, &pb, &p, nullptr);
        } else {
          pb.progress = 100;
          style_->drawControl(QStyle::CE_ProgressBarContents, &pb, &p, nullptr);
        }
        break;
      }
      case ThemeShape::StatusBar:
      case ThemeShape::Fill:
        p.fillRect(r, pal.color(QPalette::Window));
        break;
      case ThemeShape::StatusPane:
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(r.right(), r.top() + 2, r.right(), r.bottom() - 2);
        break;
      case ThemeShape::Gripper:
      case ThemeShape::ScrollGripper:
      case ThemeShape::SizeBox: {
        QStyleOptionSizeGrip g;
        fill(g);
        g.corner = Qt::BottomRightCorner;
        style_->drawControl(QStyle::CE_SizeGrip, &g, &p, nullptr);
        break;
      }
      case ThemeShape::ToolButton: {
        // A tool button at rest is flat: only its arrow shows.
        if (look.Hot || look.Pressed || look.Selected) {
          QStyleOption o;
          fill(o);
          o.state |= QStyle::State_AutoRaise;
          if (look.Selected) o.state |= QStyle::State_On;
          style_->drawPrimitive(QStyle::PE_PanelButtonTool, &o, &p, nullptr);
        }
        if (look.Arrow != ThemeArrow::None) DrawArrow(p, pal, st, r.adjusted(2, 2, -2, -2), look.Arrow);
        break;
      }
      case ThemeShape::Separator: {
        QStyleOption o;
        fill(o);
        // The line runs across the toolbar: vertical in a horizontal bar.
        if (!look.Vertical) o.state |= QStyle::State_Horizontal;
        style_->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &o, &p, nullptr);
        break;
      }
      case ThemeShape::TreeItem:
        if (look.Selected) {
          p.fillRect(r, palette_.color(look.Focused ? QPalette::Active : QPalette::Inactive, QPalette::Highlight));
        } else if (look.Hot) {
          QColor c = palette_.color(QPalette::Active, QPalette::Highlight);
          c.setAlpha(48);
          p.fillRect(r, c);
        }
        break;
      case ThemeShape::TreeGlyph: {
        QStyleOption o;
        fill(o);
        o.rect = CenteredSquare(r, 9);
        o.state |= QStyle::State_Children;
        if (look.Open) o.state |= QStyle::State_Open;
        style_->drawPrimitive(QStyle::PE_IndicatorBranch, &o, &p, nullptr);
        break;
      }
      case ThemeShape::ScrollTrack:
        p.fillRect(r, pal.color(QPalette::Window).darker(look.Pressed ? 125 : 108));
        break;
      case ThemeShape::ExplorerBackground:
      case ThemeShape::ExplorerHeader:
      case ThemeShape::ExplorerGroupHead: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        QColor top = look.Shape == ThemeShape::ExplorerBackground ? pal.color(QPalette::Window).lighter(104)
                                                                  : pal.color(QPalette::Button).lighter(108);
        g.setColorAt(0, top);
        g.setColorAt(1, pal.color(QPalette::Button).darker(106));
        p.fillRect(r, g);
        break;
      }
      case ThemeShape::ExplorerGroup:
        p.fillRect(r, pal.color(QPalette::Base));
        p.setPen(pal.color(QPalette::Window).darker(140));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    }
  }

  // Laid over the face of a hot push button: a fifth of the highlight colour.
  static QColor HotTint(const QPalette& pal) {
    QColor tint = pal.color(QPalette::Active, QPalette::Highlight);
    tint.setAlpha(48);
    return tint;
  }

  void DrawArrow(QPainter& p, const QPalette& pal, QStyle::State st, const QRect& r, ThemeArrow arrow) {
    QStyleOption o;
    o.rect = r;
    o.palette = pal;
    o.state = st;
    style_->drawPrimitive(ArrowElement(arrow), &o, &p, nullptr);
  }

  std::unique_ptr<QStyle> style_;  // The pinned Fusion style.
  QPalette palette_;               // Its standard palette: every colour comes from here.
  int groupBoxTopInset_ = -1;      // GroupBoxTopInset once measured
};

}  // namespace

std::unique_ptr<ThemeRenderer> CreateQtThemeRenderer() { return std::make_unique<QtThemeRenderer>(); }

void InstallQtThemes() {
  EnsureQtApplication();
  InstallThemeRenderer(CreateQtThemeRenderer());
}
