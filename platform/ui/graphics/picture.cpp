#include "platform/ui/graphics/picture.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"
#include "platform/ui/graphics/graphics_colors.h"
#include "platform/ui/graphics/imagelist.h"

namespace {

constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";

struct FileFormat {
  AnsiString Extension;  // lower case, no dot
  AnsiString Description;
  TGraphicClass Class;
};
struct ClipboardFormat {
  UINT Format;
  TGraphicClass Class;
};

struct Registry {
  std::mutex Mutex;
  std::vector<FileFormat> Files;          // Later registrations first.
  std::vector<ClipboardFormat> Clipboard;  // Later registrations first.
  Registry() {
    Files.push_back({"ico", "Icons", GraphicClassOf<TIcon>()});
    Files.push_back({"bmp", "Bitmaps", GraphicClassOf<TBitmap>()});
    Clipboard.push_back({CF_BITMAP, GraphicClassOf<TBitmap>()});
  }
};

Registry& Formats() {
  static Registry r;
  return r;
}

// Every class known by a registration or built in, for finding the class of a graphic.
TGraphicClass ClassOf(const TGraphic& g) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  for (const FileFormat& f : r.Files)
    if (*f.Class.Type == typeid(g)) return f.Class;
  for (const ClipboardFormat& c : r.Clipboard)
    if (*c.Class.Type == typeid(g)) return c.Class;
  if (typeid(g) == typeid(TBitmap)) return GraphicClassOf<TBitmap>();
  if (typeid(g) == typeid(TIcon)) return GraphicClassOf<TIcon>();
  return {};
}

}  // namespace

AnsiString TGraphicClass::ClassName() const { return Type != nullptr ? ClassNameOf(*Type) : AnsiString(); }

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed(TObject*) {
  if (OnChange) OnChange(this);
}

void TPicture::Replace(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  if (graphic_ != nullptr) graphic_->OnChange = [this](TObject* s) { Changed(s); };
  Changed(this);
}

void TPicture::SetGraphic(TGraphic* value) {
  if (value == graphic_.get()) return;
  if (value == nullptr) {
    Replace(nullptr);
    return;
  }
  const TGraphicClass cls = ClassOf(*value);
  if (cls.IsNull()) throw EInvalidGraphic(Format("Cannot assign a %s to a %s", {value->ClassName(), ClassName()}));
  std::unique_ptr<TGraphic> copy = cls.Create();
  copy->Assign(value);
  Replace(std::move(copy));
}

template <class G>
G* TPicture::ForceType() {
  if (auto* g = dynamic_cast<G*>(graphic_.get())) return g;
  Replace(std::make_unique<G>());
  return static_cast<G*>(graphic_.get());
}

TBitmap* TPicture::GetBitmap() { return ForceType<TBitmap>(); }
TIcon* TPicture::GetIcon() { return ForceType<TIcon>(); }

void TPicture::LoadFromFile(const AnsiString& fileName) {
  AnsiString ext = ExtractFileExt(fileName);
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  const TGraphicClass cls = GraphicClassOfExtension(ext);
  if (cls.IsNull()) throw EInvalidGraphic(Format(SUnknownExtension, {ext}));
  std::unique_ptr<TGraphic> g = cls.Create();
  g->LoadFromFile(fileName);
  Replace(std::move(g));
}

void TPicture::SaveToFile(const AnsiString& fileName) {
  if (graphic_ != nullptr) graphic_->SaveToFile(fileName);
}

void TPicture::LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette) {
  TGraphicClass cls;
  {
    Registry& r = Formats();
    std::lock_guard<std::mutex> guard(r.Mutex);
    for (const ClipboardFormat& c : r.Clipboard)
      if (c.Format == format) {
        cls = c.Class;
        break;
      }
  }
  if (cls.IsNull()) throw EInvalidGraphic(SUnknownClipboardFormat);
  std::unique_ptr<TGraphic> g = cls.Create();
  g->LoadFromClipboardFormat(format, data, palette);
  Replace(std::move(g));
}

void TPicture::SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette) {
  format = 0;
  data = 0;
  palette = nullptr;
  if (graphic_ != nullptr) graphic_->SaveToClipboardFormat(format, data, palette);
}

bool TPicture::SupportsClipboardFormat(UINT format) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  return std::any_of(r.Clipboard.begin(), r.Clipboard.end(), [&](const ClipboardFormat& c) { return c.Format == format; });
}

void TPicture::RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                  const TGraphicClass& graphicClass) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  r.Files.insert(r.Files.begin(), FileFormat{LowerCase(extension), description, graphicClass});
}

void TPicture::RegisterClipboardFormat(UINT format, const TGraphicClass& graphicClass) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  r.Clipboard.insert(r.Clipboard.begin(), ClipboardFormat{format, graphicClass});
}

