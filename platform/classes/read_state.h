// What a component that reads its stored state like a form hears from the layout reader.
#pragma once

// The reader calls ReadStateStarting on a component that implements this when a layout is
// about to be read into it as the root (never when it is read as a child of another
// component), before any of the layout's values is set. Such a component marks there what
// the values read will need scaled, and scales them once they are all read (Loaded).
class IReadStateListener {
 public:
  virtual ~IReadStateListener() = default;
  virtual void ReadStateStarting() = 0;
};
