// The RTF exporter: one table holding the title rows, a row per record and a row per footer
// row, each cell with its borders, shading, alignment and font as the grid paints it.
//
// Document (lines end in CR LF):
//   {\rtf0\ansi\ansicpg936
//   {\colortbl\red0\green0\blue0;\red255\green255\blue255;...}
//   {\fonttbl\f0\fnil\fcharset134 name;...}
//   rows...
//   }
// A row:
//   \trowd\trgaph40
//   per cell: a line per drawn border ("\clbrdrl\brdrs\brdrcf0", t, b, r in that order),
//             then "\clshdng10000\clcfpat<shading>\cellx<right edge in twips>"
//   {\trrh0
//   per cell: \pard\intbl{<\ql|\qr|\qc>\sb<s>\sa<s>\fs<2*pt>[\b][\i][\strike][\ul]\f<n>\cf<n>\cb<n> <text>\cell}
//   \pard\intbl\row}
// Texts are escaped: "\", "{" and "}" get a backslash, bytes >= 0x80 are written as \'hh
// (GBK, declared by \ansicpg936 and \fcharset134), so a cell cannot inject control words
// or unbalance the groups, and a reader does not take the Chinese bytes for its own
// default code page.
// The colour and font tables are known only after the body is written, so the body is
// assembled in a memory stream first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "grid/editors/memory_stream_eh.h"
#include "platform/classes/memory_stream.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_imp_exp.h"
#include "grid/grid/head_tree_node.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"

namespace {

// Appends text escaped to out. Backslashes and braces would otherwise end the cell's text or
// break the document's groups, and 8-bit bytes go as hexadecimal escapes. Both bytes of a
// double-byte character are escaped: its trail byte may be an ASCII letter, a backslash or a
// brace, and a reader joins only adjacent escapes into one character.
void AppendEscapedRtf(AnsiString& out, const AnsiString& text) {
  static const char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 8);
  auto hex = [&](unsigned char b) {
    out += "\\'";
    out += kHex[b >> 4];
    out += kHex[b & 15];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '\\' || ch == '{' || ch == '}') {
      out += '\\';
      out += ch;
    } else if (b >= 0x80) {
      hex(b);
      if (CharSizeAt(text, i) == 2) hex(static_cast<unsigned char>(text[++i]));
    } else {
      out += ch;
    }
  }
}

AnsiString EscapeRtf(const AnsiString& text) {
  AnsiString out;
  AppendEscapedRtf(out, text);
  return out;
}

AnsiString RtfAlignment(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return "\\qr";
    case taCenter:
      return "\\qc";
    default:
      return "\\ql";
  }
}

AnsiString ColorKey(TColor color) {
  const COLORREF rgb = ColorToRGB(color);
  char key[16];
  std::snprintf(key, sizeof key, "%3u%3u%3u", static_cast<unsigned>(rgb & 0xFF), static_cast<unsigned>((rgb >> 8) & 0xFF),
                static_cast<unsigned>((rgb >> 16) & 0xFF));
  return key;
}

const AnsiString kAllBorders = "ltbr";

}  // namespace

TDBGridEhExportAsRTF::TDBGridEhExportAsRTF() = default;
TDBGridEhExportAsRTF::~TDBGridEhExportAsRTF() = default;

void TDBGridEhExportAsRTF::PutRtf(const AnsiString& text) { WriteAnsiBytes(Stream, text); }

void TDBGridEhExportAsRTF::PutRtfLine(const AnsiString& text) { WriteAnsiBytes(Stream, text + "\r\n"); }

Integer TDBGridEhExportAsRTF::RtfColorIndex(TColor color) {
  for (const auto& known : colorIndexes_)
    if (known.first == color) return known.second;
  const AnsiString key = ColorKey(color);
  Integer index = -1;
  for (Integer i = 0; i < ColorTable->Count() && index < 0; ++i)
    if (ColorTable->Strings(i) == key) index = i;
  if (index < 0) index = ColorTable->Add(key);
  colorIndexes_.emplace_back(color, index);
  return index;
}

