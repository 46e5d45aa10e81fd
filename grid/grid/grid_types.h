// The base grid's value types: cell coordinates and ranges, draw states, grid states and
// options, and the error its layout operations raise.
#pragma once

#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

struct TGridCoord {
  Integer X = 0;  // column index
  Integer Y = 0;  // row index
  bool operator==(const TGridCoord&) const = default;
};

// A rectangle of cells, bounds inclusive.
struct TGridCellRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  bool operator==(const TGridCellRect&) const = default;
};

enum TGridDrawStateFlag : Byte { gdSelected = 1, gdFocused = 2, gdFixed = 4, gdHotTrack = 8, gdCurrent = 16 };
using TGridDrawState = Byte;  // a set of TGridDrawStateFlag bits

enum TGridStateEh : Byte {
  grsNormal = 0,
  grsSelecting = 1,
  grsRowSizing = 2,
  grsColSizing = 3,
  grsRowMoving = 4,
  grsColMoving = 5,
};

enum TBaseGridOptionEh : Word {
  bgoFixedVertLine = 1u << 0,
  bgoFixedHorzLine = 1u << 1,
  bgoVertLine = 1u << 2,
  bgoHorzLine = 1u << 3,
  bgoRangeSelect = 1u << 4,
  bgoDrawFocusSelected = 1u << 5,
  bgoRowSizing = 1u << 6,
  bgoColSizing = 1u << 7,
  bgoRowMoving = 1u << 8,
  bgoColMoving = 1u << 9,
  bgoEditing = 1u << 10,
  bgoTabs = 1u << 11,
  bgoRowSelect = 1u << 12,
  bgoAlwaysShowEditor = 1u << 13,
  bgoThumbTracking = 1u << 14,
  bgoExtendVertLines = 1u << 15,
};
using TBaseGridOptionsEh = Word;  // a set of TBaseGridOptionEh bits

// Element 0 holds the entry count, element i + 1 the entry of cell i; empty means "all
// default".
using TIntegerArray = std::vector<Integer>;

// The grid's layout errors.
class EInvalidGridOperationEh : public Exception {
 public:
  using Exception::Exception;
};
[[noreturn]] void RaiseGridError(const AnsiString& message);

// The normalised rectangle spanned by two cells.
TGridCellRect MakeGridRect(TGridCoord a, TGridCoord b);
