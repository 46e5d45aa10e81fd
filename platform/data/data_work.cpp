#include "platform/data/data_work.h"

#include <utility>

namespace {
thread_local TDataWorkWatch* current = nullptr;
thread_local const TDataWorkStep* currentStep = nullptr;
thread_local bool stepping = false;  // a watch's turn is running
}  // namespace

TDataWorkWatch::TDataWorkWatch(TDataWorkStep step) : step_(std::move(step)), covered_(current) {
  current = this;
  currentStep = &step_;
}

TDataWorkWatch::~TDataWorkWatch() {
  current = covered_;
  currentStep = covered_ != nullptr ? &covered_->step_ : nullptr;
}

bool DataWorkWatched() { return currentStep != nullptr && *currentStep; }

void DataWorkStep(double done) {
  if (!DataWorkWatched() || stepping) return;
  // Work that the watch's turn starts in turn (a repaint reading a data set while messages
  // run) gets no turn of its own: the watch is not re-entered.
  stepping = true;
  try {
    (*currentStep)(done);
  } catch (...) {
    stepping = false;
    throw;
  }
  stepping = false;
}