Integer TDBGridEhExportAsRTF::RtfFontIndex(const AnsiString& name) {
  if (lastFontIndex_ >= 0 && name == lastFontName_) return lastFontIndex_;
  Integer index = -1;
  for (Integer i = 0; i < FontTable->Count() && index < 0; ++i)
    if (AnsiSameText(FontTable->Strings(i), name)) index = i;
  if (index < 0) index = FontTable->Add(name);
  lastFontName_ = name;
  lastFontIndex_ = index;
  return index;
}

void TDBGridEhExportAsRTF::AppendRtfText(AnsiString& out, TFont* font, const AnsiString& text, TColor background) {
  out += "\\fs";
  out += IntToStr(std::abs(font->GetSize()) * 2);
  const TFontStyles style = font->GetStyle();
  if (style & fsBold) out += "\\b";
  if (style & fsItalic) out += "\\i";
  if (style & fsStrikeOut) out += "\\strike";
  if (style & fsUnderline) out += "\\ul";
  out += "\\f";
  out += IntToStr(RtfFontIndex(font->GetName()));
  out += "\\cf";
  out += IntToStr(RtfColorIndex(font->GetColor()));
  out += "\\cb";
  out += IntToStr(RtfColorIndex(background));
  out += ' ';
  AppendEscapedRtf(out, text);
}

void TDBGridEhExportAsRTF::PutRtfText(TFont* font, const AnsiString& text, TColor background) {
  AnsiString s;
  AppendRtfText(s, font, text, background);
  PutRtf(s);
}

AnsiString TDBGridEhExportAsRTF::Spacing() const { return Grid->GetFlat() ? "12" : "24"; }

AnsiString TDBGridEhExportAsRTF::DocumentHeader() {
  AnsiString header = "{\\rtf0\\ansi\\ansicpg936\r\n{\\colortbl";
  for (Integer i = 0; i < ColorTable->Count(); ++i) {
    const AnsiString key = ColorTable->Strings(i);
    header += "\\red" + IntToStr(std::atoi(key.substr(0, 3).c_str())) + "\\green" +
              IntToStr(std::atoi(key.substr(3, 3).c_str())) + "\\blue" + IntToStr(std::atoi(key.substr(6, 3).c_str())) +
              ";";
  }
  header += "}\r\n{\\fonttbl";
  for (Integer i = 0; i < FontTable->Count(); ++i)
    header += "\\f" + IntToStr(i) + "\\fnil\\fcharset134 " + EscapeRtf(FontTable->Strings(i)) + ";";
  header += "}\r\n";
  return header;
}

void TDBGridEhExportAsRTF::PutSnapshotRows() {
  if (!firstRowOnly_) return TDBGridEhExport::PutSnapshotRows();
  if (Snapshot->RowCount == 0) return;
  SnapshotRow = 0;
  PutDataRow(*ExportedColumns);
  SnapshotRow = -1;
}

