// TObject: the root of the class hierarchy. Objects are owned, never shared; the virtual
// destructor lets owners free them through a base pointer.
#pragma once

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};
