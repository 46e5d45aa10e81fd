// The text layout format: its syntax tree, the parser and the canonical printer.
//
//   object frmMain: TfrmMain          header: "object" | "inherited" | "inline",
//     Left = 10                       [Name ":"] ClassName
//     Font.Name = 'Tahoma'            property: dotted name "=" value
//     Caption = 'It''s'#13#10'ok'     strings: quoted parts ('' is a quote) and #NNN codes,
//     Hint =                          joined; a long one is split with "+" across lines
//       'first part ' +
//       'second part'
//     Ratio = 1.5                     integers (also $hex), floats
//     Align = alClient                identifiers: enumerations, True/False, events,
//     Anchors = [akLeft, akTop]       component references ("Form2.Edit1"); sets
//     Items.Strings = (               lists
//       'a'
//       'b')
//     Columns = <                     collections
//       item
//         Width = 40
//       end>
//     Data = {                        binary, as hexadecimal digits
//       0A0B0C}
//     object btnOK: TButton           nested objects after the properties
//     end
//   end
//
// Text is GBK, as at run time. A #NNN code above 255 makes the string wide (UTF-16); wide
// strings print the characters GBK cannot hold as #NNNNN. The printer writes two spaces
// per level, 64 characters of a string per line, 32 bytes of binary per line; text
// printed from a tree and parsed again gives the same tree.
#pragma once

#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

enum class TLayoutValueKind { Integer, Float, String, WideString, Ident, Set, List, Collection, Binary };

struct TLayoutProperty;

// One collection item: item ... end.
struct TLayoutItem {
  std::vector<TLayoutProperty> Properties;
  Integer Line = 0;
};

struct TLayoutValue {
  TLayoutValueKind Kind = TLayoutValueKind::Integer;
  Int64 Int = 0;                           // Integer
  Extended Float = 0;                      // Float
  AnsiString Text;                         // String, Ident, Float (as written), Binary (bytes)
  WideString Wide;                         // WideString
  std::vector<AnsiString> Names;           // Set
  std::vector<TLayoutValue> Items;         // List
  std::vector<TLayoutItem> CollectionItems;  // Collection
  Integer Line = 0;                        // where the value starts

  static TLayoutValue OfInteger(Int64 v);
  static TLayoutValue OfString(AnsiString v);
  static TLayoutValue OfIdent(AnsiString v);
  // A float written with the fewest digits that read back as the same value of its type.
  static TLayoutValue OfFloat(float v);
  static TLayoutValue OfFloat(double v);
  static TLayoutValue OfFloat(Extended v);
};

struct TLayoutProperty {
  AnsiString Name;  // dotted path: "Font.Name"
  TLayoutValue Value;
  Integer Line = 0;
};

struct TLayoutObject {
  enum TKind { okObject, okInherited, okInline };
  TKind Kind = okObject;
  AnsiString Name;       // may be empty
  AnsiString ClassName;
  std::vector<TLayoutProperty> Properties;
  std::vector<TLayoutObject> Children;
  Integer Line = 0;
};

// Parses one top-level object. sourceName is used in error messages, which read
// "<sourceName> line <n>: <problem>"; raises EReadError.
TLayoutObject ParseLayout(const AnsiString& text, const AnsiString& sourceName);

// The canonical text of object, ending with a line break.
AnsiString PrintLayout(const TLayoutObject& object);

// "<sourceName> line <line>: <message>".
[[noreturn]] void LayoutError(const AnsiString& sourceName, Integer line, const AnsiString& message);