void TDBGridEhExportAsRTF::WriteToStream(TStream* stream, bool exportAll) {
  ColorTable = std::make_unique<TStringList>();
  FontTable = std::make_unique<TStringList>();
  struct Cleanup {
    TDBGridEhExportAsRTF* self;
    ~Cleanup() {
      self->BodyStream.reset();
      self->ColorTable.reset();
      self->FontTable.reset();
    }
  } cleanup{this};
  colorIndexes_.clear();
  lastFontIndex_ = -1;
  lastDefinition_.clear();
  lastBorders_.clear();
  lastShading_.clear();
  cellPrefixes_.clear();
  RtfColorIndex(clBlack);
  RtfColorIndex(clWhite);
  RtfColorIndex(clBtnFace);
  if (Snapshot != nullptr) {
    // Every data row of a snapshot has its columns' looks: the title rows, one data row and
    // the footer rows name every colour and font the document uses. With the tables known
    // first, the body goes straight after them.
    class Discard : public TStream {
     public:
      Integer Read(void*, Integer) override { return 0; }
      Integer Write(const void*, Integer count) override { return count; }
      Int64 Seek(Int64, TSeekOrigin) override { return 0; }
    } discard;
    firstRowOnly_ = true;
    TDBGridEhExport::WriteToStream(&discard, exportAll);
    firstRowOnly_ = false;
    Stream = stream;
    WriteAnsiBytes(stream, DocumentHeader());
    TDBGridEhExport::WriteToStream(stream, exportAll);
    return;
  }
  // A memory stream written at its end takes the body at once, and the tables go in before
  // it afterwards: the body (150 MB for 100,000 rows) is then neither held twice nor copied
  // from one fresh block into another. Any other stream gets it from a body stream.
  auto* memory = dynamic_cast<TCustomMemoryStream*>(stream);
  if (memory != nullptr && stream->GetPosition() != stream->GetSize()) memory = nullptr;
  const Int64 start = stream->GetPosition();
  if (memory == nullptr) {
    BodyStream = std::make_unique<TMemoryStreamEh>();
    BodyStream->HalfCapacityStep = 65536;
  }
  TDBGridEhExport::WriteToStream(memory != nullptr ? stream : BodyStream.get(), exportAll);
  Stream = stream;
  const AnsiString header = DocumentHeader();
  if (memory != nullptr) {
    const Int64 bodySize = stream->GetPosition() - start;
    stream->WriteBuffer(header.data(), static_cast<Integer>(header.size()));  // room for the tables
    auto* bytes = static_cast<char*>(memory->Memory()) + start;
    std::memmove(bytes + header.size(), bytes, static_cast<size_t>(bodySize));
    std::memcpy(bytes, header.data(), header.size());
    return;
  }
  WriteAnsiBytes(Stream, header);
  // The body goes over straight from its block: a copy through a buffer would move the
  // whole body twice more.
  const auto* body = static_cast<const char*>(BodyStream->Memory());
  for (Int64 done = 0, size = BodyStream->GetSize(); done < size;) {
    const auto n = static_cast<Integer>(std::min<Int64>(size - done, Int64{1} << 30));
    Stream->WriteBuffer(body + done, n);
    done += n;
  }
}

void TDBGridEhExportAsRTF::EndExport() { PutRtf("}"); }

void TDBGridEhExportAsRTF::PutRowDefinition(const std::vector<AnsiString>& borders, const std::vector<TColor>& shading) {
  // Records one after another mostly define the same row: the text is made again only when
  // the borders or the shading differ from the last row's.
  if (lastDefinition_.empty() || borders != lastBorders_ || shading != lastShading_) {
    AnsiString d = "\\trowd\\trgaph40\r\n";
    const Integer resolution = std::max(GetDeviceCaps(Grid->GetCanvas()->GetHandle(), LOGPIXELSX), 1);
    Integer right = 0;
    for (Integer i = 0; i < ExportedColumns->Count(); ++i) {
      const AnsiString& b = borders[static_cast<size_t>(i)];
      if (b.find('l') != AnsiString::npos) d += "\\clbrdrl\\brdrs\\brdrcf0\r\n";
      if (b.find('t') != AnsiString::npos) d += "\\clbrdrt\\brdrs\\brdrcf0\r\n";
      if (b.find('b') != AnsiString::npos) d += "\\clbrdrb\\brdrs\\brdrcf0\r\n";
      if (b.find('r') != AnsiString::npos) d += "\\clbrdrr\\brdrs\\brdrcf0\r\n";
      right += static_cast<Integer>(static_cast<Int64>(ExportedColumns->ColumnAt(i)->GetWidth()) * 1440 / resolution);
      d += "\\clshdng10000\\clcfpat" + IntToStr(RtfColorIndex(shading[static_cast<size_t>(i)])) + "\\cellx" +
           IntToStr(right) + "\r\n";
    }
    d += "{\\trrh0\r\n";
    lastDefinition_ = std::move(d);
    lastBorders_ = borders;
    lastShading_ = shading;
  }
  PutRtf(lastDefinition_);
}

void TDBGridEhExportAsRTF::PutDataRow(TColumnsEhList& columns) {
  std::vector<TColor> shading;
  shading.reserve(static_cast<size_t>(columns.Count()));
  for (TColumnEh* column : columns.Items()) {
    TColor background = column->GetColor();
    if (Grid->OnGetCellParams) {
      TFont scratch;  // only a hook can want a font to change
      scratch.Assign(column->GetFont());
      Grid->OnGetCellParams(Grid, column, &scratch, background, 0);
    }
    shading.push_back(background);
  }
  if (allBorders_.size() != static_cast<size_t>(columns.Count()))
    allBorders_.assign(static_cast<size_t>(columns.Count()), kAllBorders);
  PutRowDefinition(allBorders_, shading);
  TDBGridEhExport::PutDataRow(columns);
  PutRtfLine("\\pard\\intbl\\row}");
}

