// TPicture: holds one graphic of any registered kind and picks the kind by file extension
// or clipboard format. Graphic kinds register themselves (the bitmap and the icon are
// built in; the GIF codec adds "gif").
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/icon.h"

// A graphic class: its type and a factory of empty instances.
struct TGraphicClass {
  const std::type_info* Type = nullptr;
  std::function<std::unique_ptr<TGraphic>()> Create;

  bool IsNull() const { return Type == nullptr; }
  // "TBitmap": the name layouts store with a picture's data.
  AnsiString ClassName() const;
  friend bool operator==(const TGraphicClass& a, const TGraphicClass& b) {
    return a.Type == b.Type || (a.Type != nullptr && b.Type != nullptr && *a.Type == *b.Type);
  }
};

template <class G>
TGraphicClass GraphicClassOf() {
  return TGraphicClass{&typeid(G), [] { return std::unique_ptr<TGraphic>(std::make_unique<G>()); }};
}

class TPicture : public TPersistent {
 public:
  TPicture();
  ~TPicture() override;

  // The graphic held, or nullptr. Setting copies value into a new graphic of its class
  // (nullptr empties the picture); the class must be registered.
  TGraphic* GetGraphic() const { return graphic_.get(); }
  void SetGraphic(TGraphic* value);
  // The graphic as a bitmap (icon): a picture holding another kind, or nothing, first
  // gets an empty one.
  TBitmap* GetBitmap();
  void SetBitmap(TBitmap* value) { SetGraphic(value); }
  TIcon* GetIcon();
  void SetIcon(TIcon* value) { SetGraphic(value); }
  Integer GetWidth() const { return graphic_ != nullptr ? graphic_->GetWidth() : 0; }
  Integer GetHeight() const { return graphic_ != nullptr ? graphic_->GetHeight() : 0; }

  // Loads a file into a new graphic of the class registered for its extension; raises
  // EInvalidGraphic "Unknown picture file extension (.ext)" for others. The picture keeps
  // its graphic when loading fails.
  void LoadFromFile(const AnsiString& fileName);
  // Saves the graphic (nothing when empty).
  void SaveToFile(const AnsiString& fileName);
  // Clipboard data of a registered format; EInvalidGraphic "Unsupported clipboard format"
  // for others.
  void LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette);
  void SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette);
  static bool SupportsClipboardFormat(UINT format);

  // Registry. Extensions are given without the dot and compare without regard to case; a
  // later registration of an extension takes precedence.
  static void RegisterFileFormat(const AnsiString& extension, const AnsiString& description,
                                 const TGraphicClass& graphicClass);
  static void RegisterClipboardFormat(UINT format, const TGraphicClass& graphicClass);
  static void UnregisterGraphicClass(const TGraphicClass& graphicClass);
  // The class registered for an extension / a stored class name; null when none.
  static TGraphicClass GraphicClassOfExtension(const AnsiString& extension);
  static TGraphicClass GraphicClassNamed(const AnsiString& className);
  // The class registered for the file format whose signature starts data (a bitmap's "BM",
  // an icon's header, "GIF87a"/"GIF89a"); null for other bytes or a format not registered.
  static TGraphicClass GraphicClassOfData(const AnsiString& data);

  void Assign(TPersistent* source) override;
  // The picture inside a layout: "Data" = the class name as a length-prefixed string,
  // then the graphic's ReadData/WriteData form.
  void DefineProperties(TFiler& filer) override;

  TNotifyEvent OnChange;

 protected:
  void AssignTo(TPersistent* dest) override;
  virtual void Changed(TObject* sender);

 private:
  // Takes ownership of graphic (may be nullptr) and reports the change.
  void Replace(std::unique_ptr<TGraphic> graphic);
  template <class G>
  G* ForceType();

  std::unique_ptr<TGraphic> graphic_;  // The graphic held, or nullptr.
};

// Open/save dialog filters of the registered formats of a class (null: all classes):
// "All (*.bmp;*.ico)|*.bmp;*.ico|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico".
AnsiString GraphicFilter(const TGraphicClass& graphicClass);
// The first extension registered for a class ("bmp"), empty when none.
AnsiString GraphicExtension(const TGraphicClass& graphicClass);

// Registers the fonts, pens, brushes, pictures, bitmaps, icons and image lists with the
// layout class registry, with their stored properties. Colours are integer properties
// whose names (clBtnFace) are listed in their TPropInfo::Enum, as character sets are.
// Safe to call more than once.
void RegisterGraphicsClasses();
