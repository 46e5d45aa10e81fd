// The layout registrations of the control layer: the classes forms are read from, with the
// properties and events layouts may set.
#include "platform/classes/class_registry.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/graphics_colors.h"

namespace {

const TEnumInfo& AlignNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"});
  return info;
}
const TEnumInfo& AnchorNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"akLeft", "akTop", "akRight", "akBottom"});
  return info;
}
const TEnumInfo& BiDiModeNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"});
  return info;
}
const TEnumInfo& DragModeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"dmManual", "dmAutomatic"});
  return info;
}
const TEnumInfo& DragKindNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"dkDrag", "dkDock"});
  return info;
}
const TEnumInfo& CursorNames() {
  static const TEnumInfo info{
      {"crDefault", crDefault},     {"crNone", crNone},           {"crArrow", crArrow},
      {"crCross", crCross},         {"crIBeam", crIBeam},         {"crSizeNESW", crSizeNESW},
      {"crSizeNS", crSizeNS},       {"crSizeNWSE", crSizeNWSE},   {"crSizeWE", crSizeWE},
      {"crUpArrow", crUpArrow},     {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
      {"crNoDrop", crNoDrop},       {"crHSplit", crHSplit},       {"crVSplit", crVSplit},
      {"crMultiDrag", crMultiDrag}, {"crSQLWait", crSQLWait},     {"crNo", crNo},
      {"crAppStart", crAppStart},   {"crHelp", crHelp},           {"crHandPoint", crHandPoint},
      {"crSizeAll", crSizeAll}};
  return info;
}
const TEnumInfo& FontStyleNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  return info;
}
const TEnumInfo& FontPitchNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"fpDefault", "fpVariable", "fpFixed"});
  return info;
}
const TEnumInfo& CharsetNames() {
  static const TEnumInfo info{{"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1}, {"SYMBOL_CHARSET", 2},
                              {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136}, {"OEM_CHARSET", 255}};
  return info;
}
const TEnumInfo& BorderIconNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
  return info;
}
const TEnumInfo& BorderStyleNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
  return info;
}
const TEnumInfo& PositionNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                             "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"});
  return info;
}
const TEnumInfo& FormStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"});
  return info;
}
const TEnumInfo& WindowStateNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"wsNormal", "wsMinimized", "wsMaximized"});
  return info;
}

// The last property registered reads and writes the names of info in place of numbers
// (colours, cursors, character sets), and any other number as it is.
template <class B>
B& Named(B& builder, const TEnumInfo& info) {
  builder.Info().Properties.back().Enum = &info;
  return builder;
}

void RegisterFont() {
  if (ClassInfoOfType(typeid(TFont)) != nullptr) return;
  auto font = RegisterClass<TFont>("TFont");
  Named(font.Property("Charset", [](TFont* f) { return static_cast<Integer>(f->GetCharset()); },
                      [](TFont* f, Integer v) { f->SetCharset(static_cast<TFontCharset>(v)); }, 1),
        CharsetNames());
  Named(font.Property("Color", &TFont::GetColor, &TFont::SetColor, clWindowText), ColorIdentInfo());
  font.Property("Height", &TFont::GetHeight, &TFont::SetHeight)
      .Property("Name", &TFont::GetName, &TFont::SetName)
      .Enum("Pitch", &TFont::GetPitch, &TFont::SetPitch, FontPitchNames(), fpDefault)
      .Property("Size", &TFont::GetSize, &TFont::SetSize)
      .Set("Style", &TFont::GetStyle, &TFont::SetStyle, FontStyleNames(), 0);
}

}  // namespace

void RegisterUiClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFont();
  RegisterClass<TSizeConstraints>("TSizeConstraints")
      .Property("MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight, 0)
      .Property("MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth, 0)
      .Property("MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight, 0)
      .Property("MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth, 0);

  RegisterClass<TBasicAction>("TBasicAction")
      .Event("OnExecute", &TBasicAction::OnExecute)
      .Event("OnUpdate", &TBasicAction::OnUpdate);
  RegisterClass<TContainedAction>("TContainedAction")
      .Property("Category", &TContainedAction::GetCategory, &TContainedAction::SetCategory);
  RegisterClass<TCustomAction>("TCustomAction")
      .Property("AutoCheck", &TCustomAction::GetAutoCheck, &TCustomAction::SetAutoCheck, false)
      .Property("Caption", &TCustomAction::GetCaption, &TCustomAction::SetCaption)
      .Property("Checked", &TCustomAction::GetChecked, &TCustomAction::SetChecked, false)
      .Property("Enabled", &TCustomAction::GetEnabled, &TCustomAction::SetEnabled, true)
      .Property("GroupIndex", &TCustomAction::GetGroupIndex, &TCustomAction::SetGroupIndex, 0)
      .Property("HelpContext", &TCustomAction::GetHelpContext, &TCustomAction::SetHelpContext, 0)
      .Property("Hint", &TCustomAction::GetHint, &TCustomAction::SetHint)
      .Property("ImageIndex", &TCustomAction::GetImageIndex, &TCustomAction::SetImageIndex, -1)
      .Property("ShortCut", &TCustomAction::GetShortCut, &TCustomAction::SetShortCut, 0)
      .Property("Visible", &TCustomAction::GetVisible, &TCustomAction::SetVisible, true);
  RegisterClass<TAction>("TAction");
  RegisterClass<TActionList>("TActionList")
      .Event("OnChange", &TActionList::OnChange)
      .Event("OnExecute", &TActionList::OnExecute)
      .Event("OnUpdate", &TActionList::OnUpdate);

  RegisterClass<TTimer>("TTimer")
      .Property("Enabled", &TTimer::GetEnabled, &TTimer::SetEnabled, true)
      .Property("Interval", &TTimer::GetInterval, &TTimer::SetInterval, 1000)
      .Event("OnTimer", &TTimer::OnTimer);

  auto control = RegisterClass<TControl>("TControl");
  control.Property("Left", &TControl::GetLeft, &TControl::SetLeft)
      .Property("Top", &TControl::GetTop, &TControl::SetTop)
      .Property("Width", &TControl::GetWidth, &TControl::SetWidth)
      .Property("Height", &TControl::GetHeight, &TControl::SetHeight)
      .Property("Action", &TControl::GetAction, &TControl::SetAction)
      .Enum("Align", &TControl::GetAlign, &TControl::SetAlign, AlignNames(), alNone)
      .Set("Anchors", &TControl::GetAnchors, &TControl::SetAnchors, AnchorNames(), akLeft | akTop)
      .Property("AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize, false)
      .Property("Caption", &TControl::GetCaption, &TControl::SetCaption);
  // A direction taken from the parent is not the control's own: written, it would turn
  // ParentBiDiMode off when read back.
  control.Enum("BiDiMode", &TControl::GetBiDiMode, &TControl::SetBiDiMode, BiDiModeNames(), bdLeftToRight)
      .Stored([](TControl* c) { return !c->GetParentBiDiMode(); });
  // A colour taken from the parent is not the control's own: written, it would turn
  // ParentColor off when read back.
  Named(control.Property("Color", &TControl::GetColor, &TControl::SetColor, clWindow), ColorIdentInfo())
      .Stored([](TControl* c) { return !c->GetParentColor(); });
  control.Object("Constraints", &TControl::GetConstraints);
  Named(control.Property("Cursor", [](TControl* c) { return static_cast<Integer>(c->GetCursor()); },
                         [](TControl* c, Integer v) { c->SetCursor(static_cast<TCursor>(v)); }, crDefault),
        CursorNames());
  Named(control.Property("DragCursor", [](TControl* c) { return static_cast<Integer>(c->GetDragCursor()); },
                         [](TControl* c, Integer v) { c->SetDragCursor(static_cast<TCursor>(v)); }, crDrag),
        CursorNames());
  control.Enum("DragMode", &TControl::GetDragMode, &TControl::SetDragMode, DragModeNames(), dmManual)
      .Event("OnDragDrop", &TControl::OnDragDrop)
      .Event("OnDragOver", &TControl::OnDragOver)
      .Event("OnEndDrag", &TControl::OnEndDrag)
      .Event("OnStartDrag", &TControl::OnStartDrag)
      .Enum("DragKind", &TControl::GetDragKind, &TControl::SetDragKind, DragKindNames(), dkDrag)
      .Event("OnEndDock", &TControl::OnEndDock)
      .Event("OnStartDock", &TControl::OnStartDock);
  control.Property("Enabled", &TControl::GetEnabled, &TControl::SetEnabled, true)
      .Object("Font", &TControl::GetFont)
      .Property("Hint", &TControl::GetHint, &TControl::SetHint)
      .Property("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor, true)
      .Property("ParentFont", &TControl::GetParentFont, &TControl::SetParentFont, true)
      .Property("ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint, true)
      .Property("ParentBiDiMode", &TControl::GetParentBiDiMode, &TControl::SetParentBiDiMode, true)
      .Property("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint, false)
      .Property("Visible", &TControl::GetVisible, &TControl::SetVisible, true)
      .Event("OnClick", &TControl::OnClick)
      .Event("OnDblClick", &TControl::OnDblClick)
      .Event("OnMouseDown", &TControl::OnMouseDown)
      .Event("OnMouseMove", &TControl::OnMouseMove)
      .Event("OnMouseUp", &TControl::OnMouseUp)
      .Event("OnResize", &TControl::OnResize);
  RegisterClass<TWinControl>("TWinControl")
      .Property("Ctl3D", &TWinControl::GetCtl3D, &TWinControl::SetCtl3D, true)
      .Property("DoubleBuffered", &TWinControl::GetDoubleBuffered, &TWinControl::SetDoubleBuffered, false)
      .Property("ParentCtl3D", &TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D, true)
      .Property("TabOrder", &TWinControl::GetTabOrder, &TWinControl::SetTabOrder)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, false)
      .Event("OnEnter", &TWinControl::OnEnter)
      .Event("OnExit", &TWinControl::OnExit)
      .Event("OnKeyDown", &TWinControl::OnKeyDown)
      .Event("OnKeyPress", &TWinControl::OnKeyPress)
      .Event("OnKeyUp", &TWinControl::OnKeyUp)
      .Property("DockSite", &TWinControl::GetDockSite, &TWinControl::SetDockSite, false)
      .Event("OnDockDrop", &TWinControl::OnDockDrop)
      .Event("OnDockOver", &TWinControl::OnDockOver)
      .Event("OnGetSiteInfo", &TWinControl::OnGetSiteInfo)
      .Event("OnUnDock", &TWinControl::OnUnDock);
  RegisterClass<TCustomControl>("TCustomControl");
  RegisterClass<TGraphicControl>("TGraphicControl");
  auto form = RegisterClass<TCustomForm>("TCustomForm");
  form.Property("ActiveControl", &TCustomForm::GetActiveControl, &TCustomForm::SetActiveControl)
      .Set("BorderIcons", &TCustomForm::GetBorderIcons, &TCustomForm::SetBorderIcons, BorderIconNames(),
           biSystemMenu | biMinimize | biMaximize)
      .Enum("BorderStyle", &TCustomForm::GetBorderStyle, &TCustomForm::SetBorderStyle, BorderStyleNames(), bsSizeable)
      .Property("ClientHeight", &TCustomForm::GetClientHeight, &TCustomForm::SetClientHeightProp)
      .Property("ClientWidth", &TCustomForm::GetClientWidth, &TCustomForm::SetClientWidthProp);
  Named(form.Property("Color", &TControl::GetColor, &TControl::SetColor, clBtnFace), ColorIdentInfo());
  form.Enum("FormStyle", &TCustomForm::GetFormStyle, &TCustomForm::SetFormStyle, FormStyleNames(), fsNormal)
      .Object("Icon", &TCustomForm::GetIcon)
      .Property("KeyPreview", &TCustomForm::GetKeyPreview, &TCustomForm::SetKeyPreview, false)
      .Property("OldCreateOrder", &TCustomForm::GetOldCreateOrder, &TCustomForm::SetOldCreateOrder, false)
      .Property("PixelsPerInch", &TCustomForm::GetPixelsPerInch, &TCustomForm::SetPixelsPerInch)
      .Enum("Position", &TCustomForm::GetPosition, &TCustomForm::SetPosition, PositionNames(), poDesigned)
      // The text height of the design-time font, kept by layouts and not used here.
      .Property("TextHeight", [](TCustomForm*) -> Integer { return 13; }, [](TCustomForm*, Integer) {})
      .Stored([](TCustomForm*) { return false; })
      .Enum("WindowState", &TCustomForm::GetWindowState, &TCustomForm::SetWindowState, WindowStateNames(), wsNormal)
      .Event("OnActivate", &TCustomForm::OnActivate)
      .Event("OnClose", &TCustomForm::OnClose)
      .Event("OnCloseQuery", &TCustomForm::OnCloseQuery)
      .Event("OnCreate", &TCustomForm::OnCreate)
      .Event("OnDeactivate", &TCustomForm::OnDeactivate)
      .Event("OnDestroy", &TCustomForm::OnDestroy)
      .Event("OnHide", &TCustomForm::OnHide)
      .Event("OnShow", &TCustomForm::OnShow);
  RegisterClass<TForm>("TForm");
}