void TDBGridEhExportAsRTF::PutDataCell(TColumnEh*, TColCellParamsEh& params) {
  // A column's cells mostly share their looks: what comes before the text is made once per
  // look, and each cell is written as that, its text and the cell's end.
  TFont* font = params.Font;
  const CellLooks looks{font, font->GetSize(), font->GetStyle(), font->GetColor(), params.Background,
                        params.Alignment};
  const CellPrefix* prefix = nullptr;
  for (const CellPrefix& known : cellPrefixes_)
    if (known.Looks == looks && known.FontName == font->GetName()) {
      prefix = &known;
      break;
    }
  if (prefix == nullptr) {
    if (cellPrefixes_.size() >= 64) cellPrefixes_.clear();  // looks that change by record
    CellPrefix made{looks, font->GetName(), "\\pard\\intbl{"};
    made.Text += RtfAlignment(params.Alignment);
    made.Text += "\\sb" + Spacing() + "\\sa" + Spacing();
    AppendRtfText(made.Text, font, AnsiString(), params.Background);
    cellPrefixes_.push_back(std::move(made));
    prefix = &cellPrefixes_.back();
  }
  WriteAnsiBytes(Stream, prefix->Text);
  const AnsiString& text = params.Text;
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '\\' || c == '{' || c == '}' || static_cast<unsigned char>(c) >= 0x80;
  });
  if (plain) {
    WriteAnsiBytes(Stream, text);
  } else {
    escaped_.clear();
    AppendEscapedRtf(escaped_, text);
    WriteAnsiBytes(Stream, escaped_);
  }
  WriteRawBytes(Stream, "\\cell}\r\n", 8);
}

void TDBGridEhExportAsRTF::PutFooterRow(TColumnsEhList& columns, Integer footerRow) {
  std::vector<TColor> shading;
  for (Integer i = 0; i < columns.Count(); ++i) {
    TFont font;
    shading.push_back(ComputeFooterCell(columns.ColumnAt(i), i, footerRow, &font).Background);
  }
  PutRowDefinition(std::vector<AnsiString>(static_cast<size_t>(columns.Count()), kAllBorders), shading);
  TDBGridEhExport::PutFooterRow(columns, footerRow);
  PutRtfLine("\\pard\\intbl\\row}");
}

void TDBGridEhExportAsRTF::PutFooterCell(Integer, Integer, const AnsiString& text, TAlignment alignment,
                                         TColor background, TFont* font, TColumnEh*) {
  PutRtf("\\pard\\intbl{" + RtfAlignment(alignment) + "\\sb" + Spacing() + "\\sa" + Spacing());
  PutRtfText(font, text, background);
  PutRtfLine("\\cell}");
}

void TDBGridEhExportAsRTF::PutTitleRow(TColumnsEhList& columns) {
  bool leaves = Grid->IsMultiTitle();
  for (TColumnEh* column : columns.Items())
    if (Grid->LeafOf(column->GetIndex()) == nullptr) leaves = false;
  if (leaves)
    PutMultiTitleRows(columns);
  else
    PutSingleTitleRow(columns);
}

void TDBGridEhExportAsRTF::PutSingleTitleRow(TColumnsEhList& columns) {
  std::vector<TColor> shading;
  for (TColumnEh* column : columns.Items()) shading.push_back(column->GetTitle()->GetColor());
  PutRowDefinition(std::vector<AnsiString>(static_cast<size_t>(columns.Count()), kAllBorders), shading);
  for (TColumnEh* column : columns.Items()) {
    TColumnTitleEh* title = column->GetTitle();
    PutRtf("\\pard\\intbl{" + RtfAlignment(title->GetAlignment()) + "\\sb" + Spacing() + "\\sa" + Spacing());
    PutRtfText(title->GetFont(), title->GetCaption(), title->GetColor());
    PutRtfLine("\\cell}");
  }
  PutRtfLine("\\pard\\intbl\\row}");
}

