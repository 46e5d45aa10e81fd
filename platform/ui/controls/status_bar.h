// TStatusBar, the class library's status bar over the native "msctls_statusbar32", with
// its panels.
#pragma once

#include <memory>

#include "platform/classes/collection.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/statusbar.h"

enum TStatusPanelStyle { psText, psOwnerDraw };
enum TStatusPanelBevel { pbNone, pbLowered, pbRaised };

class TStatusBar;

class TStatusPanel : public TCollectionItem {
 public:
  explicit TStatusPanel(TCollection* collection);

  AnsiString GetText() const { return text_; }
  void SetText(const AnsiString& value);
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer value);
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TStatusPanelBevel GetBevel() const { return bevel_; }
  void SetBevel(TStatusPanelBevel value);
  TStatusPanelStyle GetStyle() const { return style_; }
  void SetStyle(TStatusPanelStyle value);
  void Assign(TPersistent* source) override;

 private:
  AnsiString text_;
  Integer width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  TStatusPanelBevel bevel_ = pbLowered;
  TStatusPanelStyle style_ = psText;
};

class TStatusPanels : public TCollection {
 public:
  explicit TStatusPanels(TStatusBar* statusBar);
  TStatusPanel* Add() { return static_cast<TStatusPanel*>(TCollection::Add()); }
  TStatusPanel* Items(Integer index) const { return static_cast<TStatusPanel*>(TCollection::Items(index)); }
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TStatusBar* statusBar_;
};

using TDrawPanelEvent = std::function<void(TStatusBar* statusBar, TStatusPanel* panel, const TRect& rect)>;

class TStatusBar : public TWinControl {
 public:
  explicit TStatusBar(TComponent* owner);
  ~TStatusBar() override;

  TStatusPanels* GetPanels() { return panels_.get(); }
  void SetPanels(TStatusPanels* value) { panels_->Assign(value); }
  // One text over the whole bar instead of the panels.
  bool GetSimplePanel() const { return simplePanel_; }
  void SetSimplePanel(bool value);
  AnsiString GetSimpleText() const { return simpleText_; }
  void SetSimpleText(const AnsiString& value);
  bool GetSizeGrip() const { return sizeGrip_; }
  void SetSizeGrip(bool value);
  // The canvas OnDrawPanel draws on.
  TCanvas* GetCanvas() { return canvas_.get(); }

  TDrawPanelEvent OnDrawPanel;

  // Pushes the panels' widths and texts to the window.
  void UpdatePanels(bool updateRects, bool updateText);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& m) override;
  virtual void DrawPanel(TStatusPanel* panel, const TRect& rect);

 private:
  friend class TStatusPanels;
  std::unique_ptr<TStatusPanels> panels_;
  std::unique_ptr<TCanvas> canvas_;  // wraps the DC of WM_DRAWITEM
  bool simplePanel_ = false;
  AnsiString simpleText_;
  bool sizeGrip_ = true;
};

// Registers TStatusBar and its panels with the layout registries; idempotent.
void RegisterStatusBarClasses();
