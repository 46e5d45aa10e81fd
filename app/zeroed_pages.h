// Zeroed arrays taken straight from the system, for large tables that are filled all over
// at once (a hash table's slots): the pages come zeroed, so nothing clears them again, and
// an array of 2 MiB or more is placed on huge-page boundaries and offered huge pages, which
// its first writes then fault in 512 times fewer (a first touch of a page is what such a
// table's growth costs most on a virtual machine).
#pragma once

#include <cstddef>
#include <utility>

// Bytes from the system, zeroed; released by FreeZeroedPages with the same size.
// Raises EOutOfMemory when the system has none.
void* TakeZeroedPages(size_t bytes);
void FreeZeroedPages(void* at, size_t bytes);
// Has the system put in place every page of bytes that TakeZeroedPages gave, now, on the
// calling thread, instead of at their first writes wherever those happen. A hint: where the
// system cannot, the pages come at their first writes.
void PopulateZeroedPages(void* at, size_t bytes);

// count zeroed Ts (T: trivially copyable, zero a valid value) in pages of their own.
template <typename T>
class TZeroedArray {
 public:
  TZeroedArray() = default;
  explicit TZeroedArray(size_t count)
      : data_(count == 0 ? nullptr : static_cast<T*>(TakeZeroedPages(count * sizeof(T)))), size_(count) {}
  ~TZeroedArray() { Release(); }
  TZeroedArray(TZeroedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  TZeroedArray& operator=(TZeroedArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](size_t i) { return data_[i]; }
  const T& operator[](size_t i) const { return data_[i]; }

 private:
  void Release() {
    if (data_ != nullptr) FreeZeroedPages(data_, size_ * sizeof(T));
    data_ = nullptr;
    size_ = 0;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
};