void TDBGridEhExportAsRTF::PutMultiTitleRows(TColumnsEhList& columns) {
  const size_t n = static_cast<size_t>(columns.Count());
  // The levels of the title tree: level 0 the leaves, each higher level the groups above.
  std::vector<THeadTreeNode*> current(n);
  std::vector<Integer> height(n);
  for (size_t c = 0; c < n; ++c) {
    current[c] = Grid->LeafOf(columns.ColumnAt(static_cast<Integer>(c))->GetIndex());
    height[c] = current[c]->Height;
  }
  // The tree's root is no title of its own: a node under it is at the top (moving on to the
  // root would put a row reading the root's own text, "Root", above every title). Each
  // pass moves the columns of the lowest accumulated height that are not at the top up one
  // node; a level is kept whenever it differs from the one below.
  THeadTreeNode* root = &Grid->HeaderTreeRoot();
  std::vector<std::vector<THeadTreeNode*>> levels;
  for (;;) {
    if (levels.empty() || levels.back() != current) levels.push_back(current);
    auto canMove = [&](size_t c) { return current[c]->Parent() != nullptr && current[c]->Parent() != root; };
    bool any = false;
    Integer lowest = 0;
    for (size_t c = 0; c < n; ++c)
      if (canMove(c) && (!any || height[c] < lowest)) lowest = height[c], any = true;
    bool moved = false;
    for (size_t c = 0; c < n; ++c) {
      THeadTreeNode* parent = current[c]->Parent();
      if (canMove(c) && height[c] == lowest) {
        current[c] = parent;
        height[c] += parent->Height;
        moved = true;
      }
    }
    if (!moved) break;
  }
  // Spans: a cell takes the cells below and to the right holding the same node.
  std::vector<std::vector<THeadTreeNode*>> cells = levels;
  std::set<std::pair<size_t, size_t>> noLeft, noRight, noTop, noBottom;
  for (size_t l = cells.size(); l-- > 0;)
    for (size_t c = 0; c < n; ++c) {
      THeadTreeNode* node = cells[l][c];
      if (node == nullptr) continue;
      size_t down = 0;
      while (down < l && levels[l - down - 1][c] == node) ++down;
      size_t across = 0;
      while (c + across + 1 < n && levels[l][c + across + 1] == node) ++across;
      for (size_t ll = l - down; ll <= l; ++ll)
        for (size_t cc = c; cc <= c + across; ++cc) {
          if (ll != l || cc != c) cells[ll][cc] = nullptr;
          if (cc != c) noLeft.insert({cc, ll});
          if (cc != c + across) noRight.insert({cc, ll});
          if (ll != l) noTop.insert({cc, ll});
          if (ll != l - down) noBottom.insert({cc, ll});
        }
    }
  const Integer resolution = std::max(GetDeviceCaps(Grid->GetCanvas()->GetHandle(), LOGPIXELSX), 1);
  const AnsiString spacing =
      IntToStr(static_cast<Integer>(std::abs(Grid->GetVTitleMargin()) / 2.0 / resolution * 1440 - 20));
  for (size_t l = levels.size(); l-- > 0;) {
    std::vector<AnsiString> borders(n);
    std::vector<TColor> shading(n);
    for (size_t c = 0; c < n; ++c) {
      if (!noLeft.count({c, l})) borders[c] += 'l';
      if (!noTop.count({c, l})) borders[c] += 't';
      if (!noBottom.count({c, l})) borders[c] += 'b';
      if (!noRight.count({c, l})) borders[c] += 'r';
      shading[c] = l == 0 ? columns.ColumnAt(static_cast<Integer>(c))->GetTitle()->GetColor() : Grid->GetFixedColor();
    }
    PutRowDefinition(borders, shading);
    for (size_t c = 0; c < n; ++c) {
      TColumnTitleEh* title = columns.ColumnAt(static_cast<Integer>(c))->GetTitle();
      TFont* font = l == 0 ? title->GetFont() : Grid->GetTitleFont();
      const TColor color = shading[c];
      THeadTreeNode* node = cells[l][c];
      if (node != nullptr) {
        PutRtf("\\pard\\intbl{\\qc\\sb" + spacing + "\\sa" + spacing);
        PutRtfText(font, node->Text, color);
      } else {
        PutRtf("\\pard\\intbl{\\qc");
        PutRtfText(font, AnsiString(), color);
      }
      PutRtfLine("\\cell}");
    }
    PutRtfLine("\\pard\\intbl\\row}");
  }
}
