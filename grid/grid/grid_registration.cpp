#include "grid/grid/grid_registration.h"

#include <functional>

#include "grid/editors/editors_registration.h"
#include "grid/grid/column_def_values_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_indicator_title.h"
#include "grid/grid/db_lookup_grids_eh.h"
#include "grid/grid/grid_drag_win_eh.h"
#include "grid/grid/grid_move_line_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/st_filter_eh.h"
#include "platform/classes/class_registry.h"
#include "platform/data/data_source.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/graphics/graphics_colors.h"
#include "platform/ui/graphics/imagelist.h"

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

const TEnumInfo& AllowedOperationNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"alopInsertEh", "alopUpdateEh", "alopDeleteEh", "alopAppendEh"});
  return info;
}

// A set of selection kinds holds bit (1 << kind); gstNon has no bit.
const TEnumInfo& AllowedSelectionNames() {
  static const TEnumInfo info{{"gstRecordBookmarks", SelectionBit(gstRecordBookmarks)},
                              {"gstRectangle", SelectionBit(gstRectangle)},
                              {"gstColumns", SelectionBit(gstColumns)},
                              {"gstAll", SelectionBit(gstAll)}};
  return info;
}

const TEnumInfo& EditActionNames() {
  static const TEnumInfo info =
      TEnumInfo::Flags({"geaCutEh", "geaCopyEh", "geaPasteEh", "geaDeleteEh", "geaSelectAllEh"});
  return info;
}

const TEnumInfo& EditButtonsShowOptionNames() {
  static const TEnumInfo info = TEnumInfo::Flags({"sebShowOnlyForCurCellEh", "sebShowOnlyForCurRowEh",
                                                  "sebShowOnlyWhenGridActiveEh", "sebShowOnlyWhenDataEditingEh"});
  return info;
}

const TEnumInfo& GridBorderStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"bsNone", "bsSingle"});
  return info;
}

const TEnumInfo& TextLayoutEhNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"tlTop", "tlCenter", "tlBottom"});
  return info;
}

const TEnumInfo& TextOrientationNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"tohHorizontal", "tohVertical"});
  return info;
}

const TEnumInfo& ColumnBiDiModeNames() {
  static const TEnumInfo info =
      TEnumInfo::Sequential({"bdLeftToRight", "bdRightToLeft", "bdRightToLeftNoAlign", "bdRightToLeftReadingOnly"});
  return info;
}

const TEnumInfo& ColumnButtonStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"cbsAuto", "cbsEllipsis", "cbsNone", "cbsUpDown", "cbsDropDown", "cbsAltUpDown", "cbsAltDropDown"});
  return info;
}

// The last property registered reads and writes colour names in place of numbers.
template <class B>
B& Colour(B& builder) {
  builder.Info().Properties.back().Enum = &ColorIdentInfo();
  return builder;
}

