// THeaderControl, the class library's header over the native "SysHeader32": its sections
// (THeaderSection in THeaderSections) become the window's items, and the window's tracking
// and clicks come back as the section events.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/collection.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/header.h"

enum THeaderSectionStyle { hsText, hsOwnerDraw };
enum TSectionTrackState { tsTrackBegin, tsTrackMove, tsTrackEnd };

class THeaderSection : public TCollectionItem {
 public:
  explicit THeaderSection(TCollection* collection);
  AnsiString GetText() const { return text_; }
  void SetText(const AnsiString& value);
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer value);
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  THeaderSectionStyle GetStyle() const { return style_; }
  void SetStyle(THeaderSectionStyle value);
  bool GetAllowClick() const { return allowClick_; }
  void SetAllowClick(bool value) { allowClick_ = value; }
  Integer GetMinWidth() const { return minWidth_; }
  void SetMinWidth(Integer value) { minWidth_ = value; }
  Integer GetMaxWidth() const { return maxWidth_; }
  void SetMaxWidth(Integer value) { maxWidth_ = value; }
  Integer Left();
  Integer Right() { return Left() + width_; }
  void Assign(TPersistent* source) override;

 private:
  friend class THeaderControl;
  AnsiString text_;
  Integer width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  THeaderSectionStyle style_ = hsText;
  bool allowClick_ = true;
  Integer minWidth_ = 0;
  Integer maxWidth_ = 10000;
};

class THeaderControl;

class THeaderSections : public TCollection {
 public:
  explicit THeaderSections(THeaderControl* owner);
  ~THeaderSections() override;
  THeaderSection* Add() { return static_cast<THeaderSection*>(TCollection::Add()); }
  THeaderSection* Items(Integer index) const { return static_cast<THeaderSection*>(TCollection::Items(index)); }
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  THeaderControl* owner_;
};

using TSectionNotifyEvent = std::function<void(THeaderControl* control, THeaderSection* section)>;
using TSectionTrackEvent =
    std::function<void(THeaderControl* control, THeaderSection* section, Integer width, TSectionTrackState state)>;
using TDrawSectionEvent =
    std::function<void(THeaderControl* control, THeaderSection* section, const TRect& rect, bool pressed)>;

class THeaderControl : public TWinControl {
 public:
  explicit THeaderControl(TComponent* owner);
  ~THeaderControl() override;

  THeaderSections* GetSections() { return sections_.get(); }
  void SetSections(THeaderSections* value) { sections_->Assign(value); }
  bool GetFullDrag() const { return fullDrag_; }
  void SetFullDrag(bool value);
  bool GetHotTrack() const { return hotTrack_; }
  void SetHotTrack(bool value);
  TCanvas* GetCanvas();

  TSectionNotifyEvent OnSectionClick;
  TSectionNotifyEvent OnSectionResize;
  TSectionTrackEvent OnSectionTrack;
  TDrawSectionEvent OnDrawSection;

 protected:
  friend class THeaderSections;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& message) override;
  virtual void CNNotify(TMessage& m);
  virtual void CNDrawItem(TMessage& m);
  void UpdateSections();

 private:
  std::unique_ptr<THeaderSections> sections_;
  std::unique_ptr<TControlCanvas> canvas_;
  bool fullDrag_ = true;
  bool hotTrack_ = false;
  bool updating_ = false;  // UpdateSections is talking to the window
};

// Registers the header control classes with the layout registries; idempotent.
void RegisterHeaderControlClasses();
