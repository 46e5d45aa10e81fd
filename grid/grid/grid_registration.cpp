#include "grid/grid/grid_registration.h"

#include "grid/editors/editors_registration.h"
#include "grid/grid/grid_drag_win_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_lookup_grids_eh.h"
#include "grid/grid/grid_move_line_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_source.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/graphics/graphics_colors.h"

namespace {

const TEnumInfo& DBGridOptionNames() {
  static const TEnumInfo info = TEnumInfo::Flags(
      {"dgEditing", "dgAlwaysShowEditor", "dgTitles", "dgIndicator", "dgColumnResize", "dgColLines", "dgRowLines",
       "dgTabs", "dgRowSelect", "dgAlwaysShowSelection", "dgConfirmDelete", "dgCancelOnExit", "dgMultiSelect"});
  return info;
}

const TEnumInfo& DBGridEhOptionNames() {
  static const TEnumInfo info = TEnumInfo::Flags(
      {"dghFixed3D", "dghFrozen3D", "dghFooter3D", "dghData3D", "dghResizeWholeRightPart", "dghHighlightFocus",
       "dghClearSelection", "dghFitRowHeightToText", "dghAutoSortMarking", "dghMultiSortMarking", "dghEnterAsTab",
       "dghTraceColSizing", "dghIncSearch", "dghPreferIncSearch", "dghRowHighlight", "dghDblClickOptimizeColWidth",
       "dghDialogFind", "dghRecordMoving", "dghShowRecNo", "dghColumnResize", "dghColumnMove", "dghAutoFitRowHeight",
       "dghHotTrack", "dghExtendVertLines"});
  return info;
}

const TEnumInfo& ScrollBarVisibleModeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"sbAlwaysShowEh", "sbNeverShowEh", "sbAutoShowEh"});
  return info;
}

const TEnumInfo& FooterValueTypeNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"fvtNon", "fvtSum", "fvtAvg", "fvtCount", "fvtFieldValue", "fvtStaticText"});
  return info;
}

const TEnumInfo& SortMarkerNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"smNoneEh", "smDownEh", "smUpEh"});
  return info;
}

// The row detail panel's bevel and border settings.
const TEnumInfo& BevelEdgeNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"beLeft", "beTop", "beRight", "beBottom"});
  return info;
}
const TEnumInfo& BevelCutEhNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"bvNone", "bvLowered", "bvRaised", "bvSpace"});
  return info;
}
const TEnumInfo& BevelKindNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"bkNone", "bkTile", "bkSoft", "bkFlat"});
  return info;
}
const TEnumInfo& PanelBorderStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"bsNone", "bsSingle"});
  return info;
}