// The last property registered is written whenever its Stored test passes: the test itself
// compares with the default that applies, which is not a constant.
template <class B>
B& NoDefault(B& builder) {
  builder.Info().Properties.back().HasDefault = false;
  return builder;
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

// Whether a column's property p is assigned and reads other than it would unassigned.
template <class G>
bool ColumnDiffers(TColumnEh* c, TColumnEhAssignedProp p, G get) {
  return c->IsAssigned(p) && std::invoke(get, c) != c->UnassignedValue(p, [&](TColumnEh* o) { return std::invoke(get, o); });
}
template <class G>
bool TitleDiffers(TColumnTitleEh* t, TColumnEhAssignedProp p, G get) {
  return t->Column()->IsAssigned(p) &&
         std::invoke(get, t) != t->Column()->UnassignedValue(p, [&](TColumnEh*) { return std::invoke(get, t); });
}
template <class G>
bool FooterDiffers(TColumnFooterEh* f, TColumnFooterAssignedProp p, G get) {
  return f->Assigned(p) && std::invoke(get, f) != f->UnassignedValue(p, [&](TColumnFooterEh* o) { return std::invoke(get, o); });
}

// The data grid's published surface and its columns, titles and footers; an assigned value
// is written only when it differs from what the column would read without it.
void RegisterDataGridClasses() {
  // A title's and a footer's own value is written only while it is assigned and differs
  // from what would be read without it (the grid's defaults, the field's settings).
  auto title = RegisterClass<TColumnTitleEh>("TColumnTitleEh");
  title.Property("Caption", &TColumnTitleEh::GetCaption, &TColumnTitleEh::SetCaption)
      .Stored([](TColumnTitleEh* t) {
        return t->Column()->IsAssigned(cpTitleCaption) && t->GetCaption() != t->DefaultCaption();
      })
      .Enum("Alignment", &TColumnTitleEh::GetAlignment, &TColumnTitleEh::SetAlignment, AlignmentNames(), taLeftJustify)
      .Stored([](TColumnTitleEh* t) { return TitleDiffers(t, cpTitleAlignment, &TColumnTitleEh::GetAlignment); });
  NoDefault(title)
      .Property("TitleButton", &TColumnTitleEh::GetTitleButton, &TColumnTitleEh::SetTitleButton)
      .Stored([](TColumnTitleEh* t) { return TitleDiffers(t, cpTitleButton, &TColumnTitleEh::GetTitleButton); })
      .Enum("SortMarker", &TColumnTitleEh::GetSortMarker, &TColumnTitleEh::SetSortMarker, SortMarkerNames(), smNoneEh)
      .Property("SortIndex", &TColumnTitleEh::GetSortIndex, &TColumnTitleEh::SetSortIndex, 0)
      .Field("Hint", &TColumnTitleEh::Hint);
  Colour(title.Property("Color", &TColumnTitleEh::GetColor, &TColumnTitleEh::SetColor))
      .Stored([](TColumnTitleEh* t) { return TitleDiffers(t, cpTitleColor, &TColumnTitleEh::GetColor); })
      .Property("EndEllipsis", &TColumnTitleEh::GetEndEllipsis, &TColumnTitleEh::SetEndEllipsis)
      .Stored([](TColumnTitleEh* t) { return TitleDiffers(t, cpTitleEndEllipsis, &TColumnTitleEh::GetEndEllipsis); })
      .Object("Font", &TColumnTitleEh::GetFont)
      .Stored([](TColumnTitleEh* t) { return t->Column()->IsAssigned(cpTitleFont); })
      .Property("ImageIndex", &TColumnTitleEh::GetImageIndex, &TColumnTitleEh::SetImageIndex, -1)
      .Enum("Orientation", &TColumnTitleEh::GetOrientation, &TColumnTitleEh::SetOrientation, TextOrientationNames(),
            tohHorizontal)
      .Stored([](TColumnTitleEh* t) { return TitleDiffers(t, cpTitleOrientation, &TColumnTitleEh::GetOrientation); });
  NoDefault(title)
      .Property("ToolTips", &TColumnTitleEh::GetToolTips, &TColumnTitleEh::SetToolTips)
      .Stored([](TColumnTitleEh* t) { return TitleDiffers(t, cpTitleToolTips, &TColumnTitleEh::GetToolTips); });

  auto footer = RegisterClass<TColumnFooterEh>("TColumnFooterEh");
  footer.Enum("ValueType", &TColumnFooterEh::GetValueType, &TColumnFooterEh::SetValueType, FooterValueTypeNames(), fvtNon)
      .Property("FieldName", &TColumnFooterEh::GetFieldName, &TColumnFooterEh::SetFieldName)
      .Property("Value", &TColumnFooterEh::GetValue, &TColumnFooterEh::SetValue)
      .Property("DisplayFormat", &TColumnFooterEh::GetDisplayFormat, &TColumnFooterEh::SetDisplayFormat)
      .Enum("Alignment", &TColumnFooterEh::GetAlignment, &TColumnFooterEh::SetAlignment, AlignmentNames(), taLeftJustify)
      .Stored([](TColumnFooterEh* f) { return FooterDiffers(f, fpAlignment, &TColumnFooterEh::GetAlignment); });
  NoDefault(footer);
  Colour(footer.Property("Color", &TColumnFooterEh::GetColor, &TColumnFooterEh::SetColor))
      .Stored([](TColumnFooterEh* f) { return FooterDiffers(f, fpColor, &TColumnFooterEh::GetColor); })
      .Property("EndEllipsis", &TColumnFooterEh::GetEndEllipsis, &TColumnFooterEh::SetEndEllipsis, false)
      .Object("Font", &TColumnFooterEh::GetFont)
      .Stored([](TColumnFooterEh* f) { return f->Assigned(fpFont); })
      // Stored only as an assigned True, as layouts have always been written: an assigned
      // False is read back as the grid's default.
      .Property("ToolTips", &TColumnFooterEh::GetToolTips, &TColumnFooterEh::SetToolTips)
      .Stored([](TColumnFooterEh* f) { return f->Assigned(fpToolTips) && f->GetToolTips(); })
      .Property("WordWrap", &TColumnFooterEh::GetWordWrap, &TColumnFooterEh::SetWordWrap, false);

  auto column = RegisterClass<TDBGridColumnEh>("TDBGridColumnEh");
  column.Property("FieldName", &TColumnEh::GetFieldName, &TColumnEh::SetFieldName)
      .Property("Width", &TColumnEh::GetWidth, &TColumnEh::SetWidth)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpWidth) && c->GetWidth() != c->DefaultWidth(); })
      .Property("Visible", &TColumnEh::GetVisible, &TColumnEh::SetVisible, true)
      .Property("ReadOnly", &TColumnEh::GetReadOnly, &TColumnEh::SetReadOnly)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpReadOnly, &TColumnEh::GetReadOnly); })
      .Enum("ImeMode", &TColumnEh::GetImeMode, &TColumnEh::SetImeMode, ImeModeNames(), imDontCare)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpImeMode) && !c->ImeModeIsGrids(); });
  NoDefault(column)
      .Property("ImeName", &TColumnEh::GetImeName, &TColumnEh::SetImeName)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpImeName) && !c->ImeNameIsGrids(); })
      .Property("NotInKeyListIndex", &TColumnEh::GetNotInKeyListIndex, &TColumnEh::SetNotInKeyListIndex, -1)
      .Property("DisplayFormat", &TColumnEh::GetDisplayFormat, &TColumnEh::SetDisplayFormat)
      .Strings("PickList", [](TColumnEh* c) { return c->GetPickList(); })
      .Stored([](TColumnEh* c) { return c->HasPickList(); })
      .Strings("KeyList", [](TColumnEh* c) { return c->GetKeyList(); })
      .Stored([](TColumnEh* c) { return c->HasKeyList(); })
      .Object("Title", &TColumnEh::GetTitle)
      .Object("Footer", &TColumnEh::GetFooter)
      .Collection("Footers", &TColumnEh::GetFooters)
      .Enum("Alignment", &TColumnEh::GetAlignment, &TColumnEh::SetAlignment, AlignmentNames(), taLeftJustify)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpAlignment, &TColumnEh::GetAlignment); });
  NoDefault(column)
      .Property("AlwaysShowEditButton", &TColumnEh::GetAlwaysShowEditButton, &TColumnEh::SetAlwaysShowEditButton)
      .Stored([](TColumnEh* c) {
        return ColumnDiffers(c, cpAlwaysShowEditButton, &TColumnEh::GetAlwaysShowEditButton);
      })
      .Property("AutoDropDown", &TColumnEh::GetAutoDropDown, &TColumnEh::SetAutoDropDown)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpAutoDropDown, &TColumnEh::GetAutoDropDown); })
      .Property("AutoFitColWidth", &TColumnEh::GetAutoFitColWidth, &TColumnEh::SetAutoFitColWidth, true)
      .Enum("BiDiMode", &TColumnEh::GetBiDiMode, &TColumnEh::SetBiDiMode, ColumnBiDiModeNames(), bdLeftToRight)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpBiDiMode); });
  NoDefault(column)
      .Enum("ButtonStyle", &TColumnEh::GetButtonStyle, &TColumnEh::SetButtonStyle, ColumnButtonStyleNames(), cbsAuto)
      .Property("Checkboxes", &TColumnEh::GetCheckboxes, &TColumnEh::SetCheckboxes)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpCheckboxes); });
  Colour(column.Property("Color", &TColumnEh::GetColor, &TColumnEh::SetColor))
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpColor, &TColumnEh::GetColor); })
      .Property("DblClickNextVal", &TColumnEh::GetDblClickNextVal, &TColumnEh::SetDblClickNextVal)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpDblClickNextVal, &TColumnEh::GetDblClickNextVal); })
      .Property("EditMask", &TColumnEh::GetEditMask, &TColumnEh::SetEditMask)
      .Object("DropDownSpecRow", &TColumnEh::GetDropDownSpecRow)
      .Collection("EditButtons", &TColumnEh::GetEditButtons)
      .Object("MRUList", &TColumnEh::GetMRUList)
      .Object("STFilter", &TColumnEh::GetSTFilter)
      .Property("DropDownRows", [](TColumnEh* c) { return static_cast<Integer>(c->DropDownRows); },
                [](TColumnEh* c, Integer v) { c->DropDownRows = static_cast<Cardinal>(v); }, 7)
      .Property("DropDownShowTitles", &TColumnEh::GetDropDownShowTitles, &TColumnEh::SetDropDownShowTitles)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpDropDownShowTitles, &TColumnEh::GetDropDownShowTitles); })
      .Property("DropDownSizing", &TColumnEh::GetDropDownSizing, &TColumnEh::SetDropDownSizing)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpDropDownSizing, &TColumnEh::GetDropDownSizing); })
      .Property("DropDownWidth", &TColumnEh::GetDropDownWidth, &TColumnEh::SetDropDownWidth, 0)
      .Property("EndEllipsis", &TColumnEh::GetEndEllipsis, &TColumnEh::SetEndEllipsis)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpEndEllipsis, &TColumnEh::GetEndEllipsis); })
      .Object("Font", &TColumnEh::GetFont)
      .Stored([](TColumnEh* c) { return c->IsAssigned(cpFont); })
      .Property("HideDuplicates", &TColumnEh::GetHideDuplicates, &TColumnEh::SetHideDuplicates, false)
      .Property("HighlightRequired", &TColumnEh::GetHighlightRequired, &TColumnEh::SetHighlightRequired)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpHighlightRequired, &TColumnEh::GetHighlightRequired); })
      .Property("ImageList", &TColumnEh::GetImageList, &TColumnEh::SetImageList)
      .Property("Increment", [](TColumnEh* c) { return c->Increment; },
                [](TColumnEh* c, long double v) { c->Increment = v; })
      .Stored([](TColumnEh* c) { return c->Increment != 1.0L; })
      .Enum("Layout", &TColumnEh::GetLayout, &TColumnEh::SetLayout, TextLayoutEhNames(), tlTop)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpLayout, &TColumnEh::GetLayout); });
  NoDefault(column)
      .Property("LookupDisplayFields", &TColumnEh::GetLookupDisplayFields, &TColumnEh::SetLookupDisplayFields)
      .Stored([](TColumnEh* c) {
        return ColumnDiffers(c, cpLookupDisplayFields, &TColumnEh::GetLookupDisplayFields);
      })
      .Property("MaxWidth", &TColumnEh::GetMaxWidth, &TColumnEh::SetMaxWidth, 0)
      .Property("MinWidth", &TColumnEh::GetMinWidth, &TColumnEh::SetMinWidth, 0)
      .Property("PopupMenu", &TColumnEh::GetPopupMenu, &TColumnEh::SetPopupMenu)
      .Property("ShowImageAndText", &TColumnEh::GetShowImageAndText, &TColumnEh::SetShowImageAndText, false)
      .Field("Tag", &TColumnEh::Tag, 0)
      .Property("TextEditing", &TColumnEh::GetTextEditing, &TColumnEh::SetTextEditing)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpTextEditing, &TColumnEh::GetTextEditing); })
      .Property("ToolTips", &TColumnEh::GetToolTips, &TColumnEh::SetToolTips)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpToolTips, &TColumnEh::GetToolTips); })
      .Property("WordWrap", &TColumnEh::GetWordWrap, &TColumnEh::SetWordWrap)
      .Stored([](TColumnEh* c) { return ColumnDiffers(c, cpWordWrap, &TColumnEh::GetWordWrap); });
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
      .Property("ParentColor", &TRowDetailPanelEh::GetParentColor, &TRowDetailPanelEh::SetParentColor, false)
      .Field("ActiveControl", &TRowDetailPanelEh::ActiveControl);
  // The colour is written only while it is the panel's own; ParentColor goes first so that
  // reading it back does not turn the colour off again.
  panel.Property("Color", &TRowDetailPanelEh::GetColor, &TRowDetailPanelEh::SetColor)
      .Stored([](TRowDetailPanelEh* p) { return p->IsColorStored(); });
  panel.Info().Properties.back().Enum = &ColorIdentInfo();
  // The grid places its detail container itself: where it last stood is not kept.
  RegisterClass<TRowDetailPanelControlEh>("TRowDetailPanelControlEh")
      .Property("Left", &TControl::GetLeft, &TControl::SetLeft)
      .Stored([](TRowDetailPanelControlEh*) { return false; })
      .Property("Top", &TControl::GetTop, &TControl::SetTop)
      .Stored([](TRowDetailPanelControlEh*) { return false; })
      .Property("Width", &TControl::GetWidth, &TControl::SetWidth)
      .Stored([](TRowDetailPanelControlEh*) { return false; })
      .Property("Height", &TControl::GetHeight, &TControl::SetHeight)
      .Stored([](TRowDetailPanelControlEh*) { return false; });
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
      // Read by name, never written: VisibleMode carries it.
      .Property("Visible", &TVertDBGridEhScrollBar::GetVisible, &TVertDBGridEhScrollBar::SetVisible, true)
      .Stored([](TVertDBGridEhScrollBar*) { return false; })
      .Enum("VisibleMode", &TVertDBGridEhScrollBar::GetVisibleMode, &TVertDBGridEhScrollBar::SetVisibleMode,
            ScrollBarVisibleModeNames(), sbAutoShowEh);
  auto titleDefaults = RegisterClass<TColumnTitleDefValuesEh>("TColumnTitleDefValuesEh");
  titleDefaults
      .Enum("Alignment", &TColumnTitleDefValuesEh::GetAlignment, &TColumnTitleDefValuesEh::SetAlignment,
            AlignmentNames(), taLeftJustify)
      .Stored([](TColumnTitleDefValuesEh* t) {
        return t->AlignmentAssigned() && t->GetAlignment() != t->DefaultAlignment();
      });
  NoDefault(titleDefaults);
  Colour(titleDefaults.Property("Color", &TColumnTitleDefValuesEh::GetColor, &TColumnTitleDefValuesEh::SetColor))
      .Stored([](TColumnTitleDefValuesEh* t) { return t->ColorAssigned() && t->GetColor() != t->DefaultColor(); })
      .Property("EndEllipsis", &TColumnTitleDefValuesEh::GetEndEllipsis, &TColumnTitleDefValuesEh::SetEndEllipsis,
                false)
      .Enum("Orientation", &TColumnTitleDefValuesEh::GetOrientation, &TColumnTitleDefValuesEh::SetOrientation,
            TextOrientationNames(), tohHorizontal)
      .Field("TitleButton", &TColumnTitleDefValuesEh::TitleButton, false)
      .Field("ToolTips", &TColumnTitleDefValuesEh::ToolTips, false);
  RegisterClass<TColumnFooterDefValuesEh>("TColumnFooterDefValuesEh")
      .Field("ToolTips", &TColumnFooterDefValuesEh::ToolTips, false);
  RegisterClass<TColumnDefValuesEh>("TColumnDefValuesEh")
      .Property("AlwaysShowEditButton", &TColumnDefValuesEh::GetAlwaysShowEditButton,
                &TColumnDefValuesEh::SetAlwaysShowEditButton, false)
      .Field("AutoDropDown", &TColumnDefValuesEh::AutoDropDown, false)
      .Field("DblClickNextVal", &TColumnDefValuesEh::DblClickNextVal, false)
      .Field("DropDownShowTitles", &TColumnDefValuesEh::DropDownShowTitles, false)
      .Field("DropDownSizing", &TColumnDefValuesEh::DropDownSizing, false)
      .Property("EndEllipsis", &TColumnDefValuesEh::GetEndEllipsis, &TColumnDefValuesEh::SetEndEllipsis, false)
      .Object("Footer", &TColumnDefValuesEh::GetFooter)
      .Property("HighlightRequired", &TColumnDefValuesEh::GetHighlightRequired,
                &TColumnDefValuesEh::SetHighlightRequired, false)
      .Enum("Layout", &TColumnDefValuesEh::GetLayout, &TColumnDefValuesEh::SetLayout, TextLayoutEhNames(), tlTop)
      .Object("Title", &TColumnDefValuesEh::GetTitle)
      .Field("ToolTips", &TColumnDefValuesEh::ToolTips, false);
  RegisterClass<TDBGridEhColumnDefValuesEh>("TDBGridEhColumnDefValuesEh");
  RegisterClass<TDBGridEhSumList>("TDBGridEhSumList")
      .Property("Active", &TDBGridEhSumList::GetActive, &TDBGridEhSumList::ChangeActive, false)
      .Property("ExternalRecalc", &TDBGridEhSumList::GetExternalRecalc, &TDBGridEhSumList::ChangeExternalRecalc,
                false)
      .Property("VirtualRecords", &TDBGridEhSumList::GetVirtualRecords, &TDBGridEhSumList::ChangeVirtualRecords,
                false)
      .Event("OnAfterRecalcAll", &TDBGridEhSumList::OnAfterRecalcAll)
      .Event("OnRecalcAll", &TDBGridEhSumList::OnRecalcAll)
      .Event("SumListChanged", &TDBGridEhSumList::SumListChanged);
  RegisterClass<TDBGridEhIndicatorTitle>("TDBGridEhIndicatorTitle")
      .Property("DropdownMenu", [](TDBGridEhIndicatorTitle* t) { return t->DropdownMenu; },
                [](TDBGridEhIndicatorTitle* t, TPopupMenu* m) { t->DropdownMenu = m; })
      .Property("ShowDropDownSign", &TDBGridEhIndicatorTitle::GetShowDropDownSign,
                &TDBGridEhIndicatorTitle::SetShowDropDownSign, false)
      .Field("TitleButton", &TDBGridEhIndicatorTitle::TitleButton, false)
      .Field("UseGlobalMenu", &TDBGridEhIndicatorTitle::UseGlobalMenu, true);
  RegisterClass<TSTDBGridEhFilter>("TSTDBGridEhFilter")
      .Field("Local", &TSTDBGridEhFilter::Local, false)
      .Property("Visible", &TSTDBGridEhFilter::GetVisible, &TSTDBGridEhFilter::SetVisible, false);
  RegisterClass<TSTColumnFilterEh>("TSTColumnFilterEh")
      .Field("DataField", &TSTColumnFilterEh::DataField)
      .Field("KeyField", &TSTColumnFilterEh::KeyField)
      .Field("ListField", &TSTColumnFilterEh::ListField)
      .Property("ListSource", &TSTColumnFilterEh::GetListSource, &TSTColumnFilterEh::SetListSource)
      .Property("Visible", &TSTColumnFilterEh::GetVisible, &TSTColumnFilterEh::SetVisible, true);

  auto grid = RegisterClass<TDBGridEh>("TDBGridEh");
  grid.Property("DataSource", &TDBGridEh::GetDataSource, &TDBGridEh::SetDataSource)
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
      // While ParentFont holds, both fonts follow the grid's font: not the grid's own.
      .Object("TitleFont", &TDBGridEh::GetTitleFont)
      .Stored([](TDBGridEh* g) { return !g->GetParentFont(); })
      .Object("FooterFont", &TDBGridEh::GetFooterFont)
      .Stored([](TDBGridEh* g) { return !g->GetParentFont(); })
      .Object("RowDetailPanel", &TDBGridEh::GetRowDetailPanel)
      .Object("HorzScrollBar", &TDBGridEh::GetHorzScrollBar)
      .Object("VertScrollBar", &TDBGridEh::GetVertScrollBar)
      // Written by the grid's DefineProperties, which compares with an ancestor's columns.
      .Collection("Columns", &TDBGridEh::GetColumns)
      .Stored([](TDBGridEh*) { return false; })
      .Set("AllowedOperations", &TDBGridEh::GetAllowedOperations, &TDBGridEh::SetAllowedOperations,
           AllowedOperationNames(), alopInsertEh | alopUpdateEh | alopDeleteEh | alopAppendEh)
      .Set("AllowedSelections", &TDBGridEh::GetAllowedSelections, &TDBGridEh::SetAllowedSelections,
           AllowedSelectionNames(),
           SelectionBit(gstRecordBookmarks) | SelectionBit(gstRectangle) | SelectionBit(gstColumns) |
               SelectionBit(gstAll))
      .Enum("BorderStyle", &TDBGridEh::GetBorderStyle, &TDBGridEh::SetBorderStyle, GridBorderStyleNames(), bsSingle)
      .Object("ColumnDefValues", &TDBGridEh::GetColumnDefValues)
      .Property("ContraColCount", &TDBGridEh::GetContraColCountEh, &TDBGridEh::SetContraColCountEh, 0)
      .Property("DefaultDrawing", &TDBGridEh::GetDefaultDrawing, &TDBGridEh::SetDefaultDrawing, true)
      .Set("EditActions", &TDBGridEh::GetEditActions, &TDBGridEh::SetEditActions, EditActionNames(), 0)
      .Set("EditButtonsShowOptions", &TDBGridEh::GetEditButtonsShowOptions, &TDBGridEh::SetEditButtonsShowOptions,
           EditButtonsShowOptionNames(), 0)
      // Read as the grid's Color until set; stored exactly when set.
      .Property("EvenRowColor", &TDBGridEh::GetEvenRowColor, &TDBGridEh::SetEvenRowColor)
      .Stored([](TDBGridEh* g) { return g->EvenRowColorAssigned(); });
  Colour(grid);
  grid.Property("OddRowColor", &TDBGridEh::GetOddRowColor, &TDBGridEh::SetOddRowColor)
      .Stored([](TDBGridEh* g) { return g->OddRowColorAssigned(); });
  Colour(grid);
  // After Color, so that a stored FixedColor or FooterColor is not taken back by ParentColor.
  Colour(grid.Property("FixedColor", &TDBGridEh::GetFixedColor, &TDBGridEh::SetFixedColor, clBtnFace));
  grid.Property("Flat", &TDBGridEh::GetFlat, &TDBGridEh::SetFlat, false);
  Colour(grid.Property("FooterColor", &TDBGridEh::GetFooterColor, &TDBGridEh::SetFooterColor, clWindow));
  grid.Object("IndicatorTitle", &TDBGridEh::GetIndicatorTitle)
      .Property("MinAutoFitWidth", &TDBGridEh::GetMinAutoFitWidth, &TDBGridEh::SetMinAutoFitWidth, 0)
      .Property("ParentColor", &TDBGridEh::GetParentColor, &TDBGridEh::SetParentColor, false)
      .Property("RowSizingAllowed", &TDBGridEh::GetRowSizingAllowed, &TDBGridEh::SetRowSizingAllowed, false)
      .Object("STFilter", &TDBGridEh::GetSTFilter)
      .Object("SumList", &TDBGridEh::GetSumList)
      .Property("TitleImages", &TDBGridEh::GetTitleImages, &TDBGridEh::SetTitleImages);
  // The grid's own events, bound by a layout to methods of its form like any control's.
  grid.Event("OnContextPopup", &TControl::OnContextPopup);
  grid.Event("OnAdvDrawDataCell", &TDBGridEh::OnAdvDrawDataCell)
      .Event("OnApplyFilter", &TDBGridEh::OnApplyFilter)
      .Event("OnBuildIndicatorTitleMenu", &TDBGridEh::OnBuildIndicatorTitleMenu)
      .Event("OnCellClick", &TDBGridEh::OnCellClick)
      .Event("OnCellMouseClick", &TDBGridEh::OnCellMouseClick)
      .Event("OnCheckButton", &TDBGridEh::OnCheckButton)
      .Event("OnCheckRowHaveDetailPanel", &TDBGridEh::OnCheckRowHaveDetailPanel)
      .Event("OnColEnter", &TDBGridEh::OnColEnter)
      .Event("OnColExit", &TDBGridEh::OnColExit)
      .Event("OnColumnMoved", &TDBGridEh::OnColumnMoved)
      .Event("OnColWidthsChanged", &TDBGridEh::OnColWidthsChanged)
      .Event("OnDataHintShow", &TDBGridEh::OnDataHintShow)
      .Event("OnDrawColumnCell", &TDBGridEh::OnDrawColumnCell)
      .Event("OnDrawDataCell", &TDBGridEh::OnDrawDataCell)
      .Event("OnDrawFooterCell", &TDBGridEh::OnDrawFooterCell)
      .Event("OnEditButtonClick", &TDBGridEh::OnEditButtonClick)
      .Event("OnGetBtnParams", &TDBGridEh::OnGetBtnParams)
      .Event("OnGetCellParams", &TDBGridEh::OnGetCellParams)
      .Event("OnGetFooterParams", &TDBGridEh::OnGetFooterParams)
      .Event("OnGetRowHeight", &TDBGridEh::OnGetRowHeight)
      .Event("OnHintShowPause", &TDBGridEh::OnHintShowPause)
      .Event("OnIndicatorTitleMouseDown", &TDBGridEh::OnIndicatorTitleMouseDown)
      .Event("OnMoveRecords", &TDBGridEh::OnMoveRecords)
      .Event("OnRowDetailPanelHide", &TDBGridEh::OnRowDetailPanelHide)
      .Event("OnRowDetailPanelShow", &TDBGridEh::OnRowDetailPanelShow)
      .Event("OnSelectionChanged", &TDBGridEh::OnSelectionChanged)
      .Event("OnSortMarkingChanged", &TDBGridEh::OnSortMarkingChanged)
      .Event("OnSumListAfterRecalcAll", &TDBGridEh::OnSumListAfterRecalcAll)
      .Event("OnSumListRecalcAll", &TDBGridEh::OnSumListRecalcAll)
      .Event("OnTitleBtnClick", &TDBGridEh::OnTitleBtnClick)
      .Event("OnTitleClick", &TDBGridEh::OnTitleClick);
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