void TPicture::UnregisterGraphicClass(const TGraphicClass& graphicClass) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  std::erase_if(r.Files, [&](const FileFormat& f) { return f.Class == graphicClass; });
  std::erase_if(r.Clipboard, [&](const ClipboardFormat& c) { return c.Class == graphicClass; });
}

TGraphicClass TPicture::GraphicClassOfExtension(const AnsiString& extension) {
  const AnsiString ext = LowerCase(extension);
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  for (const FileFormat& f : r.Files)
    if (f.Extension == ext) return f.Class;
  return {};
}

TGraphicClass TPicture::GraphicClassOfData(const AnsiString& data) {
  // Stored pictures (a BLOB field's value) carry no file name, so the format is known only by
  // its leading bytes.
  struct Signature {
    std::string_view Bytes;
    const char* Extension;
  };
  static constexpr Signature kSignatures[] = {{{"BM", 2}, "bmp"},
                                              {{"\0\0\1\0", 4}, "ico"},
                                              {{"GIF87a", 6}, "gif"},
                                              {{"GIF89a", 6}, "gif"}};
  const std::string_view head(data);
  for (const Signature& s : kSignatures)
    if (head.substr(0, s.Bytes.size()) == s.Bytes) return GraphicClassOfExtension(s.Extension);
  return {};
}

TGraphicClass TPicture::GraphicClassNamed(const AnsiString& className) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  for (const FileFormat& f : r.Files)
    if (SameText(f.Class.ClassName(), className)) return f.Class;
  for (const ClipboardFormat& c : r.Clipboard)
    if (SameText(c.Class.ClassName(), className)) return c.Class;
  return {};
}

void TPicture::Assign(TPersistent* source) {
  if (source == nullptr) {
    SetGraphic(nullptr);
  } else if (auto* p = dynamic_cast<TPicture*>(source)) {
    if (p != this) SetGraphic(p->graphic_.get());
  } else if (auto* g = dynamic_cast<TGraphic*>(source)) {
    SetGraphic(g);
  } else {
    TPersistent::Assign(source);
  }
}

void TPicture::AssignTo(TPersistent* dest) {
  // A graphic, or the clipboard, takes the picture's graphic.
  if (graphic_ != nullptr && (dynamic_cast<TGraphic*>(dest) != nullptr || dynamic_cast<TClipboard*>(dest) != nullptr)) {
    dest->Assign(graphic_.get());
    return;
  }
  TPersistent::AssignTo(dest);
}

void TPicture::DefineProperties(TFiler& filer) {
  auto read = [this](TStream& s) {
    std::uint8_t length = 0;
    if (s.Read(&length, 1) != 1) throw EInvalidGraphic("Bitmap image is not valid");
    AnsiString name(length, '\0');
    if (length != 0) s.ReadBuffer(name.data(), length);
    const TGraphicClass cls = GraphicClassNamed(name);
    if (cls.IsNull()) {
      Replace(nullptr);
      return;
    }
    std::unique_ptr<TGraphic> g = cls.Create();
    g->ReadData(s);
    Replace(std::move(g));
  };
  auto write = [this](TStream& s) {
    const AnsiString name = graphic_ != nullptr ? graphic_->ClassName() : AnsiString();
    const auto length = static_cast<std::uint8_t>(std::min<size_t>(name.size(), 255));
    s.WriteBuffer(&length, 1);
    if (length != 0) s.WriteBuffer(name.data(), length);
    if (graphic_ != nullptr) graphic_->WriteData(s);
  };
  filer.DefineBinaryProperty("Data", read, write, graphic_ != nullptr && !graphic_->GetEmpty());
}

AnsiString GraphicFilter(const TGraphicClass& graphicClass) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  std::vector<const FileFormat*> chosen;
  // Registration order (the list keeps the latest first).
  for (auto it = r.Files.rbegin(); it != r.Files.rend(); ++it)
    if (graphicClass.IsNull() || it->Class == graphicClass) chosen.push_back(&*it);
  AnsiString masks, parts;
  for (const FileFormat* f : chosen) {
    if (!masks.empty()) masks += ";";
    masks += "*." + f->Extension;
    parts += "|" + f->Description + " (*." + f->Extension + ")|*." + f->Extension;
  }
  if (chosen.size() > 1) return "All (" + masks + ")|" + masks + parts;
  return parts.empty() ? parts : parts.substr(1);
}

AnsiString GraphicExtension(const TGraphicClass& graphicClass) {
  Registry& r = Formats();
  std::lock_guard<std::mutex> guard(r.Mutex);
  for (auto it = r.Files.rbegin(); it != r.Files.rend(); ++it)
    if (it->Class == graphicClass) return it->Extension;
  return {};
}

// ---------------------------------------------------------------------------------------
// Layout registration

