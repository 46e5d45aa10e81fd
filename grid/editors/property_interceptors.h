// Property interceptors: an object that stands in for an instance of a class while its
// stored property values are read, takes the values through its own published
// properties, and applies them to the real object afterwards. The registry pairs target
// classes with their interceptor classes; the form interceptor restores a window's
// position and size in the units of the current screen and keeps a centred window from
// being centred again over the position it read.
#pragma once

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

#include "platform/classes/persistent.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"

class TStoragePropertyInterceptor : public TPersistent {
 public:
  explicit TStoragePropertyInterceptor(TObject* target) : Target(target) {}
  virtual bool WantsInterception() { return true; }
  // Applies what was read; called once after the last value.
  virtual void AfterRead() {}

  TObject* Target;  // the object being read; not owned
};

// An interceptor class: how to make one for a target and which C++ class it is.
struct TInterceptorClass {
  const std::type_info* Type = nullptr;
  std::function<std::unique_ptr<TStoragePropertyInterceptor>(TObject* target)> Create;
};
template <class T>
TInterceptorClass InterceptorClassOf() {
  return TInterceptorClass{&typeid(T), [](TObject* target) { return std::make_unique<T>(target); }};
}

// Replaces every earlier pair of targetClass with this one.
void AddReadPropertyInterceptor(const std::type_info& targetClass, const TInterceptorClass& interceptor);
// Removes every pair of both classes.
void RemoveReadPropertyInterceptor(const std::type_info& targetClass, const TInterceptorClass& interceptor);
// The interceptor class registered for targetClass exactly; nullptr when none.
const TInterceptorClass* FindReadPropertyInterceptor(const std::type_info& targetClass);

// The form's bounds while it is in the normal state.
TRect FormRestoredBounds(TCustomForm* form);

class TFormStoragePropertyInterceptor : public TStoragePropertyInterceptor {
 public:
  // Starts from the form's restored bounds, resolution, window state and active control.
  explicit TFormStoragePropertyInterceptor(TObject* target);

  void SetActiveControl(TWinControl* value) { activeControl_ = value; }
  // Reading a bound gives the form's restored one (the value stored so far without a form),
  // so a writer that saves through the interceptor saves what the form shows.
  Integer GetHeight() const;
  void SetHeight(Integer value) { height_ = value; }
  Integer GetLeft() const;
  void SetLeft(Integer value);
  void SetPixelsPerInch(Integer value) { pixelsPerInch_ = value; }
  Integer GetTop() const;
  void SetTop(Integer value);
  Integer GetWidth() const;
  void SetWidth(Integer value) { width_ = value; }
  void SetWindowState(TWindowState value) { windowState_ = value; }

  // Scales the values to the screen's resolution and applies them; a centred form whose
  // position was read keeps that position.
  void AfterRead() override;

 private:
  TRect Bounds() const;
  TWinControl* activeControl_ = nullptr;
  Integer height_ = 0;
  Integer left_ = 0;
  Integer pixelsPerInch_ = 96;
  Integer top_ = 0;
  Integer width_ = 0;
  TWindowState windowState_ = wsNormal;
  bool positionRead_ = false;  // Left or Top was read
};

// Registers the form interceptor (start-up).
void RegisterFormPropertyInterceptor();
