#include "webview/custom_embedded_wb.h"

#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/input.h"

DWORD UiOptionFlags(TUserInterfaceOptions options) {
  DWORD word = 0;
  for (int o = DisableTextSelect; o <= ForceUserActivationOnActiveXJava; ++o) {
    if ((options & OptionBit(o)) == 0) continue;
    word |= o < ForceSameWindowNavigation ? OptionBit(o) : OptionBit(o + 1);
  }
  return word;
}

DWORD DownloadOptionFlags(TDownloadControlOptions options) {
  DWORD word = 0;
  for (int o = DownloadImages; o <= WorkOffline; ++o) {
    if ((options & OptionBit(o)) == 0) continue;
    // Options from DownloadImages up take 0x10, 0x20 ...; the last four the top nibble.
    word |= o < ForceOfflineMode ? OptionBit(o + 4) : OptionBit(o - ForceOfflineMode + 28);
  }
  return word;
}

TCustomEmbeddedWB::TCustomEmbeddedWB(TComponent* owner) : TEWB(owner) {
  SetDownloadOptions(OptionBit(DownloadImages) | OptionBit(DownloadVideos) | OptionBit(DownloadBGSounds));
  SetUserInterfaceOptions(OptionBit(EnablesFormsAutoComplete) | OptionBit(EnableThemes));
  EngineEvents().KeyDown = [this](UINT vk, UINT shift) {
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = (shift & MOD_ALT_KEY) != 0 ? LPARAM{1} << 29 : 0;
    return TranslateAccelerator(msg, shift) == S_OK;
  };
  EngineEvents().ContextMenu = [this](Integer kind, POINT pt) { return ShowContextMenu(kind, pt) == S_FALSE; };
}

void TCustomEmbeddedWB::SetUserInterfaceOptions(TUserInterfaceOptions value) {
  userInterfaceOptions_ = value;
  Engine().SetScrollBarsEnabled((value & OptionBit(DontUseScrollBars)) == 0);
}

void TCustomEmbeddedWB::SetDownloadOptions(TDownloadControlOptions value) {
  downloadOptions_ = value;
  Engine().SetImagesEnabled((value & OptionBit(DownloadImages)) != 0);
  Engine().SetScriptsEnabled((value & OptionBit(DontExecuteScripts)) == 0);
}

void TCustomEmbeddedWB::SetDropHandlingType(TDragDropHandlingType value) {
  if (value == dropHandlingType_) return;
  dropHandlingType_ = value;
  if (value == ddtMS) SetRegisterAsDropTarget(true);
  if (value == ddtNo) SetRegisterAsDropTarget(false);
}

void TCustomEmbeddedWB::SetZoomPercent(Integer value) {
  if (value == zoomPercent_) return;
  zoomPercent_ = value;
  Integer lo = 0, hi = 0;
  Engine().GetZoomRange(lo, hi);
  Engine().SetZoom(value < lo ? lo : value > hi ? hi : value);
  if (OnZoomPercentChange) OnZoomPercentChange(this, static_cast<LongWord>(Engine().GetZoom()));
}

bool TCustomEmbeddedWB::IsMaskedShortcut(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  UINT modifiers = 0;
  if (GetKeyState(VK_CONTROL) < 0) modifiers |= MOD_CONTROL_KEY;
  if (GetKeyState(VK_SHIFT) < 0) modifiers |= MOD_SHIFT_KEY;
  if ((msg.lParam & (LPARAM{1} << 29)) != 0) modifiers |= MOD_ALT_KEY;
  return IsMaskedKey(static_cast<UINT>(msg.wParam), modifiers);
}

bool TCustomEmbeddedWB::IsMaskedKey(UINT vk, UINT modifiers) {
  if (disableCtrlShortcuts_.empty() || modifiers != MOD_CONTROL_KEY) return false;
  const char key = static_cast<char>(vk & 0xFF);
  if (disableCtrlShortcuts_.find(key) == AnsiString::npos) return false;
  if (OnMaskedCtrlChar) OnMaskedCtrlChar(this, key);
  return true;
}

HRESULT TCustomEmbeddedWB::TranslateAccelerator(const MSG& msg) {
  bool done = IsMaskedShortcut(msg);
  if (!done && OnTranslateAccelerator) OnTranslateAccelerator(this, msg, done);
  return done ? S_OK : S_FALSE;
}

HRESULT TCustomEmbeddedWB::TranslateAccelerator(const MSG& msg, UINT modifiers) {
  bool done = IsMaskedKey(static_cast<UINT>(msg.wParam), modifiers);
  if (!done && OnTranslateAccelerator) OnTranslateAccelerator(this, msg, done);
  return done ? S_OK : S_FALSE;
}

HRESULT TCustomEmbeddedWB::ShowContextMenu(Integer id, POINT pt) {
  HRESULT result = WB_E_NOTIMPL;
  if (OnShowContextMenu) OnShowContextMenu(this, id, pt, result);
  if (result != WB_E_NOTIMPL) return result;
  const bool disabled = (disabledPopupMenus_ & OptionBit(rcmAll)) != 0 ||
                        (id >= 0 && id < rcmAll && (disabledPopupMenus_ & OptionBit(id)) != 0);
  if (disabled) {
    if (TPopupMenu* menu = GetPopupMenu()) {
      POINT cursor{};
      GetCursorPos(&cursor);
      menu->Popup(cursor.x, cursor.y);
    }
    return S_OK;
  }
  // A filtered menu would be built from the page's own menu resources, which this engine
  // does not offer: the page shows its own menu, as when those resources are missing.
  return S_FALSE;
}

void TCustomEmbeddedWB::FocusDocument() {
  if (!Engine().HasDocument()) return;
  Engine().Focus();
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && CanFocus()) form->SetActiveControl(this);
}