namespace {

const TEnumInfo& CharsetInfo() {
  static const TEnumInfo info{{"ANSI_CHARSET", 0},       {"DEFAULT_CHARSET", 1},   {"SYMBOL_CHARSET", 2},
                              {"MAC_CHARSET", 77},       {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
                              {"JOHAB_CHARSET", 130},    {"GB2312_CHARSET", 134},   {"CHINESEBIG5_CHARSET", 136},
                              {"GREEK_CHARSET", 161},    {"TURKISH_CHARSET", 162},  {"VIETNAMESE_CHARSET", 163},
                              {"HEBREW_CHARSET", 177},   {"ARABIC_CHARSET", 178},   {"BALTIC_CHARSET", 186},
                              {"RUSSIAN_CHARSET", 204},  {"THAI_CHARSET", 222},     {"EASTEUROPE_CHARSET", 238},
                              {"OEM_CHARSET", 255}};
  return info;
}

template <class B>
void NamedEnum(B& builder, const TEnumInfo& names) {
  builder.Info().Properties.back().Enum = &names;
}

}  // namespace

void RegisterGraphicsClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  static const TEnumInfo pitches = TEnumInfo::Sequential({"fpDefault", "fpVariable", "fpFixed"});
  static const TEnumInfo fontStyles = TEnumInfo::Flags({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});
  static const TEnumInfo penStyles = TEnumInfo::Sequential(
      {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"});
  static const TEnumInfo penModes = TEnumInfo::Sequential(
      {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
       "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"});
  static const TEnumInfo brushStyles = TEnumInfo::Sequential(
      {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"});
  static const TEnumInfo drawingStyles = TEnumInfo::Sequential({"dsFocus", "dsSelected", "dsNormal", "dsTransparent"});
  static const TEnumInfo imageTypes = TEnumInfo::Sequential({"itImage", "itMask"});

  auto font = RegisterClass<TFont>("TFont");
  font.Property("Charset", &TFont::GetCharset, &TFont::SetCharset);
  NamedEnum(font, CharsetInfo());
  font.Property("Color", &TFont::GetColor, &TFont::SetColor);
  NamedEnum(font, ColorIdentInfo());
  font.Property("Height", &TFont::GetHeight, &TFont::SetHeight)
      .Property("Name", &TFont::GetName, &TFont::SetName)
      .Enum("Pitch", &TFont::GetPitch, &TFont::SetPitch, pitches, fpDefault)
      .Property("Size", &TFont::GetSize, &TFont::SetSize)
      .Set("Style", &TFont::GetStyle, &TFont::SetStyle, fontStyles, 0);
  // Height carries the size; Size is read but not written.
  for (TPropInfo& p : font.Info().Properties)
    if (p.Name == "Size") p.Stored = [](TObject*) { return false; };

  auto pen = RegisterClass<TPen>("TPen");
  pen.Property("Color", &TPen::GetColor, &TPen::SetColor, clBlack);
  NamedEnum(pen, ColorIdentInfo());
  pen.Enum("Mode", &TPen::GetMode, &TPen::SetMode, penModes, pmCopy)
      .Enum("Style", &TPen::GetStyle, &TPen::SetStyle, penStyles, psSolid)
      .Property("Width", &TPen::GetWidth, &TPen::SetWidth, 1);

  auto brush = RegisterClass<TBrush>("TBrush");
  brush.Property("Color", &TBrush::GetColor, &TBrush::SetColor, clWhite);
  NamedEnum(brush, ColorIdentInfo());
  brush.Enum("Style", &TBrush::GetStyle, &TBrush::SetStyle, brushStyles, bsSolid);

  RegisterClass<TPicture>("TPicture");
  RegisterClass<TBitmap>("TBitmap");
  RegisterClass<TIcon>("TIcon");

  auto images = RegisterClass<TCustomImageList>("TCustomImageList");
  images.Field("AllocBy", &TCustomImageList::AllocBy, 4);
  images.Property("BkColor", &TCustomImageList::GetBkColor, &TCustomImageList::SetBkColor, clNone);
  NamedEnum(images, ColorIdentInfo());
  images.Property("BlendColor", &TCustomImageList::GetBlendColor, &TCustomImageList::SetBlendColor, clNone);
  NamedEnum(images, ColorIdentInfo());
  images.Enum("DrawingStyle", &TCustomImageList::GetDrawingStyle, &TCustomImageList::SetDrawingStyle, drawingStyles, dsNormal)
      .Property("Height", &TCustomImageList::GetHeight, &TCustomImageList::SetHeight, 16)
      .Enum("ImageType", &TCustomImageList::GetImageType, &TCustomImageList::SetImageType, imageTypes, itImage)
      .Property("Masked", &TCustomImageList::GetMasked, &TCustomImageList::SetMasked, true)
      .Property("Width", &TCustomImageList::GetWidth, &TCustomImageList::SetWidth, 16);
  RegisterClass<TImageList>("TImageList");
}