// The data grid's published surface and its columns, titles and footers; an assigned value
// is written only when it differs from what the column would read without it.
void RegisterDataGridClasses() {
  RegisterClass<TColumnTitleEh>("TColumnTitleEh")
      .Property("Caption", &TColumnTitleEh::GetCaption, &TColumnTitleEh::SetCaption)
      .Stored([](TColumnTitleEh* t) { return t->Column()->IsAssigned(cpTitleCaption); })
      .Enum("Alignment", &TColumnTitleEh::GetAlignment, &TColumnTitleEh::SetAlignment, AlignmentNames(), taLeftJustify)
      .Stored([](TColumnTitleEh* t) { return t->Column()->IsAssigned(cpTitleAlignment); })
      .Property("TitleButton", &TColumnTitleEh::GetTitleButton, &TColumnTitleEh::SetTitleButton)
      .Stored([](TColumnTitleEh* t) { return t->Column()->IsAssigned(cpTitleButton); })
      .Enum("SortMarker", &TColumnTitleEh::GetSortMarker, &TColumnTitleEh::SetSortMarker, SortMarkerNames(), smNoneEh)
      .Property("SortIndex", &TColumnTitleEh::GetSortIndex, &TColumnTitleEh::SetSortIndex, 0)
      .Field("Hint", &TColumnTitleEh::Hint);
  RegisterClass<TColumnFooterEh>("TColumnFooterEh")
      .Enum("ValueType", &TColumnFooterEh::GetValueType, &TColumnFooterEh::SetValueType, FooterValueTypeNames(), fvtNon)
      .Property("FieldName", &TColumnFooterEh::GetFieldName, &TColumnFooterEh::SetFieldName)
      .Property("Value", &TColumnFooterEh::GetValue, &TColumnFooterEh::SetValue)
      .Property("DisplayFormat", &TColumnFooterEh::GetDisplayFormat, &TColumnFooterEh::SetDisplayFormat);
  RegisterClass<TDBGridColumnEh>("TDBGridColumnEh")
      .Property("FieldName", &TColumnEh::GetFieldName, &TColumnEh::SetFieldName)
      .Property("Width", &TColumnEh::GetWidth, &TColumnEh::SetWidth)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpWidth) && c->GetWidth() != c->DefaultWidth(); })
      .Property("Visible", &TColumnEh::GetVisible, &TColumnEh::SetVisible, true)
      .Property("ReadOnly", &TColumnEh::GetReadOnly, &TColumnEh::SetReadOnly)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpReadOnly); })
      .Enum("ImeMode", &TColumnEh::GetImeMode, &TColumnEh::SetImeMode, ImeModeNames(), imDontCare)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpImeMode) && !c->ImeModeIsGrids(); })
      .Property("ImeName", &TColumnEh::GetImeName, &TColumnEh::SetImeName)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpImeName) && !c->ImeNameIsGrids(); })
      .Property("NotInKeyListIndex", &TColumnEh::GetNotInKeyListIndex, &TColumnEh::SetNotInKeyListIndex, -1)
      .Property("DisplayFormat", &TColumnEh::GetDisplayFormat, &TColumnEh::SetDisplayFormat)
      .Strings("PickList", [](TColumnEh* c) { return c->GetPickList(); })
      .Stored([](TColumnEh* c) { return c->HasPickList(); })
      .Strings("KeyList", [](TColumnEh* c) { return c->GetKeyList(); })
      .Stored([](TColumnEh* c) { return c->HasKeyList(); })
      .Object("Title", &TColumnEh::GetTitle)
      .Object("Footer", &TColumnEh::GetFooter);
  auto panel = RegisterClass<TRowDetailPanelEh>("TRowDetailPanelEh");
  panel
      .Property("Active", &TRowDetailPanelEh::GetActive, &TRowDetailPanelEh::SetActive, false)
      .Property("Width", &TRowDetailPanelEh::GetWidth, &TRowDetailPanelEh::SetWidth, 0)
      .Property("Height", &TRowDetailPanelEh::GetHeight, &TRowDetailPanelEh::SetHeight, 120)
      .Set("BevelEdges", &TRowDetailPanelEh::GetBevelEdges, &TRowDetailPanelEh::SetBevelEdges, BevelEdgeNames(),
           beLeft | beTop | beRight | beBottom)
      .Enum("BevelInner", &TRowDetailPanelEh::GetBevelInner, &TRowDetailPanelEh::SetBevelInner, BevelCutEhNames(),
            bvRaised)
      .Enum("BevelOuter", &TRowDetailPanelEh::GetBevelOuter, &TRowDetailPanelEh::SetBevelOuter, BevelCutEhNames(),
            bvLowered)
      .Enum("BevelKind", &TRowDetailPanelEh::GetBevelKind, &TRowDetailPanelEh::SetBevelKind, BevelKindNames(), bkNone)
      .Property("BevelWidth", &TRowDetailPanelEh::GetBevelWidth, &TRowDetailPanelEh::SetBevelWidth, 1)
      .Enum("BorderStyle", &TRowDetailPanelEh::GetBorderStyle, &TRowDetailPanelEh::SetBorderStyle,
            PanelBorderStyleNames(), bsSingle)
      .Property("ParentColor", &TRowDetailPanelEh::GetParentColor, &TRowDetailPanelEh::SetParentColor, false);
  // The colour is written only while it is the panel's own; ParentColor goes first so that
  // reading it back does not turn the colour off again.
  panel.Property("Color", &TRowDetailPanelEh::GetColor, &TRowDetailPanelEh::SetColor)
      .Stored([](TRowDetailPanelEh* p) { return p->IsColorStored(); });
  panel.Info().Properties.back().Enum = &ColorIdentInfo();
  RegisterClass<TRowDetailPanelControlEh>("TRowDetailPanelControlEh");
  // The vertical bar carries its visibility in VisibleMode; Visible is not written.
  RegisterClass<THorzDBGridEhScrollBar>("THorzDBGridEhScrollBar")
      .Property("ExtScrollBar", &THorzDBGridEhScrollBar::GetExtScrollBar, &THorzDBGridEhScrollBar::SetExtScrollBar)
      .Property("Tracking", &THorzDBGridEhScrollBar::GetTracking, &THorzDBGridEhScrollBar::SetTracking, true)
      .Property("Visible", &THorzDBGridEhScrollBar::GetVisible, &THorzDBGridEhScrollBar::SetVisible, true)
      .Property("SmoothStep", &THorzDBGridEhScrollBar::GetSmoothStep, &THorzDBGridEhScrollBar::SetSmoothStep, true);
  RegisterClass<TVertDBGridEhScrollBar>("TVertDBGridEhScrollBar")
      .Property("ExtScrollBar", &TVertDBGridEhScrollBar::GetExtScrollBar, &TVertDBGridEhScrollBar::SetExtScrollBar)
      .Property("Tracking", &TVertDBGridEhScrollBar::GetTracking, &TVertDBGridEhScrollBar::SetTracking, true)
      .Property("SmoothStep", &TVertDBGridEhScrollBar::GetSmoothStep, &TVertDBGridEhScrollBar::SetSmoothStep, false)
      .Enum("VisibleMode", &TVertDBGridEhScrollBar::GetVisibleMode, &TVertDBGridEhScrollBar::SetVisibleMode,
            ScrollBarVisibleModeNames(), sbAutoShowEh);
  RegisterClass<TDBGridEh>("TDBGridEh")
      .Property("DataSource", &TDBGridEh::GetDataSource, &TDBGridEh::SetDataSource)
      .Set("Options", &TDBGridEh::GetOptions, &TDBGridEh::SetOptions, DBGridOptionNames(), kDefaultDBGridOptions)
      .Set("OptionsEh", &TDBGridEh::GetOptionsEh, &TDBGridEh::SetOptionsEh, DBGridEhOptionNames(),
           kDefaultDBGridEhOptions)
      .Property("ReadOnly", &TDBGridEh::GetReadOnly, &TDBGridEh::SetReadOnly, false)
      .Property("AutoFitColWidths", &TDBGridEh::GetAutoFitColWidths, &TDBGridEh::SetAutoFitColWidths, false)
      .Property("FooterRowCount", &TDBGridEh::GetFooterRowCount, &TDBGridEh::SetFooterRowCount, 0)
      .Property("FrozenCols", &TDBGridEh::GetFrozenColsEh, &TDBGridEh::SetFrozenColsEh, 0)
      .Property("RowHeight", &TDBGridEh::GetRowHeightEh, &TDBGridEh::SetRowHeightEh, 0)
      .Property("RowLines", &TDBGridEh::GetRowLines, &TDBGridEh::SetRowLines, 0)
      .Property("TitleHeight", &TDBGridEh::GetTitleHeight, &TDBGridEh::SetTitleHeight, 0)
      .Property("TitleLines", &TDBGridEh::GetTitleLines, &TDBGridEh::SetTitleLines, 0)
      .Property("UseMultiTitle", &TDBGridEh::GetUseMultiTitle, &TDBGridEh::SetUseMultiTitle, false)
      .Property("VTitleMargin", &TDBGridEh::GetVTitleMargin, &TDBGridEh::SetVTitleMargin, 10)
      .Property("DrawMemoText", &TDBGridEh::GetDrawMemoText, &TDBGridEh::SetDrawMemoText, false)
      .Property("DrawGraphicData", &TDBGridEh::GetDrawGraphicData, &TDBGridEh::SetDrawGraphicData, false)
      .Enum("ImeMode", &TDBGridEh::GetImeMode, &TDBGridEh::SetImeMode, ImeModeNames(), imDontCare)
      .Property("ImeName", &TDBGridEh::GetImeName, &TDBGridEh::SetImeName)
      .Property("RowPanel", &TDBGridEh::GetRowPanel, &TDBGridEh::SetRowPanel, false)
      .Field("SortLocal", &TDBGridEh::SortLocal, false)
      .Object("TitleFont", &TDBGridEh::GetTitleFont)
      .Object("FooterFont", &TDBGridEh::GetFooterFont)
      .Object("RowDetailPanel", &TDBGridEh::GetRowDetailPanel)
      .Object("HorzScrollBar", &TDBGridEh::GetHorzScrollBar)
      .Object("VertScrollBar", &TDBGridEh::GetVertScrollBar)
      .Collection("Columns", &TDBGridEh::GetColumns)
      .Stored([](TDBGridEh* g) { return g->GetColumns()->IsPersistent(); });
}

}  // namespace

void RegisterGridClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGridEditorsClasses();
  RegisterClass<TInplaceEdit>("TInplaceEdit");
  RegisterClass<TGridDragWinEh>("TGridDragWinEh")
      .Field("AlphaBlendValue", &TGridDragWinEh::AlphaBlendValue, Byte{200})
      .Field("TransparentColor", &TGridDragWinEh::TransparentColor, TColor{0});
  RegisterClass<TGridDragBoxEh>("TGridDragBoxEh");
  RegisterClass<TGridMoveLineEh>("TGridMoveLineEh");
  RegisterDataGridClasses();
  RegisterLookupGridClasses();
  // A settings store reads a column's width and the columns' order through these.
  AddReadPropertyInterceptor(typeid(TColumnEh), InterceptorClassOf<TColumnEhPropertyInterceptor>());
  AddReadPropertyInterceptor(typeid(TDBGridColumnsEh), InterceptorClassOf<TColumnsEhPropertyInterceptor>());
}
