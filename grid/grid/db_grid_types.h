// The data grid's value types: its option sets, the kinds of a column's value, button and
// footer, the sort markers, the assigned-property set of a column, the cell classification
// and the signatures of the grid's and the columns' events.
#pragma once

#include <functional>

#include "grid/grid/grid_types.h"
#include "platform/rtl/types.h"
#include "platform/rtl/variant.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/static_controls.h"

class TColCellParamsEh;
class TColumnEh;
class TCustomDBGridEh;
class TField;
class TFont;
class TPopupMenu;

// Options (16 bits).
enum TDBGridOption : Word {
  dgEditing = 1u << 0,
  dgAlwaysShowEditor = 1u << 1,
  dgTitles = 1u << 2,
  dgIndicator = 1u << 3,
  dgColumnResize = 1u << 4,
  dgColLines = 1u << 5,
  dgRowLines = 1u << 6,
  dgTabs = 1u << 7,
  dgRowSelect = 1u << 8,
  dgAlwaysShowSelection = 1u << 9,
  dgConfirmDelete = 1u << 10,
  dgCancelOnExit = 1u << 11,
  dgMultiSelect = 1u << 12,
};
using TDBGridOptions = Word;
constexpr TDBGridOptions kDefaultDBGridOptions = dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                                 dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit;

// OptionsEh (32 bits).
enum TDBGridEhOption : LongWord {
  dghFixed3D = 1u << 0,
  dghFrozen3D = 1u << 1,
  dghFooter3D = 1u << 2,
  dghData3D = 1u << 3,
  dghResizeWholeRightPart = 1u << 4,
  dghHighlightFocus = 1u << 5,
  dghClearSelection = 1u << 6,
  dghFitRowHeightToText = 1u << 7,
  dghAutoSortMarking = 1u << 8,
  dghMultiSortMarking = 1u << 9,
  dghEnterAsTab = 1u << 10,
  dghTraceColSizing = 1u << 11,
  dghIncSearch = 1u << 12,
  dghPreferIncSearch = 1u << 13,
  dghRowHighlight = 1u << 14,
  dghDblClickOptimizeColWidth = 1u << 15,
  dghDialogFind = 1u << 16,
  dghRecordMoving = 1u << 17,
  dghShowRecNo = 1u << 18,
  dghColumnResize = 1u << 19,
  dghColumnMove = 1u << 20,
  dghAutoFitRowHeight = 1u << 21,
  dghHotTrack = 1u << 22,
  dghExtendVertLines = 1u << 23,
};
using TDBGridEhOptions = LongWord;
constexpr TDBGridEhOptions kDefaultDBGridEhOptions = dghFixed3D | dghHighlightFocus | dghClearSelection |
                                                     dghDialogFind | dghColumnResize | dghColumnMove |
                                                     dghExtendVertLines;

enum TDBGridEhAllowedOperation : Byte { alopInsertEh = 1, alopUpdateEh = 2, alopDeleteEh = 4, alopAppendEh = 8 };
using TDBGridEhAllowedOperations = Byte;

enum TDBGridEhSelectionType : Byte { gstNon, gstRecordBookmarks, gstRectangle, gstColumns, gstAll };
// A set of selection kinds: bit (1 << kind).
using TDBGridEhAllowedSelections = Byte;
constexpr TDBGridEhAllowedSelections SelectionBit(TDBGridEhSelectionType kind) {
  return static_cast<TDBGridEhAllowedSelections>(1u << kind);
}

enum TDBGridEhEditAction : Byte { geaCutEh = 1, geaCopyEh = 2, geaPasteEh = 4, geaDeleteEh = 8, geaSelectAllEh = 16 };
using TDBGridEhEditActions = Byte;

enum TColumnValueKindEh : Byte {
  cvkCommon,
  cvkCheckboxes,
  cvkGraphic,
  cvkLookup,
  cvkPickList,
  cvkImageList,
  cvkKeyPickList,
};

enum TColumnButtonStyleEh : Byte {
  cbsAuto,
  cbsEllipsis,
  cbsNone,
  cbsUpDown,
  cbsDropDown,
  cbsAltUpDown,
  cbsAltDropDown,
};

enum TSortMarkerEh : Byte { smNoneEh, smDownEh, smUpEh };
enum TTextOrientationEh : Byte { tohHorizontal, tohVertical };
enum TFooterValueType : Byte { fvtNon, fvtSum, fvtAvg, fvtCount, fvtFieldValue, fvtStaticText };

