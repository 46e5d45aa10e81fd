// The web view's classes for window layouts: a form's layout places a TEmbeddedWB with its
// options and binds its events by name.
#pragma once

// Registers TEWB, TCustomEmbeddedWB and TEmbeddedWB with their stored properties (and the
// window layer's classes they build on). Safe to call more than once.
void RegisterWebViewClasses();