// The members of a column's assigned-property set, in order.
enum TColumnEhAssignedProp : Byte {
  cpColor,
  cpWidth,
  cpFont,
  cpAlignment,
  cpReadOnly,
  cpTitleColor,
  cpTitleCaption,
  cpTitleAlignment,
  cpTitleFont,
  cpTitleButton,
  cpTitleEndEllipsis,
  cpTitleToolTips,
  cpTitleOrientation,
  cpImeMode,
  cpImeName,
  cpWordWrap,
  cpLookupDisplayFields,
  cpCheckboxes,
  cpAlwaysShowEditButton,
  cpEndEllipsis,
  cpAutoDropDown,
  cpDblClickNextVal,
  cpToolTips,
  cpDropDownSizing,
  cpDropDownShowTitles,
  cpLayout,
  cpHighlightRequired,
  cpBiDiMode,
  cpTextEditing,
};
using TColumnEhAssignedProps = LongWord;  // bit (1 << member)
constexpr TColumnEhAssignedProps PropBit(TColumnEhAssignedProp p) { return 1u << p; }

// Where a grid cell lies: the horizontal kind (indicator column or data column) and the
// vertical kind (title, filter row, data row or footer row).
enum TCellAreaHorzEh : Byte { cahIndicator = 0, cahData = 1 };
enum TCellAreaVertEh : Byte { cavTitle = 0, cavFilter = 1, cavData = 2, cavFooter = 4 };
struct TCellAreaTypeEh {
  TCellAreaHorzEh Horz = cahIndicator;
  TCellAreaVertEh Vert = cavTitle;
  bool operator==(const TCellAreaTypeEh&) const = default;
};

// Events of the grid.
using TDBGridEhClickEvent = std::function<void(TColumnEh* column)>;
using TCheckTitleEhBtnEvent = std::function<void(TObject* sender, Integer acol, TColumnEh* column, bool& enabled)>;
using TTitleEhClickEvent = std::function<void(TObject* sender, Integer acol, TColumnEh* column)>;
using TDrawColumnEhCellEvent = std::function<void(TObject* sender, const TRect& rect, Integer dataCol,
                                                  TColumnEh* column, TGridDrawState state)>;
using TDrawDataCellEvent = std::function<void(TObject* sender, const TRect& rect, TField* field, TGridDrawState state)>;
using TDrawFooterCellEvent = std::function<void(TObject* sender, Integer dataCol, Integer row, TColumnEh* column,
                                                const TRect& rect, TGridDrawState state)>;
using TGetCellEhParamsEvent = std::function<void(TObject* sender, TColumnEh* column, TFont* font, TColor& background,
                                                 TGridDrawState state)>;
using TGetFooterParamsEvent =
    std::function<void(TObject* sender, Integer dataCol, Integer row, TColumnEh* column, TFont* font,
                       TColor& background, TAlignment& alignment, TGridDrawState state, AnsiString& text)>;
using TGetBtnEhParamsEvent = std::function<void(TObject* sender, TColumnEh* column, TFont* font, TColor& background,
                                                TSortMarkerEh& sortMarker, bool isDown)>;
using TGetDBGridEhRowHeightEvent = std::function<void(TObject* sender, Integer& rowHeight)>;
using TMovedEvent = std::function<void(TObject* sender, Integer fromIndex, Integer toIndex)>;
using TDBGridEhAdvDrawColumnDataEvent =
    std::function<void(TCustomDBGridEh* sender, TGridCoord cell, TGridCoord areaCell, TColumnEh* column,
                       const TRect& rect, TColCellParamsEh& params, bool& processed)>;

// Events of a column.
using TGetColCellParamsEventEh = std::function<void(TObject* sender, bool editMode, TColCellParamsEh* params)>;
using TColCellUpdateDataEventEh = std::function<void(TObject* sender, AnsiString& text, Variant& value,
                                                     bool& useText, bool& handled)>;
using TNotInListEventEh = std::function<void(TObject* sender, const AnsiString& newText, bool& recheckInList)>;
using TColumnCheckDrawRequiredStateEventEh = std::function<void(TObject* sender, const AnsiString& text,
                                                                bool& drawState)>;

// Cell tooltips: what OnDataHintShow may change before a data cell's tooltip shows
// (positions in client coordinates while the events run).
struct TDBGridEhDataHintParams {
  TPoint HintPos;
  Integer HintMaxWidth = 0;
  TColor HintColor = clInfoBk;
  TFont* HintFont = nullptr;
  TRect CursorRect;
  Integer ReshowTimeout = 0;
  Integer HideTimeout = 0;
  AnsiString HintStr;
};
using TDBGridEhHintShowPauseEvent = std::function<void(TObject* sender, TPoint cursorPos, TGridCoord cell,
                                                       TPoint inCellCursorPos, TColumnEh* column, Integer& hintPause,
                                                       bool& processed)>;
using TDBGridEhDataHintShowEvent =
    std::function<void(TObject* sender, TPoint cursorPos, TGridCoord cell, TPoint inCellCursorPos, TColumnEh* column,
                       TDBGridEhDataHintParams& params, bool& processed)>;
